/*
 * Converts address-print settings to and from a fixed-width record, loads the address CSV and
 * checks label dimensions. Settings are packed by packHagakiSettings, either into the settings
 * file under the tag HAGA_VR2 or into a template file under HAGA_VR1, and both come back through
 * SP_HagakiRecordToSettings, which pulls them into the limits of the current job. The slot table
 * serves both directions, so changing it alters how existing files are read. Slot 19 is carried as
 * raw bytes and not interpreted.
 */
#include "directmail/hagaki.h"

#include "common/codec.h"
#include "common/csv.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QFileInfo>
#include <cmath>

namespace directmail {

// Reads the number at the start of a text and ignores what follows: " -12.5mm" gives -12.5 and
// "1.2.3" gives 1.2. Half-width and full-width blanks are skipped first. Without a digit, as in ""
// or "-", the result is 0.
double leadingValue(const QString &text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QChar(0x3000)))
        ++i;
    const int start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // isDigit also accepts full-width digits; the limit of 128 admits only ASCII ones, so a
        // full-width digit ends the number.
        if (c.isDigit() && c.unicode() < 128) digits = true;
        else if (c == QLatin1Char('.') && !point) point = true;
        else break;
    }
    return digits ? text.mid(start, i - start).toDouble() : 0;
}

// Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
// 4.
int roundEven(double v) { return int(std::nearbyint(v)); }

QString defaultAddressFont() { return QStringLiteral("ＭＳ 明朝"); }

// The folder and the name are simply joined, so strWorkDir has to end with its separator.
QString hagakiSettingsPath(const HagakiApiParm &parm) { return parm.strWorkDir + QStringLiteral("HAGAKI.PRM"); }

namespace {

// Place of one field in the record. In the table below each slot starts where the one before ends,
// for example 67 + 236 = 303, and the last ends at 431. Entry 0 is a filler that lets slot numbers
// index directly.
struct Slot {
    int offset, width;
};
// Slots 1 to 20 of the stored record.
constexpr Slot slotAt[21] = {{0, 0},   {0, 8},   {8, 1},   {9, 6},   {15, 6},  {21, 1},  {22, 6},
                            {28, 6},  {34, 6},  {40, 1},  {41, 1},  {42, 1},  {43, 6},  {49, 6},
                            {55, 1},  {56, 1},  {57, 2},  {59, 4},  {63, 4},  {67, 236}, {303, 128}};

// Seven significant digits hide the float's binary remainder: 0.1f is written as "0.1", not
// 0.1000000015.
QString single(float v) { return QString::number(double(v), 'g', 7); }

// A blank slot reads as 0, and a stored fraction is rounded half to even.
qint16 whole(const recfile::Record &r, int slot)
{
    return qint16(roundEven(leadingValue(r.text(slotAt[slot].offset, slotAt[slot].width))));
}
float real(const recfile::Record &r, int slot)
{
    return float(leadingValue(r.text(slotAt[slot].offset, slotAt[slot].width)));
}

// Cuts longer input and pads shorter input with blanks, so every slot can be read; missing fields
// then come out as 0 or as empty text.
recfile::Record recordOf(const QByteArray &bytes)
{
    QByteArray b = bytes.left(HagakiSettingsRecordLength);
    if (b.size() < HagakiSettingsRecordLength) b.append(QByteArray(HagakiSettingsRecordLength - b.size(), ' '));
    return recfile::Record(b);
}

} // namespace

// Writes each field to the slot SP_HagakiRecordToSettings reads it from; a change to one needs the
// same change in the other. lngNin isn't stored, as the count comes from the current job.
QByteArray packHagakiSettings(const HagakiSettings &s, const QString &tag, const QByteArray &reserved)
{
    recfile::Record r(HagakiSettingsRecordLength, ' ');
    auto put = [&](int slot, const QString &v) { r.setText(slotAt[slot].offset, slotAt[slot].width, v); };
    put(1, tag);
    put(2, QString::number(s.intPrnHan));
    put(3, QString::number(s.intPrnKai));
    put(4, QString::number(s.intPrnEnd));
    put(5, QString::number(s.intTyoHz));
    put(6, single(s.sngTyoHz));
    put(7, QString::number(s.intTyoVt));
    put(8, single(s.sngTyoVt));
    put(9, QString::number(s.intTika));
    put(10, QString::number(s.intSasi));
    put(11, QString::number(s.intKain));
    put(12, QString::number(s.intTakTate));
    put(13, QString::number(s.intTakYoko));
    put(14, QString::number(s.intWak));
    put(15, QString::number(s.intTy));
    put(16, QString::number(s.intFsize));
    put(17, single(s.sngFsize1));
    put(18, single(s.sngFsizeA));
    // Cutting first keeps the padding length from going negative; the result has exactly the
    // slot's width, whatever the caller passed.
    QByteArray res = reserved.left(slotAt[19].width);
    res.append(QByteArray(slotAt[19].width - res.size(), ' '));
    r.setRaw(slotAt[19].offset, res);
    put(20, s.strFntNam);
    return r.bytes();
}

