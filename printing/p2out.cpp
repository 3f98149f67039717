/*
 * Turns a writer's calls into calls on a print engine, with a short code choosing between opening,
 * printing a line, preparing or drawing a table, placing an image and closing. OPN comes first and
 * fixes the line pitch; TSE then gathers merged cells and works out row heights, and TBL draws
 * lines and texts from those results. Position, pitch and cell margin stay in the writer between
 * calls. Calls share the engine's one SharedP3KeisParm, whose fields keep their last values until
 * overwritten, so each step sets what it depends on.
 */
#include "printing/p2out.h"
#include "common/codec.h"
#include "common/endprogram.h"
#include "common/trim.h"
#include <cmath>

namespace printing {

namespace {

// The engine's output, format and font as the writer's parameters give them.
void takeWriterFont(P3KeisParm &e, const P2OutParm &p)
{
    // Used by OPN and PRN. sendText sets the font fields itself and leaves the format number
    // alone.
    e.strIOkbn = p.strIOkbn;
    e.intFormatNo = p.intSyoSiki;
    e.intZoom = 100;
    e.intFontKind = p.intFontKind;
    e.strFontName = p.strFontName;
    e.sngFontSize = p.sngImjp;
    e.intPitch = -2;
}

// Rounds to the nearest whole number; in the default rounding mode halves go to the even one, so
// 58.5 gives 58 and 59.5 gives 60.
long rnd(double v) { return std::lrint(v); }

// Full-width digits and letters of a raise marker read as their half-width forms.
int markerNumber(QChar c)
{
    // Only digits yield a number: "３" (U+FF13) becomes '3' and then 3. Any other character yields
    // 0, which prn takes as no raise.
    ushort u = c.unicode();
    if (u >= 0xFF10 && u <= 0xFF19) u = ushort(u - 0xFF10 + '0');
    if (u >= '0' && u <= '9') return u - '0';
    return 0;
}

struct LineKind { int style, width; };
LineKind lineKind(int kind)
{
    // Kinds 1 and 4 share style and width; sendLine makes 4 different by drawing a second line
    // beside the first.
    switch (kind) {
    case 1: case 4: return {0, 1};
    case 2: return {0, 2};
    case 3: return {2, 1};
    default: return {0, 0};
    }
}
} // namespace

// OPN and PRN finish with this, so the caller's record shows where the writer stands.
void P2Out::writeBack(P2OutParm &p) const
{
    p.sngCurY = m_curY;
    p.sngLinePitch = m_pitch;
    p.sngTwipPerMm = m_twipPerMm;
}

QString P2Out::call(const QString &fcd, const QString &data, P2OutParm &p, P2OutTable &t)
{
    // The copy is taken before any step changes the table. TSE overwrites alignments and lines in
    // t while still reading the original ones here, and KAI reads the merged areas from it.
    m_snap = t;
    if (t.intDebug == 1) {
        for (int c = 1; c <= P2OutTable::Cols; ++c)
            for (int r = 1; r <= P2OutTable::Rows; ++r)
                for (int k = 1; k <= qMin<int>(t.intMergeSu, P2OutTable::Merges); ++k)
                    if (r >= t.intMergeTop[k] && r <= t.intMergeBottom[k] && c >= t.intMergeLeft[k] &&
                        c <= t.intMergeRight[k]) {
                        m_snap.strCell[c][r] = QStringLiteral("★結") + QString::number(k).rightJustified(2) +
                                               QStringLiteral(" 桁") + QString::number(c) + QStringLiteral(" 行") +
                                               QString::number(r);
                        // The first area holding the cell names it, as the merge loop in tse()
                        // also does.
                        break;
                    }
    }
    if (fcd == QLatin1String("OPN")) return opn(p);
    if (fcd == QLatin1String("PRN")) return prn(data, p);
    if (fcd == QLatin1String("TBL")) return tbl(p, t);
    if (fcd == QLatin1String("TSE")) return tse(p, t);
    if (fcd == QLatin1String("KAI")) return kai(p);
    P3KeisParm &e = m_engine.SharedP3KeisParm;
    if (fcd == QLatin1String("CLS")) {
        // The position returns to the top in a dry run too; only the engine call is left out.
        m_curY = 0;
        if (!m_dry) m_engine.call(QStringLiteral("CLS"), QString(), e);
        return QStringLiteral("OK");
    }
    if (fcd == QLatin1String("IMG")) {
        e.strKMkubun = QStringLiteral("IMG");
        e.sngY1 = p.sngImgY1; e.sngX1 = p.sngImgX1; e.sngY2 = p.sngImgY2; e.sngX2 = p.sngImgX2;
        m_engine.call(QStringLiteral("IMG"), p.strImgFile, e);
        return QStringLiteral("OK");
    }
    // An unknown code ends in an exception rather than a result, so callers get no error string to
    // test.
    throw EndProgram(QStringLiteral("SP_P2Out  strFcd 不正 (") + fcd + QStringLiteral(")"));
}

QString P2Out::opn(P2OutParm &p)
{
    // The line count divides the paper height below, so zero is refused before the engine is
    // touched.
    if (p.intLineSu == 0)
        throw EndProgram(QStringLiteral("SP_P2Out:intLineSu が 0"));
    // In a dry run PRN, CLS and KAI skip the engine, but OPN and STS are still called here because
    // the pitch comes from the status.
    m_dry = p.strRunMode == QLatin1String("EMU");
    m_curY = 0;
    P3KeisParm &e = m_engine.SharedP3KeisParm;
    takeWriterFont(e, p);
    // Clears what an earlier user of the shared record may have left in it.
    e.strKMkubun.clear();
    e.strGRFkind.clear();
    e.sngY1 = e.sngX1 = e.sngY2 = e.sngX2 = 0;
    e.intDrawStyle = e.intDrawWidth = 0;
    e.strOutFile = p.strOutFile;
    e.strOpenMode = p.strOpenMode;
    e.intFirstPage = p.intFirstPage;
    e.intScreenWidth = p.intScreenWidth;
    e.lngTextColor = p.lngTextColor; e.lngLineColor = p.lngLineColor; e.lngFillColor = p.lngFillColor;
    e.strFormatFile = p.strFormatFile;
    const QString result = m_engine.call(QStringLiteral("OPN"), QString(), e);
    m_engine.call(QStringLiteral("STS"), QString(), e);
    const PrintStatusRecord &s = m_engine.printStatus;
    // Usable height per line: a height of 297 with margins of 10 and 10 over 50 lines gives 277 /
    // 50 = 5.54. The cast keeps the fraction.
    m_pitch = float(s.intPaperHeight - s.intTopMargin - s.intBottomMargin) / p.intLineSu;
    m_twipPerMm = s.sngTwipsPerMm;
    writeBack(p);
    return result;
}

QString P2Out::prn(const QString &text, P2OutParm &p)
{
    m_curY = m_pitch * (p.intLineNo - 1);
    QString line = text;
    // A marker followed by a digit n raises the line by a pitch / n: with a pitch of 6, "＃＄2"
    // moves it up by 3. Only the first marker in the text is handled.
    const int at = int(line.indexOf(QStringLiteral("＃＄")));
    if (at >= 0) {
        if (at + 2 < line.size()) {
            const int n = markerNumber(line[at + 2]);
            if (n != 0) m_curY -= m_pitch / n;
            // Takes out the marker and the character after it, even when that character is no
            // digit.
            line.remove(at, 3);
        } else {
            line.remove(at, 2);
        }
    }
    P3KeisParm &e = m_engine.SharedP3KeisParm;
    takeWriterFont(e, p);
    e.strKMkubun = QStringLiteral("MOJ");
    e.sngY1 = m_curY;
    e.sngX1 = e.sngY2 = e.sngX2 = 0;
    e.strGRFkind.clear();
    e.intDrawStyle = e.intDrawWidth = 0;
    e.strOutFile = p.strOutFile;
    e.strOpenMode = p.strOpenMode;
    e.lngTextColor = p.lngTextColor; e.lngLineColor = p.lngLineColor; e.lngFillColor = p.lngFillColor;
    e.strLineTag = p.strLineTag;
    QString result = QStringLiteral("OK");
    // A dry run still works out the position and reports "OK".
    if (!m_dry)
        result = m_engine.call(QStringLiteral("PRN"), line, e);
    writeBack(p);
    return result;
}

QString P2Out::kai(P2OutParm &p)
{
    m_curY = 0;
    // A dry run answers with an empty string, not "OK".
    if (m_dry)
        return QString();
    P3KeisParm &e = m_engine.SharedP3KeisParm;
    const QString answer = m_engine.call(QStringLiteral("KAI"), QString(), e);
    if (answer != QLatin1String("DG"))
        return answer;
    // The preview's debug button: list the merged areas on a page of their own.
    const P2OutTable &t = m_snap;
    // The listing works on a copy, so the caller's line number and position stay as they were.
    P2OutParm q = p;
    q.intLineNo = 1;
    prn(QStringLiteral("セル結合の実行回数 = ") + QString::number(t.intMergeSu), q);
    for (int k = 1; k <= qMin<int>(t.intMergeSu, P2OutTable::Merges); ++k) {
        q.intLineNo = qint16(k + 1);
        prn(QStringLiteral("開始セル 列、行 ") + QString::number(t.intMergeLeft[k]).rightJustified(2) +
                QStringLiteral(" , ") + QString::number(t.intMergeTop[k]).rightJustified(2), q);
    }
    m_curY = 0;
    // Closes the listing page; its answer is not looked at, so a second "DG" doesn't list again.
    m_engine.call(QStringLiteral("KAI"), QString(), e);
    return QStringLiteral("OK");
}

// Prepares the table for TBL by changing t itself: texts of merged areas are moved, inner lines
// removed and row heights filled in. Run it after the cells are set and before TBL, which reads
// the heights and the writer's margin values.
QString P2Out::tse(P2OutParm &p, P2OutTable &t)
{
    if (p.sngImjp == 0)
        throw EndProgram(QStringLiteral("P2OUT: パラメータ sngImjpが指定されていない"));
    if (p.intSyoSiki == 0)
        throw EndProgram(QStringLiteral("P2OUT: パラメータ intSyoSikiが指定されていない"));
    // Rows, columns and merges count from 1; the bounds keep the loops inside the fixed arrays.
    const int cols = qBound(0, int(t.intColSu), P2OutTable::Cols), rows = qBound(0, int(t.intRowSu), P2OutTable::Rows);
    const int merges = qBound(0, int(t.intMergeSu), P2OutTable::Merges);
    for (int k = 1; k <= merges; ++k) {
        const int top = qBound(1, int(t.intMergeTop[k]), P2OutTable::Rows), bottom = qBound(1, int(t.intMergeBottom[k]), P2OutTable::Rows);
        const int left = qBound(1, int(t.intMergeLeft[k]), P2OutTable::Cols), right = qBound(1, int(t.intMergeRight[k]), P2OutTable::Cols);
        struct Gathered { QString text; int col, row; };
        QList<Gathered> texts;
        // Collects the area's texts row by row, left to right, and empties its cells. Blank texts
        // are dropped.
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) {
                if (!t.strCell[c][r].trimmed().isEmpty()) texts.append({t.strCell[c][r], c, r});
                t.strCell[c][r].clear();
            }
        // Texts go down the left column from the top row. With an area of rows 2 to 3 and three
        // texts, the first two land in rows 2 and 3; the third goes to row 4 with the overflow
        // mark, replacing what stood there, or is left out when intDebug is 1.
        for (int i = 0; i < texts.size(); ++i) {
            const int r = top + i;
            if (r > P2OutTable::Rows) break; // no row left in the table for it
            if (r <= bottom) {
                t.strCell[left][r] = texts[i].text;
            } else if (t.intDebug != 1) {
                t.strCell[left][r] = texts[i].text + QStringLiteral("■結合範囲あふれ■");
            } else {
                continue;
            }
            // Each text brings its own alignment along. It is read from the snapshot because an
            // earlier text may already have overwritten it in t.
            t.intAlign[left][r] = m_snap.intAlign[texts[i].col][texts[i].row];
        }
    }
    if (merges > 0) {
        for (int c = 1; c <= cols; ++c)
            for (int r = 1; r <= rows; ++r)
                for (int k = 1; k <= merges; ++k) {
                    const int top = t.intMergeTop[k], bottom = t.intMergeBottom[k], left = t.intMergeLeft[k],
                              right = t.intMergeRight[k];
                    if (r < top || r > bottom || c < left || c > right) continue;
                    if (c == left && r == top) {
                        const int d = m_snap.intDiagonal[c][r];
                        // One diagonal for the whole area is coded as rows * 10 + columns, plus
                        // 1000 for kind 1. An area of 2 rows and 3 columns becomes 23, or 1023 for
                        // kind 1; tbl() takes it apart again.
                        if (d != 0 && d != 2)
                            t.intDiagonal[c][r] = qint16((bottom - top + 1) * 10 + (right - left + 1) + (d == 1 ? 1000 : 0));
                    } else {
                        // The area's other cells must draw no diagonal across it.
                        t.intDiagonal[c][r] = 0;
                    }
                    // Lines inside the area vanish. Cells on its right and bottom edges take the
                    // line kinds of the top left cell, from the snapshot because t is being
                    // changed in this loop.
                    t.intBottomLine[c][r] = 0;
                    t.intRightLine[c][r] = 0;
                    if (c == right) t.intRightLine[c][r] = m_snap.intRightLine[left][top];
                    if (r == bottom) t.intBottomLine[c][r] = m_snap.intBottomLine[left][top];
                    break;
                }
    }
    P3KeisParm &e = m_engine.SharedP3KeisParm;
    e.intFormatNo = p.intSyoSiki;
    // The format number goes in first, then the status is fetched for the sizes read below.
    m_engine.call(QStringLiteral("STS"), QString(), e);
    const PrintStatusRecord &s = m_engine.printStatus;
    // A line count of zero keeps the pitch found earlier.
    if (p.intLineSu != 0)
        m_pitch = float(s.intPaperHeight - s.intTopMargin - s.intBottomMargin) / p.intLineSu;
    for (int r = 1; r <= rows; ++r) {
        // With a pitch of 6, a row of 3 lines is 18 high, and a divisor of 2 makes it 9. A divisor
        // of zero means undivided.
        t.sngRowHeight[r] = m_pitch * t.intRowLine[r];
        if (t.sngRowDivisor[r] != 0) t.sngRowHeight[r] /= t.sngRowDivisor[r];
    }
    // Divisors serve one TSE only; to divide again, the caller has to set them anew.
    t.sngRowDivisor.fill(0);
    // tbl() lifts the table by this quarter pitch and lowers the texts by it again, so texts stay
    // near their line positions with space above them.
    m_drop = m_pitch / 4;
    m_twipPerMm = s.sngTwipsPerMm;
    // Half a character cell, used in tbl() both as the margin inside a cell and as the width of
    // one byte of text.
    m_inner = m_twipPerMm != 0 ? s.lngHalfCell / m_twipPerMm : 0;
    return QStringLiteral("OK");
}

