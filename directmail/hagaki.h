#pragma once
// The address printing engine's data: the parameter block of a print series,
// the postcard and label print settings (HAGAKI.PRM and the "PR1" templates)
// and the table of addresses read from TAVD020.CSV.
#include <QList>
#include <QString>
#include <optional>

namespace directmail {

// The number at the start of a text ("12.5mm" gives 12.5); 0 when none.
double leadingValue(const QString &text);
// Nearest whole number, halves to the even one.
int roundEven(double v);

struct HagakiApiParm {
    QString strImgPath;  // postcard picture of the preview
    QString strPrnNam;   // output target name
    QString strOpenMode = QStringLiteral("OUT");
    QString strCsvPath;  // TAVD020.CSV
    QString strWorkDir;  // ends with "/"; HAGAKI.PRM lives there
    qint16 intPageH = 0, intPageW = 0, intPageK1 = 0, intPageK2 = 0, intPageK3 = 0, intPageK4 = 0;
    float sngPrmA = 0, sngPrmE = 0, sngPrmD = 0, sngPrmZ = 0;
    qint16 intPrmY = 0, intPrmT = 0;
    float sngPrmB = 0, sngPrmC = 0;
};

struct HagakiSettings {
    qint32 lngNin = 0;
    QString strFntNam = QStringLiteral("ＭＳ 明朝");
    qint16 intPrnHan = 1, intPrnKai = 1, intPrnEnd = 0;
    qint16 intTyoHz = 1;
    float sngTyoHz = 0;
    qint16 intTyoVt = 1;
    float sngTyoVt = 0;
    qint16 intTika = 1, intSasi = 1, intKain = 1, intTakTate = 1, intTakYoko = 1, intWak = 2, intTy = 1,
           intFsize = 1;
    float sngFsize1 = 16, sngFsizeA = 24;
    bool operator==(const HagakiSettings &) const = default;
};

inline constexpr int HagakiPrmRecordLength = 4096;
inline constexpr int HagakiTemplateRecordLength = 2560;
inline constexpr int HagakiSettingsRecordLength = 431;
QString defaultAddressFont();

// The settings file of the work folder.
QString hagakiSettingsPath(const HagakiApiParm &parm);

// The 431 bytes of a settings record with the tag; reserved keeps slot 19.
QByteArray packHagakiSettings(const HagakiSettings &s, const QString &tag, const QByteArray &reserved);
// Record to settings with the corrections of reading (range within the count,
// start position within the sheet, labels always all addresses and no
// replacement). kind "HG" or "TK".
HagakiSettings SP_HagakiRecordToSettings(const QByteArray &record, qint32 count, const QString &kind,
                                         const HagakiApiParm &parm);
HagakiSettings SP_DefaultHagakiSettings(qint32 count);

// Reads HAGAKI.PRM (created empty when missing): a record tagged "HAGA_VR2" is
// converted, anything else gives the defaults. The reserved slot read is kept
// for the next save.
struct ReadSettings {
    HagakiSettings settings;
    QByteArray reserved;
};
ReadSettings SP_ReadHagakiSettings(const HagakiApiParm &parm, qint32 count, const QString &kind);
// Writes the settings as record 1 tagged "HAGA_VR2", keeping the reserved slot
// the file holds. False when the file could not be written.
bool SP_SaveHagakiSettings(const HagakiApiParm &parm, const HagakiSettings &s);
// Templates: record 1 of a file of 2,560 bytes tagged "HAGA_VR1".
bool writeHagakiTemplate(const QString &path, const HagakiSettings &s, const QByteArray &reserved);
std::optional<HagakiSettings> readHagakiTemplate(const QString &path, qint32 count, const QString &kind,
                                                 const HagakiApiParm &parm);

// One recipient of the address table.
struct HagakiAddress {
    QString strAdrZip, strAdr1, strAdr2, strAdr3, strAdrNam, strAdrKei, strAdrKaiBan;
};
struct HagakiAddressTable {
    QList<HagakiAddress> addresses; // at most 10,000
    QString strSndZip, strSndAdr1, strSndAdr2, strSndAdr3, strSndNam;
};
inline constexpr int HagakiAddressLimit = 10000;

// The fields of one address-file line (at most 16 kept). Fields in double
// quotes keep their commas; a line of older files without quotes reads as before.
QStringList SP_SplitAddressLine(const QString &line);
// "ARI" and the table, or "NG" when the file is missing.
struct LoadedAddresses {
    QString result;
    HagakiAddressTable table;
};
LoadedAddresses SP_LoadAddressFile(const QString &path);

// A label-sheet layout that would divide by zero or print off the A4 sheet:
// the message why, empty when the layout can be printed.
QString labelGeometryProblem(const HagakiApiParm &parm);

} // namespace directmail