HagakiSettings SP_DefaultHagakiSettings(qint32 count)
{
    HagakiSettings s;
    s.lngNin = count;
    s.intPrnEnd = qint16(count);
    return s;
}

// Stored values may stem from a job with more addresses or another label sheet, so they are fitted
// to this count and sheet after reading.
HagakiSettings SP_HagakiRecordToSettings(const QByteArray &bytes, qint32 count, const QString &kind,
                                         const HagakiApiParm &parm)
{
    const recfile::Record r = recordOf(bytes);
    HagakiSettings s;
    s.lngNin = count;
    s.strFntNam = SP_TrimAll(r.text(slotAt[20].offset, slotAt[20].width));
    if (s.strFntNam.isEmpty()) s.strFntNam = defaultAddressFont();
    s.intPrnHan = whole(r, 2);
    s.intPrnKai = whole(r, 3);
    s.intPrnEnd = whole(r, 4);
    s.intTyoHz = whole(r, 5);
    s.sngTyoHz = real(r, 6);
    s.intTyoVt = whole(r, 7);
    s.sngTyoVt = real(r, 8);
    s.intTika = whole(r, 9);
    s.intSasi = whole(r, 10);
    s.intKain = whole(r, 11);
    s.intTakTate = whole(r, 12);
    s.intTakYoko = whole(r, 13);
    s.intWak = whole(r, 14);
    s.intTy = whole(r, 15);
    s.intFsize = whole(r, 16);
    s.sngFsize1 = real(r, 17);
    s.sngFsizeA = real(r, 18);
    // With 50 addresses, a stored span of 60 to 80 becomes 1 to 50.
    if (s.intPrnKai > count) s.intPrnKai = 1;
    if (s.intPrnEnd > count) s.intPrnEnd = qint16(count);
    // A start position beyond the sheet resets row and column together: on 6 rows by 2 columns,
    // row 7 column 2 becomes 1, 1. A zero or negative value is raised alone, so row 0 column 2
    // becomes 1, 2.
    if (s.intTakTate > parm.intPrmT) s.intTakTate = s.intTakYoko = 1;
    if (s.intTakYoko > parm.intPrmY) s.intTakTate = s.intTakYoko = 1;
    if (s.intTakTate <= 0) s.intTakTate = 1;
    if (s.intTakYoko <= 0) s.intTakYoko = 1;
    // Labels force both values to 1, whatever was stored.
    if (kind == QLatin1String("TK")) s.intTika = s.intPrnHan = 1;
    return s;
}

// A record without the expected tag, or no record at all, gives the defaults for this count. The
// reserved bytes are returned in either case.
ReadSettings SP_ReadHagakiSettings(const HagakiApiParm &parm, qint32 count, const QString &kind)
{
    ReadSettings out;
    const auto rec = recfile::readRecord(hagakiSettingsPath(parm), HagakiPrmRecordLength, 1, true);
    const QByteArray bytes = rec ? rec->bytes() : QByteArray();
    out.reserved = bytes.mid(slotAt[19].offset, slotAt[19].width);
    if (bytes.left(8) == "HAGA_VR2")
        out.settings = SP_HagakiRecordToSettings(bytes, count, kind, parm);
    else
        out.settings = SP_DefaultHagakiSettings(count);
    return out;
}

