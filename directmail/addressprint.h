#pragma once
// Postcards and A4 label sheets: the layouts that turn one address of the
// address table into the texts, fonts and sizes of a card or a label, and the
// drivers that place them through the page engine. Each postcard, and each
// label sheet, is one page whose keys are the member numbers printed on it.
#include "directmail/hagaki.h"

#include <QString>
#include <array>
#include <functional>

namespace printing {
class P3Keis;
}

namespace directmail {

// Width of one full-width character of s points in whole millimetres.
int cellMm(double points);
float SP_FitFontSize(const QString &text);
float SP_FitSenderFontSize(const QString &text);
float SP_FitLabelFontSize(const QString &text, float labelWidth);
float SP_PointToMm(float size);

struct HagakiPrnParm {
    QString strIOkbn;
    qint32 lngColor = 0;
    qint16 intImg = 1, intImgScr = 1;
    QString strImgPath, strPrnNam, strOpenMode;
    QString strAdrZip;
    qint16 intAdrSu = 0;
    std::array<qint16, 17> intFntKbn{};
    std::array<QString, 17> strFnt;
    std::array<float, 17> sngSize{};
    std::array<QString, 17> strLine;
    QString strSndZip;
    qint16 intSndSu = 0;
    std::array<qint16, 17> intSndFntKbn{};
    std::array<QString, 17> strSndFnt;
    std::array<float, 17> sngSndSize{};
    std::array<QString, 17> strSndLine;
    QString strAdrKaiBan;
    qint16 intKain = 1, intTy = 1;
    float sngShiftVt = 0, sngShiftHz = 0;
    std::array<float, 17> sngAutoSize{};
};

struct TakkuPrnParm {
    QString strIOkbn;
    qint32 lngColor = 0;
    qint16 intWakPrn = 0;
    qint16 intPageH = 297, intPageW = 210, intPageK1 = 1, intPageK2 = 1, intPageK3 = 1, intPageK4 = 1;
    QString strPrnNam, strOpenMode;
    qint16 intPrmY = 0, intPrmT = 0;
    float sngPrmB = 0, sngPrmC = 0;
    qint16 intTakYoko = 1, intTakTate = 1;
    float sngPrmA = 0, sngPrmE = 0, sngPrmD = 0, sngPrmZ = 0;
    qint16 intLabelSu = 0;
    qint16 intKainPrn = 2;
    float sngZipSize = 9, sngSndZipSize = 6, sngKaiBanSize = 6;
    std::array<QString, 65> strAdrZip;
    std::array<qint16, 65> intAdrSu{};
    std::array<std::array<QString, 11>, 65> strLine;
    std::array<std::array<qint16, 11>, 65> intFntKbn{};
    std::array<std::array<QString, 11>, 65> strFnt;
    std::array<std::array<float, 11>, 65> sngSize{};
    std::array<QString, 65> strAdrKaiBan;
    float sngSndDown = 0, sngSndAcross = 0;
    QString strSndZip;
    qint16 intSndSu = 0;
    std::array<QString, 11> strSndLine;
    std::array<qint16, 11> intSndFntKbn{};
    std::array<QString, 11> strSndFnt;
    std::array<float, 11> sngSndSize{};
    float sngShiftVt = 0, sngShiftHz = 0;
};

// Cell number of a row and column on a sheet of `across` labels, and back.
qint16 SP_RowColumnToCell(qint16 row, qint16 column, qint16 across);
struct RowColumn {
    qint16 row = 0, column = 0;
};
std::optional<RowColumn> SP_CellToRowColumn(qint16 cell, qint16 across);

// The print run of one pass: the engine, the address table, the parameter block
// and the settings, with the kind "HG" (postcards) or "TK" (labels).
struct AddressPrintJob {
    printing::P3Keis *engine = nullptr;
    const HagakiAddressTable *table = nullptr;
    const HagakiApiParm *parm = nullptr;
    QString kind;
    bool debug = false;                             // the tool panel of the preview
    std::function<void(const QString &)> message;   // the run's own messages
};

// Postcard layout and driver.
void SP_LayoutPostcard(const HagakiAddress &a, const HagakiAddressTable &t, const HagakiSettings &s,
                       HagakiPrnParm &p);
QString SP_P4HagakiPrn(printing::P3Keis &e, const QString &fcd, HagakiPrnParm &p, bool debug = false);
// Label layout and driver.
void SP_LayoutLabelInto(const HagakiAddress &a, const HagakiAddressTable &t, const HagakiSettings &s, int n,
                        TakkuPrnParm &p);
QString SP_P4TakkuPrn(printing::P3Keis &e, const QString &fcd, TakkuPrnParm &p, bool debug = false);

// Refuses settings the print cannot honour (a shift beyond 6 mm, sizes no list
// offers): the message, empty when they can be printed.
QString hagakiSettingsProblem(const HagakiSettings &s, const QString &kind);

// The whole run: the range check of postcards, then postcards or label sheets
// to "SCR" or "LPT". The message of a refusal goes to job.message; the answer is
// "OK", "NG" (refused or not opened) or "BR" (broken off).
QString SP_RunAddressPrint(const AddressPrintJob &job, const QString &device, const HagakiSettings &s);

} // namespace directmail