// Coordinates come as Y before X. Kind 0 means no line and reaches the engine not at all, so
// callers needn't test for it.
QString P2Out::sendLine(const P2OutParm &p, float y1, float x1, float y2, float x2, int kind, bool box)
{
    if (kind == 0) return QStringLiteral("OK");
    P3KeisParm &e = m_engine.SharedP3KeisParm;
    const LineKind lk = lineKind(kind);
    e.strIOkbn = p.strIOkbn;
    e.intZoom = 100;
    e.strKMkubun = QStringLiteral("GRF");
    e.strGRFkind = box ? QStringLiteral("BOX") : QStringLiteral("LIN");
    e.intDrawStyle = qint16(lk.style);
    e.intDrawWidth = qint16(lk.width);
    // A box leaves the colours in the shared record as they are; only single lines set them.
    if (!box) { e.lngTextColor = p.lngTextColor; e.lngLineColor = p.lngLineColor; e.lngFillColor = p.lngFillColor; }
    e.sngY1 = y1; e.sngX1 = x1; e.sngY2 = y2; e.sngX2 = x2;
    QString res = m_engine.call(QStringLiteral("PRN"), QString(), e);
    // Kind 4 is a double line. A box gets a second one 0.5 larger on each side, a vertical line at
    // x = 50 a second at 50.5, and other lines a second one 0.5 lower.
    if (kind == 4) {
        e.strKMkubun = QStringLiteral("GRF");
        e.strGRFkind = box ? QStringLiteral("BOX") : QStringLiteral("LIN");
        e.intDrawStyle = 0; e.intDrawWidth = 1;
        if (!box) { e.lngTextColor = p.lngTextColor; e.lngLineColor = p.lngLineColor; e.lngFillColor = p.lngFillColor; }
        if (box) { e.sngY1 = y1 - 0.5f; e.sngX1 = x1 - 0.5f; e.sngY2 = y2 + 0.5f; e.sngX2 = x2 + 0.5f; }
        else if (x1 == x2) { e.sngY1 = y1; e.sngX1 = x1 + 0.5f; e.sngY2 = y2; e.sngX2 = x2 + 0.5f; }
        else { e.sngY1 = y1 + 0.5f; e.sngX1 = x1; e.sngY2 = y2 + 0.5f; e.sngX2 = x2; }
        res = m_engine.call(QStringLiteral("PRN"), QString(), e);
    }
    return res;
}