bool SP_SaveHagakiSettings(const HagakiApiParm &parm, const HagakiSettings &s)
{
    return recfile::updateRecord(hagakiSettingsPath(parm), HagakiPrmRecordLength, 1, [&](recfile::Record &r) {
        // Taken from the record before it is overwritten, so saving leaves the reserved bytes as
        // they were.
        const QByteArray reserved = r.raw(slotAt[19].offset, slotAt[19].width);
        r.setRaw(0, packHagakiSettings(s, QStringLiteral("HAGA_VR2"), reserved));
    });
}

bool writeHagakiTemplate(const QString &path, const HagakiSettings &s, const QByteArray &reserved)
{
    recfile::Record r(HagakiTemplateRecordLength, ' ');
    r.setRaw(0, packHagakiSettings(s, QStringLiteral("HAGA_VR1"), reserved));
    return recfile::writeRecord(path, r, 1);
}

// Returns nullopt when no record can be read, instead of falling back to defaults as
// SP_ReadHagakiSettings does.
std::optional<HagakiSettings> readHagakiTemplate(const QString &path, qint32 count, const QString &kind,
                                                 const HagakiApiParm &parm)
{
    const auto rec = recfile::readRecord(path, HagakiTemplateRecordLength, 1, false);
    if (!rec) return std::nullopt;
    return SP_HagakiRecordToSettings(rec->bytes(), count, kind, parm);
}

QStringList SP_SplitAddressLine(const QString &line)
{
    QStringList f = splitCsvFields(line);
    while (f.size() > 16) f.removeLast();
    return f;
}

// "NG" means the file is absent or couldn't be read; "ARI" means it was read, even if it held no
// lines. No more than HagakiAddressLimit lines are asked for.
LoadedAddresses SP_LoadAddressFile(const QString &path)
{
    LoadedAddresses out;
    if (!QFileInfo(path).isFile()) {
        out.result = QStringLiteral("NG");
        return out;
    }
    const auto lines = textfile::readLines(path, HagakiAddressLimit);
    if (!lines) {
        out.result = QStringLiteral("NG");
        return out;
    }
    out.result = QStringLiteral("ARI");
    for (int i = 0; i < lines->size(); ++i) {
        // Short lines are padded to 12 fields, so the fixed indexes up to f[11] exist; a line with
        // 3 fields gains 9 empty ones.
        QStringList f = SP_SplitAddressLine(lines->at(i));
        while (f.size() < 12) f.append(QString());
        out.table.addresses.append({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
        // The sender is taken from the first line only; the same columns on later lines are
        // ignored.
        if (i == 0) {
            out.table.strSndZip = f[7];
            out.table.strSndAdr1 = f[8];
            out.table.strSndAdr2 = f[9];
            out.table.strSndAdr3 = f[10];
            out.table.strSndNam = f[11];
        }
    }
    return out;
}

// Returns the message for the first rule broken, or an empty text when the labels fit. The counts
// are checked before the sums that use them.
QString labelGeometryProblem(const HagakiApiParm &p)
{
    auto bad = [](const QString &what) {
        return QStringLiteral("タックシールの寸法が正しくありません（") + what +
               QStringLiteral("）。\rタックシールの設定を確認してください。");
    };
    if (p.intPrmY < 1 || p.intPrmT < 1) return bad(QStringLiteral("枚数が０です"));
    // 8 by 8 labels just pass, 5 by 13 make 65 and are refused.
    if (p.intPrmY * p.intPrmT > 64) return bad(QStringLiteral("１枚に６４枚を超えます"));
    if (p.sngPrmB <= 0 || p.sngPrmC <= 0) return bad(QStringLiteral("ラベルの大きさが０です"));
    if (p.sngPrmA < 0 || p.sngPrmE < 0 || p.sngPrmD < 0) return bad(QStringLiteral("余白が負の値です"));
    const double down = p.sngPrmA + p.intPrmT * double(p.sngPrmC);
    // Gaps lie only between columns, hence one fewer than the columns: margin 10, two labels of 90
    // and a gap of 5 give 10 + 180 + 5 = 195. The height above has no gap term.
    const double across = p.sngPrmE + p.intPrmY * double(p.sngPrmB) + (p.intPrmY - 1) * double(p.sngPrmD);
    // A sum that exactly equals the remaining page size still fits.
    if (down > p.intPageH - p.intPageK1 || across > p.intPageW - p.intPageK2)
        return bad(QStringLiteral("用紙からはみ出します"));
    return QString();
}

} // namespace directmail
