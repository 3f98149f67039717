/*
 * Lays out addresses as postcards or as sheets of labels and sends them to the page engine.
 * SP_RunAddressPrint checks the settings and picks the range, then a print loop fills a parameter
 * block through a layout function and hands it to a driver that is told what to do by the codes
 * OPN, PRN, KAI and CLS. OPN has to come first, and layout has to precede PRN, since drawing reads
 * only what the block holds. All drawing goes through the engine's one SharedP3KeisParm record, so
 * a value set for one item stays in force until something resets it. Positions are in millimetres
 * and the layout arrays are used from index 1.
 */
#include "directmail/addressprint.h"

#include "common/endprogram.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "printing/p3keis.h"

#include <QFileInfo>
#include <algorithm>

namespace directmail {

using printing::P3Keis;
using printing::P3KeisParm;

// The factor 20 / 56.7 turns points into millimetres: 16 points give 5.64, rounded to 6, and 7
// points give 2.47, rounded to 2.
int cellMm(double points) { return roundEven(points * 20 / 56.7); }

// Chooses the size from the number of characters alone: 11 characters give 24 points, 12 give 21
// and 25 or more give 7. Empty text also falls through to 7, so callers leave out empty lines
// before taking a minimum.
float SP_FitFontSize(const QString &text)
{
    const int n = int(text.size());
    if (n >= 1 && n <= 11) return 24;
    if (n == 12) return 21;
    if (n == 13 || n == 14) return 18;
    if (n == 15 || n == 16) return 15;
    if (n == 17) return 14;
    if (n >= 18 && n <= 20) return 12;
    if (n == 21 || n == 22) return 9;
    if (n == 23 || n == 24) return 8;
    return 7;
}

float SP_FitSenderFontSize(const QString &text)
{
    const int n = int(text.size());
    if (n >= 1 && n <= 13) return 10;
    if (n == 14 || n == 15) return 9;
    if (n == 16 || n == 17) return 8;
    return 7;
}

float SP_FitLabelFontSize(const QString &text, float labelWidth)
{
    const int n = int(text.size());
    float best = 8;
    for (float s = 8; s <= 20; s += 0.5f) {
        if (s * 0.4 * 1.1 * n > labelWidth) break;
        best = s;
    }
    return std::min(best, 14.0f);
}

// Unlike cellMm this does not round: 9 points stay about 3.17 mm.
float SP_PointToMm(float size) { return float(size * 20 / 56.7); }

// Cells count from 1 along each row: with 3 across, row 2 column 2 is cell 5.
qint16 SP_RowColumnToCell(qint16 row, qint16 column, qint16 across) { return qint16((row - 1) * across + column); }

// A remainder of 0 means the last column of a row, which needs its own case: with 3 across, cell 5
// is row 2 column 2, but cell 6 is row 2 column 3. Zero labels across has no answer and would
// otherwise divide by zero.
std::optional<RowColumn> SP_CellToRowColumn(qint16 cell, qint16 across)
{
    if (across == 0) return std::nullopt;
    const int q = cell % across;
    if (q != 0) return RowColumn{qint16(cell / across + 1), qint16(q)};
    return RowColumn{qint16(cell / across), across};
}

namespace {

bool blank(const QString &s) { return s.trimmed().isEmpty(); }

QString replaceAll(QString s, QChar from, const QString &to)
{
    s.replace(from, to);
    return s;
}

// The engine record as both drivers open it.
void openRecord(P3Keis &e, const QString &device, const QString &file, const QString &mode, qint32 colour,
                qint16 previewKind, bool debug)
{
    // The record outlives a single job, so the fields are put back to known values before opening;
    // otherwise settings left by the last item drawn would carry over.
    P3KeisParm &r = e.SharedP3KeisParm;
    r.strIOkbn = device;
    r.intFormatNo = 0;
    r.intZoom = 100;
    r.intFontKind = 1;
    r.strFontName.clear();
    r.intFontStyle = 0;
    r.sngFontSize = 20;
    r.intPitch = 0;
    r.strKMkubun = QStringLiteral(" ");
    r.sngX1 = r.sngY1 = r.sngX2 = r.sngY2 = 0;
    r.strGRFkind = QStringLiteral(" ");
    r.intDrawStyle = 0;
    r.intDrawWidth = 0;
    r.strOutFile = file;
    // A blank open mode counts as OUT.
    r.strOpenMode = mode.trimmed().isEmpty() ? QStringLiteral("OUT") : mode;
    r.intFirstPage = 1;
    r.intScreenWidth = 0;
    r.strFormatFile.clear();
    r.lngTextColor = colour;
    r.intPreviewKind = previewKind;
    e.previewOptions = printing::PreviewOptions{};
    e.previewOptions.strNextPageCaption = QStringLiteral("次頁");
    e.previewOptions.intHideDebug = debug ? 0 : 1;
}

// Sizes and margins are in millimetres with the vertical value first: down before across, top
// before left.
printing::PrintFormatRecord pageFormat(int down, int across, int top, int left, int bottom, int right, int paper)
{
    printing::PrintFormatRecord f;
    f.intPaperHeight = qint16(down);
    f.intPaperWidth = qint16(across);
    f.intTopMargin = qint16(top);
    f.intLeftMargin = qint16(left);
    f.intBottomMargin = qint16(bottom);
    f.intRightMargin = qint16(right);
    f.intLinesPerPage = 40;
    f.intPaperSize = qint16(paper);
    f.intOrientation = 1;
    f.sngPointSize = 20;
    return f;
}

// One text item at (down, across) mm from the page's margins.
QString text(P3Keis &e, double down, double across, const QString &t)
{
    P3KeisParm &r = e.SharedP3KeisParm;
    r.strKMkubun = QStringLiteral("MOJ");
    r.sngY1 = float(down);
    r.sngX1 = float(across);
    return e.call(QStringLiteral("PRN"), t, r);
}

// Sets only kind, name and size. Style, pitch and colour stay as they were, which is why plainFont
// resets them as well.
void font(P3Keis &e, qint16 kind, const QString &name, float size)
{
    P3KeisParm &r = e.SharedP3KeisParm;
    r.intFontKind = kind;
    r.strFontName = name;
    r.sngFontSize = size;
}

void plainFont(P3Keis &e, qint16 kind, float size)
{
    font(e, kind, QString(), size);
    P3KeisParm &r = e.SharedP3KeisParm;
    r.intFontStyle = 0;
    r.intPitch = 0;
    r.lngTextColor = 0;
}

constexpr double PostcardBottom = 140; // guarded items below this are left out

} // namespace

// ---- postcards

void SP_LayoutPostcard(const HagakiAddress &a, const HagakiAddressTable &t, const HagakiSettings &s, HagakiPrnParm &p)
{
    const QString name = QStringLiteral("　") + a.strAdrNam + a.strAdrKei;
    // All address lines share the smallest size any of them needs, starting from 999 so that the
    // first real size wins. Lines of 12 and 5 characters with a name of 6 give min(21, 24, 24) =
    // 21, while the name line keeps its own 24.
    float s1 = 999;
    for (const QString &l : {a.strAdr1, a.strAdr2, a.strAdr3})
        if (!l.isEmpty()) s1 = std::min(s1, SP_FitFontSize(l));
    s1 = std::min(s1, SP_FitFontSize(name));
    const QString sndName = QStringLiteral("　") + t.strSndNam;
    float s2 = 999;
    for (const QString &l : {t.strSndAdr1, t.strSndAdr2, t.strSndAdr3})
        if (!l.isEmpty()) s2 = std::min(s2, SP_FitSenderFontSize(l));
    s2 = std::min(s2, SP_FitSenderFontSize(sndName));

    p.strAdrZip = a.strAdrZip;
    for (int k = 1; k <= 10; ++k) {
        p.intFntKbn[k] = 0;
        p.strFnt[k] = s.strFntNam;
        p.sngSize[k] = s1;
    }
    p.strLine[1] = a.strAdr1;
    p.strLine[2] = a.strAdr2;
    p.strLine[3] = a.strAdr3;
    // A lone address line moves to the middle of the three places, leaving the outer two empty.
    if (blank(a.strAdr2) && blank(a.strAdr3)) {
        p.strLine[1].clear();
        p.strLine[2] = a.strAdr1;
        p.strLine[3].clear();
    }
    p.strLine[4].clear();
    p.strLine[5] = name;
    p.sngSize[5] = SP_FitFontSize(name);
    p.intAdrSu = 5;
    // The automatic sizes are kept before fixed ones replace them, because vertical drawing
    // returns to them when the fixed sizes run off the card.
    for (int k : {1, 2, 3, 5})
        p.sngAutoSize[k] = p.sngSize[k];
    if (s.intFsize == 2) {
        for (int k = 1; k <= 3; ++k) p.sngSize[k] = s.sngFsize1;
        p.sngSize[5] = s.sngFsizeA;
    }
    if (s.intTy == 2) {
        for (int k = 1; k <= 4; ++k) p.sngSize[k] = 12;
        p.strLine[4] = p.strLine[5];
        p.sngSize[4] = 13;
        p.intAdrSu = 4;
    }
    const QString repl = s.intTika == 2 ? QStringLiteral("｜") : QStringLiteral("の");
    if (s.intTika != 1) {
        for (int k = 1; k <= p.intAdrSu; ++k) {
            p.strLine[k] = replaceAll(p.strLine[k], QChar(u'－'), repl);
            // Only in vertical writing does the long vowel mark become an upright bar, since
            // characters are placed one below another without being turned.
            if (s.intTy == 1) p.strLine[k] = replaceAll(p.strLine[k], QChar(u'ー'), QStringLiteral("｜"));
        }
    }
    // Without a sender the postal code becomes seven blanks and the line count 0, so the drawing
    // code needs no separate case.
    if (s.intSasi == 1) {
        p.strSndZip = QString(7, QLatin1Char(' '));
        p.intSndSu = 0;
    } else {
        p.strSndZip = t.strSndZip;
        for (int k = 1; k <= 4; ++k) {
            p.intSndFntKbn[k] = 0;
            p.strSndFnt[k] = s.strFntNam;
            p.sngSndSize[k] = s2;
        }
        p.strSndLine[1] = t.strSndAdr1;
        p.strSndLine[2] = t.strSndAdr2;
        p.strSndLine[3] = t.strSndAdr3;
        p.strSndLine[4] = sndName;
        p.intSndSu = 4;
    }
    if (s.intTika != 1) {
        for (int k = 1; k <= p.intSndSu; ++k)
            p.strSndLine[k] = replaceAll(replaceAll(p.strSndLine[k], QChar(u'－'), repl), QChar(u'ー'), repl);
    }
    p.strAdrKaiBan = a.strAdrKaiBan;
    p.intKain = s.intKain == 1 ? 1 : 2;
}

namespace {

// Draws one laid-out card. Horizontal drawing changes the block's lines, so each call needs a
// fresh SP_LayoutPostcard before it.
QString drawPostcard(P3Keis &e, HagakiPrnParm &p, const HagakiSettings &s)
{
    const double V = p.sngShiftVt, H = p.sngShiftHz;
    QString result = QStringLiteral("OK");
    // Skips an item whose shifted position lies below the limit and leaves result as it was, so a
    // skipped item does not count as a failure.
    auto guarded = [&](double down, double across, const QString &t) {
        if (down + V > PostcardBottom) return;
        result = text(e, down + V, across + H, t);
    };
    // A missing picture file is no error; the card is simply printed without it.
    if (p.intImg == 1 && QFileInfo(p.strImgPath).isFile()) {
        P3KeisParm &r = e.SharedP3KeisParm;
        r.sngY1 = float(V - 0);
        // The page is opened with a left margin of 5 mm, so subtracting 5 puts the picture at the
        // card's edge. The top margin is 0 and needs no correction.
        r.sngX1 = float(H - 5);
        // The picture keeps the card's size when the print is shifted.
        r.sngY2 = 148;
        r.sngX2 = 100;
        r.intScreenOnly = p.intImgScr;
        result = e.call(QStringLiteral("IMG"), p.strImgPath, r);
        // The record is shared with the texts that follow, so the picture's extent and screen-only
        // flag must not stay in it.
        r.sngY2 = r.sngX2 = 0;
        r.intScreenOnly = 0;
    }
    // Here 2 means that the member number is printed; the label block's intKainPrn uses 1 for the
    // same thing.
    if (p.intKain == 2) {
        plainFont(e, 2, 7);
        const QString num = textutil::toHalfWidth(QStringLiteral("[") + p.strAdrKaiBan.leftJustified(7, QLatin1Char(' '), true) + QStringLiteral("]"));
        // At 7 points a cell is 2 mm, so the half-width characters stand 0.5 + 1 = 1.5 mm apart,
        // at 1, 2.5, 4 and so on.
        const double pitch = 0.5 + roundEven(cellMm(7) * 0.5);
        for (int c = 0; c < num.size(); ++c)
            guarded(120, 1 + c * pitch, num.mid(c, 1));
    }
    plainFont(e, 2, 16);
    // Padding or cutting to seven characters keeps the loop below within the string, even for an
    // empty postal code.
    const QString zip = p.strAdrZip.leftJustified(7, QLatin1Char(' '), true);
    // At 16 points the step is 1 + 6 = 7 mm, giving 34, 41 and 48; the fourth digit stands at 55.8
    // and the fifth at 62.
    for (int k = 0; k < 7; ++k)
        guarded(8.2, 34 + k * (1 + cellMm(16)) + (k == 3 ? 0.8 : 0), textutil::toFullWidth(zip.mid(k, 1)));
    plainFont(e, 2, 6);
    const QString sndZip = p.strSndZip.leftJustified(7, QLatin1Char(' '), true);
    const bool vertical = p.intTy == 1;
    for (int k = 0; k < 7; ++k)
        guarded(vertical ? 55 : 100, (vertical ? 5 : 30) + k * cellMm(6), textutil::toFullWidth(sndZip.mid(k, 1)));

    std::array<float, 17> S = p.sngSize;
    if (vertical) {
        bool fits = true;
        // Chosen sizes are tested against the bottom limit, character by character. At 24 points a
        // cell is 8 mm and the step 9, so without a shift the 12th character reaches 23 + 99 + 12
        // = 134 and fits, while a 13th reaches 143 and does not. One overlong line sends all lines
        // back to their automatic sizes.
        if (s.intFsize != 1) {
            for (int k = 1; k <= p.intAdrSu && fits; ++k) {
                const int w = cellMm(p.sngSize[k]);
                for (int c = 1; c <= p.strLine[k].size(); ++c)
                    if (23 + (c - 1) * (w + 1) + V + 1.5 * w > PostcardBottom) {
                        fits = false;
                        break;
                    }
            }
        }
        if (!fits) S = p.sngAutoSize;
        double taken = 0;
        for (int k = 1; k <= p.intAdrSu; ++k) {
            if (k > 1) taken += cellMm(S[k]) + 1;
            const int w = cellMm(S[k]);
            // Vertical columns run from right to left with 1 mm between them. At 24 points the
            // first three start at 72, 63 and 54 mm.
            const double column = 100 - 20 - w - taken;
            font(e, p.intFntKbn[k], p.strFnt[k], S[k]);
            const QString line = p.strLine[k];
            for (int c = 0; c < line.size(); ++c)
                result = text(e, 23 + c * (w + 1) + V, column + H, textutil::toFullWidth(line.mid(c, 1)));
        }
        double sTaken = 0;
        for (int k = 1; k <= p.intSndSu; ++k) {
            const float T = p.sngSndSize[k];
            if (k > 1) sTaken += cellMm(T) + 1;
            const int w = cellMm(T);
            // The sender's columns work the same way from 24 mm leftwards: at 10 points a cell is
            // 4 mm and the columns start at 20, 15, 10 and 5.
            const double column = 100 - 76 - w - sTaken;
            font(e, p.intSndFntKbn[k], p.strSndFnt[k], T);
            const QString line = p.strSndLine[k];
            for (int c = 0; c < line.size(); ++c)
                result = text(e, 58 + c * (w + 1) + V, column + H, textutil::toFullWidth(line.mid(c, 1)));
        }
    } else {
        int m = 0;
        for (int k = 1; k <= p.intAdrSu; ++k) m = std::max(m, int(p.strLine[k].size()));
        // The longest line decides one common indent, so the lines stay aligned: up to 9
        // characters get four full-width spaces, 10 to 14 get two, 15 or 16 get one and longer
        // ones none.
        const QString indent = m >= 1 && m <= 9 ? QStringLiteral("　　　　")
                             : m >= 10 && m <= 14 ? QStringLiteral("　　")
                             : m == 15 || m == 16 ? QStringLiteral("　") : QString();
        double down = 36;
        for (int k = 1; k <= p.intAdrSu; ++k) {
            // Each line advances by its own height plus 1 mm. With three lines at 12 points and
            // the name at 13, they stand at 36, 41, 46 and 52 mm.
            if (k > 1) down += 1 + cellMm(p.sngSize[k]);
            p.strLine[k] = indent + p.strLine[k];
            font(e, p.intFntKbn[k], p.strFnt[k], p.sngSize[k]);
            guarded(down, 8, p.strLine[k]);
        }
        double sDown = 103;
        for (int k = 1; k <= p.intSndSu; ++k) {
            if (k > 1) sDown += 1 + cellMm(p.sngSndSize[k]);
            font(e, p.intSndFntKbn[k], p.strSndFnt[k], p.sngSndSize[k]);
            guarded(sDown, 31, p.strSndLine[k]);
        }
    }
    return result;
}

// Carries the run's settings to the PRN step, because SP_P4HagakiPrn has no parameter for them.
// The one static copy is shared by all callers, so it must be set before the first card of a run
// is drawn.
HagakiSettings &drawingSettings()
{
    static HagakiSettings s;
    return s;
}

} // namespace

// Expects OPN, then PRN and KAI for each card, then CLS. Any other code throws EndProgram.
QString SP_P4HagakiPrn(P3Keis &e, const QString &fcd, HagakiPrnParm &p, bool debug)
{
    if (fcd == QLatin1String("OPN")) {
        e.setPrintFormat(pageFormat(148, 100, 0, 5, 0, 5, 43));
        openRecord(e, p.strIOkbn, p.strPrnNam, p.strOpenMode, p.lngColor, 1, debug);
        return e.call(QStringLiteral("OPN"), QStringLiteral(" "), e.SharedP3KeisParm);
    }
    if (fcd == QLatin1String("PRN"))
        return drawPostcard(e, p, drawingSettings());
    if (fcd == QLatin1String("KAI")) {
        P3KeisParm &r = e.SharedP3KeisParm;
        // The page key must be in the record before the KAI call. The second key is cleared
        // because a card carries just one member.
        r.strPageKey[0] = p.strAdrKaiBan.leftJustified(7, QLatin1Char(' '), true);
        r.strPageKey[1].clear();
        return e.call(QStringLiteral("KAI"), QStringLiteral(" "), r);
    }
    if (fcd == QLatin1String("CLS")) {
        e.call(QStringLiteral("CLS"), QStringLiteral(" "), e.SharedP3KeisParm);
        // Closing answers OK whatever the engine returned.
        return QStringLiteral("OK");
    }
    throw EndProgram(QStringLiteral("SP_P4HagakiPrn  strFcd 不正 (") + fcd + QStringLiteral(")"));
}

// ---- labels

void SP_LayoutLabelInto(const HagakiAddress &a, const HagakiAddressTable &t, const HagakiSettings &s, int n,
                        TakkuPrnParm &p)
{
    float size = 999;
    for (const QString &l : {a.strAdr1, a.strAdr2, a.strAdr3})
        if (!l.isEmpty()) size = std::min(size, SP_FitLabelFontSize(l, p.sngPrmB));
    if (size == 999) size = SP_FitLabelFontSize(QString(), p.sngPrmB); // no address: the name's own size
    p.sngZipSize = 9;
    p.sngSndZipSize = 6;
    p.sngKaiBanSize = 6;
    p.strAdrZip[n] = a.strAdrZip;
    p.intAdrSu[n] = 3;
    const QString lines[3] = {a.strAdr1, a.strAdr2, a.strAdr3};
    for (int j = 1; j <= 3; ++j) {
        p.strLine[n][j] = lines[j - 1];
        p.intFntKbn[n][j] = 0;
        p.strFnt[n][j] = s.strFntNam;
        p.sngSize[n][j] = size;
    }
    if (blank(a.strAdr2) && blank(a.strAdr3)) {
        p.strLine[n][1].clear();
        p.strLine[n][2] = a.strAdr1;
        p.strLine[n][3].clear();
    }
    p.intAdrSu[n] = 4;
    p.strLine[n][4] = QStringLiteral("　") + a.strAdrNam + QStringLiteral("　") + a.strAdrKei;
    p.intFntKbn[n][4] = 0;
    p.strFnt[n][4] = s.strFntNam;
    p.sngSize[n][4] = SP_FitLabelFontSize(p.strLine[n][4], p.sngPrmB);
    p.strAdrKaiBan[n] = a.strAdrKaiBan;
    // The sender block hangs from the label's lower right corner: on a label 84 mm wide and 42 mm
    // high it starts 26 mm down and 22 mm across.
    p.sngSndDown = p.sngPrmC - 16;
    p.sngSndAcross = p.sngPrmB - 62;
    p.strSndZip = t.strSndZip;
    p.intSndSu = 4;
    for (int j = 1; j <= 4; ++j) {
        p.intSndFntKbn[j] = 0;
        p.strSndFnt[j] = s.strFntNam;
        p.sngSndSize[j] = 7;
    }
    p.sngSndSize[3] = 6;
    p.strSndLine[1] = t.strSndAdr1;
    p.strSndLine[2] = t.strSndAdr2;
    p.strSndLine[3] = t.strSndAdr3;
    p.strSndLine[4] = QStringLiteral("　") + t.strSndNam;
    if (s.intSasi == 1) {
        p.strSndZip = QString(7, QLatin1Char(' '));
        p.intSndSu = 0;
    }
    // With only one sender address line, the sender's name moves up to close the gap.
    if (blank(t.strSndAdr2) && blank(t.strSndAdr3)) {
        p.strSndLine[3] = p.strSndLine[4];
        p.strSndLine[4].clear();
    }
}

namespace {

// Draws the frames, postal codes, addresses, senders and member numbers of one sheet, and leaves
// the page keys in the record for the KAI call that follows.
QString drawSheet(P3Keis &e, TakkuPrnParm &p)
{
    QString result = QStringLiteral("OK");
    const int cells = p.intPrmY * p.intPrmT;
    // X holds the distance down the page and Y the distance across. Both are indexed by cell
    // number, with entry 0 unused.
    std::vector<double> X(cells + 1), Y(cells + 1);
    for (int r = 1; r <= p.intPrmT; ++r)
        for (int c = 1; c <= p.intPrmY; ++c) {
            const int g = (r - 1) * p.intPrmY + c;
            X[g] = p.sngShiftVt + p.sngPrmA + (r - 1) * (p.sngPrmC + p.sngPrmZ) - 7.5;
            Y[g] = p.sngShiftHz + p.sngPrmE + (c - 1) * (p.sngPrmB + p.sngPrmD) - 4;
        }
    // Counts the cells skipped before the first label. Starting at row 2 column 2 with 2 across
    // gives 3, so label 1 lands in cell 4.
    const int o = (p.intTakTate - 1) * p.intPrmY + p.intTakYoko - 1;
    P3KeisParm &r = e.SharedP3KeisParm;
    if (p.intWakPrn == 1) {
        // Frames are drawn for every cell of the sheet, including skipped and empty ones.
        for (int g = 1; g <= cells; ++g) {
            r.strKMkubun = QStringLiteral("GRF");
            r.strGRFkind = QStringLiteral("BOX");
            r.sngY1 = float(X[g]);
            r.sngX1 = float(Y[g]);
            r.sngY2 = float(X[g] + p.sngPrmC);
            r.sngX2 = float(Y[g] + p.sngPrmB);
            r.intDrawStyle = 0;
            r.intDrawWidth = 1;
            r.intFillStyle = 1;
            r.lngLineColor = 0;
            r.intPreviewKind = 0;
            result = e.call(QStringLiteral("PRN"), QStringLiteral("DUMMY"), r);
        }
        r.sngY2 = r.sngX2 = 0;
    }
    // Limits the count to the cells left after the starting position, so g never passes the end of
    // X and Y.
    const int labels = std::min<int>(p.intLabelSu, cells - o);
    const double zipMm = SP_PointToMm(p.sngZipSize), sndZipMm = SP_PointToMm(p.sngSndZipSize);
    for (int n = 1; n <= labels; ++n) {
        const int g = n + o;
        plainFont(e, 2, p.sngZipSize);
        const QString zip = p.strAdrZip[n].leftJustified(7, QLatin1Char(' '), true);
        // The mark, three digits, hyphen and four digits make nine characters, placed one by one
        // to keep an even pitch of about 3.17 mm at 9 points.
        const QString z = QStringLiteral("〒") + zip.left(3) + QStringLiteral("-") + zip.mid(3, 4);
        for (int k = 0; k < z.size(); ++k)
            result = text(e, X[g] + 4, Y[g] + 2 + k * zipMm, textutil::toFullWidth(z.mid(k, 1)));
    }
    for (int n = 1; n <= labels; ++n) {
        const int g = n + o;
        double before = 0;
        for (int j = 1; j <= p.intAdrSu[n]; ++j) {
            font(e, p.intFntKbn[n][j], p.strFnt[n][j], p.sngSize[n][j]);
            // The name moves up 2 mm when the third address line is blank, taking up part of the
            // empty space.
            const double lift = (j == 4 && SP_TrimAll(p.strLine[n][3]).isEmpty()) ? 2 : 0;
            result = text(e, X[g] + 2 * zipMm + 2 + before - lift, Y[g] + 7, textutil::toFullWidth(p.strLine[n][j]));
            before += SP_PointToMm(p.sngSize[n][j]);
        }
        if (p.intSndSu > 0) {
            plainFont(e, 1, p.sngSndZipSize);
            const QString zip = p.strSndZip.leftJustified(7, QLatin1Char(' '), true);
            const QString z = QStringLiteral("〒") + zip.left(3) + QStringLiteral("-") + zip.mid(3, 4);
            for (int k = 0; k < z.size(); ++k)
                result = text(e, X[g] + 2 + p.sngSndDown, Y[g] + 2 + p.sngSndAcross + 7 + k * sndZipMm,
                              textutil::toFullWidth(z.mid(k, 1)));
            double sBefore = 0;
            for (int j = 1; j <= p.intSndSu; ++j) {
                font(e, p.intSndFntKbn[j], p.strSndFnt[j], p.sngSndSize[j]);
                result = text(e, X[g] + 2 * sndZipMm + sBefore + p.sngSndDown, Y[g] + 10 + p.sngSndAcross,
                              textutil::toFullWidth(p.strSndLine[j]));
                sBefore += SP_PointToMm(p.sngSndSize[j]);
            }
        }
    }
    // Clearing all keys first keeps numbers from a fuller earlier sheet off a partly filled one.
    // Keys count from 0 while labels count from 1.
    for (QString &k : r.strPageKey) k.clear();
    for (int n = 1; n <= labels; ++n) r.strPageKey[n - 1] = p.strAdrKaiBan[n];
    if (p.intKainPrn == 1) {
        const double pitch = 0.5 + roundEven(cellMm(p.sngKaiBanSize) * 0.5);
        for (int n = 1; n <= labels; ++n) {
            const int g = n + o;
            plainFont(e, 2, p.sngKaiBanSize);
            const QString num = textutil::toHalfWidth(QStringLiteral("[") + p.strAdrKaiBan[n] + QStringLiteral("]"));
            for (int k = 0; k < num.size(); ++k)
                result = text(e, X[g] + p.sngPrmC - 8, Y[g] + 3 + k * pitch, num.mid(k, 1));
        }
    }
    return result;
}

} // namespace

// Takes the same codes as the postcard driver, but KAI sends the keys that drawSheet stored, so
// PRN must come directly before it.
QString SP_P4TakkuPrn(P3Keis &e, const QString &fcd, TakkuPrnParm &p, bool debug)
{
    if (fcd == QLatin1String("OPN")) {
        e.setPrintFormat(pageFormat(p.intPageH, p.intPageW, p.intPageK1, p.intPageK2, p.intPageK3, p.intPageK4, 9));
        openRecord(e, p.strIOkbn, p.strPrnNam, p.strOpenMode, p.lngColor, 0, debug);
        return e.call(QStringLiteral("OPN"), QStringLiteral(" "), e.SharedP3KeisParm);
    }
    if (fcd == QLatin1String("PRN"))
        return drawSheet(e, p);
    if (fcd == QLatin1String("KAI"))
        return e.call(QStringLiteral("KAI"), QStringLiteral(" "), e.SharedP3KeisParm);
    if (fcd == QLatin1String("CLS")) {
        e.call(QStringLiteral("CLS"), QStringLiteral(" "), e.SharedP3KeisParm);
        return QStringLiteral("OK");
    }
    throw EndProgram(QStringLiteral("SP_P4TakkuPrn  strFcd 不正 (") + fcd + QStringLiteral(")"));
}

// ---- the run

QString hagakiSettingsProblem(const HagakiSettings &s, const QString &kind)
{
    // The limit is 6.05 rather than 6 so that a setting of 6.0 is not refused through float
    // rounding.
    if (s.sngTyoHz < 0 || s.sngTyoHz > 6.05f || s.sngTyoVt < 0 || s.sngTyoVt > 6.05f)
        return QStringLiteral("位置微調整の値が範囲外です（０．０～６．０ｍｍ）。\r印刷の設定を確認してください。");
    if (kind == QLatin1String("HG") && s.intFsize == 2 &&
        (s.sngFsize1 < 11 || s.sngFsize1 > 24 || s.sngFsizeA < 12 || s.sngFsizeA > 32))
        return QStringLiteral("指定サイズのフォントサイズが範囲外です。\r印刷の設定を確認してください。");
    return QString();
}

namespace {

bool stops(const QString &r) { return r == QLatin1String("NG") || r == QLatin1String("BR"); }

// Settings hold a direction and an unsigned amount: direction 1 with 2.5 gives -2.5, up or to the
// left, and any other direction gives +2.5.
double shift(qint16 direction, float amount) { return amount == 0 ? 0 : (direction == 1 ? -amount : amount); }

// Prints addresses from to to, counted from 1 and both included, one page each. Once opened, the
// engine is closed again even when the loop breaks off.
QString printPostcards(const AddressPrintJob &job, const QString &device, const HagakiSettings &s, int from, int to)
{
    P3Keis &e = *job.engine;
    HagakiPrnParm p;
    p.strIOkbn = device;
    p.lngColor = 0;
    p.intImg = 1;
    p.intImgScr = 1;
    p.strImgPath = job.parm->strImgPath;
    p.strPrnNam = job.parm->strPrnNam;
    p.strOpenMode = job.parm->strOpenMode;
    p.sngShiftVt = float(shift(s.intTyoVt, s.sngTyoVt));
    p.sngShiftHz = float(shift(s.intTyoHz, s.sngTyoHz));
    p.intTy = s.intTy;
    drawingSettings() = s;
    if (SP_P4HagakiPrn(e, QStringLiteral("OPN"), p, job.debug) != QLatin1String("OK"))
        return QStringLiteral("NG"); // nothing can be printed where nothing opened
    QString r = QStringLiteral("OK");
    for (int i = from; i <= to; ++i) {
        SP_LayoutPostcard(job.table->addresses.at(i - 1), *job.table, s, p);
        r = SP_P4HagakiPrn(e, QStringLiteral("PRN"), p, job.debug);
        // A stopped card gets no KAI call.
        if (stops(r)) break;
        SP_P4HagakiPrn(e, QStringLiteral("KAI"), p, job.debug);
    }
    SP_P4HagakiPrn(e, QStringLiteral("CLS"), p, job.debug);
    // After a successful opening only BR is passed on; every other outcome is answered with OK.
    return r == QLatin1String("BR") ? r : QStringLiteral("OK");
}

// Collects addresses into a sheet and prints it when the next address finds it full, or at the
// end. With 2 by 5 labels starting at row 2 column 2, 20 addresses make sheets of 7, 10 and 3.
QString printLabels(const AddressPrintJob &job, const QString &device, const HagakiSettings &s, int from, int to)
{
    P3Keis &e = *job.engine;
    const HagakiApiParm &a = *job.parm;
    // The block holds strings for 65 labels of 11 lines each, so it is kept on the heap.
    auto p = std::make_unique<TakkuPrnParm>();
    p->strIOkbn = device;
    // The frame and member number settings are turned round here: 1 in the settings means no
    // print, while 1 in the block means print.
    p->intWakPrn = s.intWak == 1 ? 0 : 1;
    p->strPrnNam = a.strPrnNam;
    p->strOpenMode = a.strOpenMode;
    p->intPageH = a.intPageH; p->intPageW = a.intPageW;
    p->intPageK1 = a.intPageK1; p->intPageK2 = a.intPageK2; p->intPageK3 = a.intPageK3; p->intPageK4 = a.intPageK4;
    p->intPrmY = a.intPrmY; p->intPrmT = a.intPrmT;
    p->sngPrmB = a.sngPrmB; p->sngPrmC = a.sngPrmC;
    p->sngPrmA = a.sngPrmA; p->sngPrmE = a.sngPrmE; p->sngPrmD = a.sngPrmD; p->sngPrmZ = a.sngPrmZ;
    p->intTakYoko = s.intTakYoko;
    p->intTakTate = s.intTakTate;
    p->sngShiftVt = float(shift(s.intTyoVt, s.sngTyoVt));
    p->sngShiftHz = float(shift(s.intTyoHz, s.sngTyoHz));
    p->intKainPrn = s.intKain == 1 ? 2 : 1;
    const int capacity = a.intPrmY * a.intPrmT;
    // Counts the cells already used, which equals the offset drawSheet works out from the same row
    // and column. The two must agree, or labels would be lost at the sheet's end.
    int cell = SP_RowColumnToCell(s.intTakTate, s.intTakYoko, a.intPrmY) - 1;
    if (SP_P4TakkuPrn(e, QStringLiteral("OPN"), *p, job.debug) != QLatin1String("OK"))
        return QStringLiteral("NG");
    int n = 0;
    QString r = QStringLiteral("OK");
    for (int i = from; i <= to; ++i) {
        if (cell >= capacity) {
            r = SP_P4TakkuPrn(e, QStringLiteral("PRN"), *p, job.debug);
            if (!stops(r)) r = SP_P4TakkuPrn(e, QStringLiteral("KAI"), *p, job.debug);
            cell = 0;
            n = 0;
            // Only the first sheet may be partly used; later ones begin at the first cell.
            p->intTakYoko = p->intTakTate = 1;
            if (stops(r)) break;
            r = QStringLiteral("OK");
        }
        ++cell;
        ++n;
        p->intLabelSu = qint16(n);
        SP_LayoutLabelInto(job.table->addresses.at(i - 1), *job.table, s, n, *p);
    }
    // Prints the last sheet, full or not. Because a full sheet waits for another address, no empty
    // page follows when the labels end exactly at a sheet's edge.
    if (!stops(r) && n != 0) {
        r = SP_P4TakkuPrn(e, QStringLiteral("PRN"), *p, job.debug);
        if (!stops(r)) r = SP_P4TakkuPrn(e, QStringLiteral("KAI"), *p, job.debug);
    }
    SP_P4TakkuPrn(e, QStringLiteral("CLS"), *p, job.debug);
    return r == QLatin1String("BR") ? r : QStringLiteral("OK");
}

} // namespace

// Checks the postcard range, then the settings, then the label geometry, and opens the engine only
// when all have passed.
QString SP_RunAddressPrint(const AddressPrintJob &job, const QString &device, const HagakiSettings &s)
{
    // Returns NG itself, so a refusal is one statement; without a message handler the text is
    // dropped.
    auto say = [&](const QString &m) {
        if (job.message) job.message(m);
        return QStringLiteral("NG");
    };
    const bool postcards = job.kind == QLatin1String("HG");
    if (postcards && s.intPrnHan != 1) {
        if (s.intPrnKai <= 0) return say(QStringLiteral("印刷範囲開始を指定してください"));
        if (s.intPrnEnd <= 0) return say(QStringLiteral("印刷範囲終了を指定してください"));
        if (s.intPrnKai > s.intPrnEnd) return say(QStringLiteral("印刷範囲の指定が間違っています"));
    }
    const QString problem = hagakiSettingsProblem(s, job.kind);
    if (!problem.isEmpty()) return say(problem);
    if (!postcards) {
        const QString geometry = labelGeometryProblem(*job.parm);
        if (!geometry.isEmpty()) return say(geometry);
    }
    const int count = int(job.table->addresses.size());
    int from = 1, to = count;
    if (s.intPrnHan != 1 && postcards) {
        from = s.intPrnKai;
        // The end is cut to the number of addresses: with 10 of them, a range of 8 to 20 prints 8
        // to 10.
        to = std::min<int>(s.intPrnEnd, count);
    }
    // An empty table, or a start beyond the last address, is answered with OK and nothing is
    // opened.
    if (from > to) return QStringLiteral("OK");
    return postcards ? printPostcards(job, device, s, from, to) : printLabels(job, device, s, from, to);
}

} // namespace directmail