QString P2Out::sendText(const P2OutParm &p, const QString &text, float y, float x)
{
    // Sets kind, position and font anew, since a line or a "KIN" text may have used the record
    // just before.
    P3KeisParm &e = m_engine.SharedP3KeisParm;
    e.strIOkbn = p.strIOkbn;
    e.strKMkubun = QStringLiteral("MOJ");
    e.sngY1 = y; e.sngX1 = x; e.sngY2 = e.sngX2 = 0;
    e.intZoom = 100;
    e.intFontKind = p.intFontKind;
    e.strFontName = p.strFontName;
    e.sngFontSize = p.sngImjp;
    e.intPitch = -2;
    return m_engine.call(QStringLiteral("PRN"), text, e);
}

// Draws in two passes, first frame, cell lines and diagonals, then the texts. The result is the
// engine's answer to the last text; answers to lines are not passed on.
QString P2Out::tbl(P2OutParm &p, P2OutTable &t)
{
    if (p.strIOkbn == QLatin1String("FIL"))
        return tblText(p, t);
    const int cols = qBound(0, int(t.intColSu), P2OutTable::Cols), rows = qBound(0, int(t.intRowSu), P2OutTable::Rows);
    // The start line counts from 1, as in prn().
    const float top = m_pitch * (t.intStartLine - 1) - m_drop;
    float totalH = 0, totalW = 0;
    for (int r = 1; r <= rows; ++r) totalH += t.sngRowHeight[r];
    for (int c = 1; c <= cols; ++c) totalW += t.intColWidth[c];
    // Adds up the widths before column c: with a left of 10 and widths 20 and 30, column 3 starts
    // at 60.
    const auto colLeft = [&](int c) { float x = t.intLeft; for (int i = 1; i < c; ++i) x += t.intColWidth[i]; return x; };
    const auto rowTop = [&](int r) { float y = top; for (int i = 1; i < r; ++i) y += t.sngRowHeight[i]; return y; };
    if (t.strFrameMode != QLatin1String("KAK"))
        sendLine(p, top, t.intLeft, top + totalH, t.intLeft + totalW, t.intFrameLine, true);
    for (int r = 1; r <= rows; ++r) {
        const float y = rowTop(r), yb = y + t.sngRowHeight[r];
        for (int c = 1; c <= cols; ++c) {
            const float x = colLeft(c), xr = x + t.intColWidth[c];
            sendLine(p, y, xr, yb, xr, t.intRightLine[c][r], false);
            sendLine(p, yb, x, yb, xr, t.intBottomLine[c][r], false);
            // 1 rises from bottom left to top right and 3 falls from top left to bottom right; 11
            // and above are the codes tse() makes for merged areas.
            const int d = t.intDiagonal[c][r];
            if (d == 1) sendLine(p, yb, x, y, xr, 1, false);
            else if (d == 3) sendLine(p, y, x, yb, xr, 1, false);
            else if (d >= 11) {
                // 1023 loses its 1000 and gives 3 columns and 2 rows. Both are cut to what is left
                // of the table, so the sums stay within its cells.
                const int n = d >= 1000 ? d - 1000 : d;
                const int bc = qMin(n % 10, cols - c + 1), br = qMin(n / 10, rows - r + 1);
                float w = 0, h = 0;
                for (int i = 0; i < bc; ++i) w += t.intColWidth[c + i];
                for (int i = 0; i < br; ++i) h += t.sngRowHeight[r + i];
                if (bc > 0 && br > 0) {
                    if (d >= 1000) sendLine(p, y + h, x, y, x + w, 1, false);
                    else sendLine(p, y, x, y + h, x + w, 1, false);
                }
            }
            // Drawn only on the sides where the cell touches the table's outer border; a corner
            // cell gets two.
            const int edge = t.intEdgeLine[c][r];
            if (edge != 0) {
                if (r == 1) sendLine(p, y, x, y, xr, edge, false);
                if (r == rows) sendLine(p, yb, x, yb, xr, edge, false);
                if (c == 1) sendLine(p, y, x, yb, x, edge, false);
                if (c == cols) sendLine(p, y, xr, yb, xr, edge, false);
            }
        }
    }
    QString result = QStringLiteral("OK");
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const QString text = t.strCell[c][r];
            float x = colLeft(c) + m_inner;
            const float y = rowTop(r) + m_drop;
            float extra = 0;
            // A text in the left column of a merged area may use the width of the area's other
            // columns, so alignment works on the whole area.
            for (int k = 1; k <= qMin<int>(t.intMergeSu, P2OutTable::Merges); ++k)
                if (c == t.intMergeLeft[k] && r >= t.intMergeTop[k] && r <= t.intMergeBottom[k])
                    for (int i = c + 1; i <= t.intMergeRight[k] && i <= P2OutTable::Cols; ++i) extra += t.intColWidth[i];
            const float textW = codec::byteWidth(text) * m_inner;
            switch (t.intAlign[c][r]) {
            // Right edge less margin, less text width. With a left of 10, widths 20 and 30 and a
            // margin of 1.5, column 2 ends at 60; 58.5 rounds to 58, and a text 12 wide starts at
            // 46.
            case 1: {
                float right = float(rnd(t.intLeft + extra));
                for (int i = 1; i <= c; ++i) right += t.intColWidth[i];
                x = float(rnd(right - m_inner)) - textW;
                break;
            }
            case 2: {
                // A width of 30 less two margins of 1.5 leaves 27; a text 12 wide moves right by
                // 7.5. A text wider than the room stays at the left margin.
                const float room = t.intColWidth[c] - 2 * m_inner + extra;
                if (room > textW) x += (room - textW) / 2;
                break;
            }
            case 3: {
                P3KeisParm &e = m_engine.SharedP3KeisParm;
                e.strIOkbn = p.strIOkbn;
                e.strKMkubun = QStringLiteral("KIN");
                e.sngY1 = y; e.sngX1 = x; e.sngY2 = 0;
                // Here the engine receives a right limit as well as a start, so no text width is
                // worked out for placing it.
                e.sngX2 = x + t.intColWidth[c] - 2 * m_inner + extra;
                e.intZoom = 100; e.intFontKind = p.intFontKind; e.strFontName = p.strFontName;
                e.sngFontSize = p.sngImjp; e.intPitch = 0;
                result = m_engine.call(QStringLiteral("PRN"), text, e);
                // Goes on to the next column; the text has been sent and must not be sent again
                // below.
                continue;
            }
            default: break;
            }
            result = sendText(p, text, y - 0.5f, x);
        }
    return result;
}

// Table for "FIL" output: each row becomes one line of text padded with spaces, without lines,
// diagonals or alignment.
QString P2Out::tblText(P2OutParm &p, P2OutTable &t)
{
    const int cols = qBound(0, int(t.intColSu), P2OutTable::Cols), rows = qBound(0, int(t.intRowSu), P2OutTable::Rows);
    // One space stands for 1.75 units of width, so a left of 35 indents by 20 spaces.
    const QString indent(int(rnd(t.intLeft / 1.75)), QLatin1Char(' '));
    QString result = QStringLiteral("OK");
    for (int r = 1; r <= rows; ++r) {
        QString line = indent;
        for (int c = 1; c <= cols; ++c) {
            const int w = int(rnd(t.intColWidth[c] / 1.75));
            const QString &cell = t.strCell[c][r];
            // Padding counts byte width, not characters. A text wider than its column isn't cut;
            // it pushes the rest of the row to the right.
            line += cell + QString(qMax(0, w - codec::byteWidth(cell)), QLatin1Char(' '));
        }
        result = sendText(p, line, 0, 0);
    }
    return result;
}

QString SP_P2Out(const QString &strFcd, const QString &strData, P2OutParm &parm, P2OutTable &table)
{
    // The one writer keeps pitch and margins from call to call, which is what lets TSE and TBL
    // build on an earlier OPN. It takes its engine at the first call.
    static P2Out writer(engine());
    return writer.call(strFcd, strData, parm, table);
}

} // namespace printing
