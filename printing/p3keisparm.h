#pragma once
// The parameter record of the page engine: one item placed on a page in
// millimetres from the top and left margins of the active print format.
#include <QString>
#include <QStringList>

namespace printing {

struct P3KeisParm {
    QString strIOkbn;            // "LPT" printer, "SCR" page preview, "FIL" text file
    qint16 intFormatNo = 0;      // print format record; 0 = keep the format read last
    qint16 intZoom = 100;        // percent, positions and font sizes
    qint16 intFontKind = 0;      // 0 strFontName; 1 ＭＳ 明朝; 2 ＭＳ ゴシック; 3 ＭＳ Ｐ明朝; 4 ＭＳ Ｐゴシック
    QString strFontName;
    qint16 intFontStyle = 0;     // 0 plain, 1 underline, 2 bold, 3 both
    float sngFontSize = 0;       // points
    qint16 intPitch = 0;         // extra space per character in 0.1 mm; -1 format default; -2 none
    qint16 intScreenOnly = 0;    // 1 = pictures on the preview only
    qint16 intPreviewKind = 0;   // 0 page preview, 1 data preview
    QString strKMkubun;          // "MOJ", "KIN", "KIT", "MMJ", "GRF"
    float sngY1 = 0, sngX1 = 0, sngY2 = 0, sngX2 = 0; // mm
    QString strGRFkind;          // "CIR", "LIN", "BOX", "MGN", "EN1", "EN2" (engine: "BOF")
    qint16 intDrawStyle = 0;     // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 inside solid
    qint16 intDrawWidth = 0;     // device pixels
    qint16 intFillStyle = 0;     // 1 transparent
    QString strOutFile;          // "FIL" output file
    QString strOpenMode;         // "OUT" new, "APN" append
    qint16 intFirstPage = 1;     // -1 on "LPT": no progress dialog
    qint16 intScreenWidth = 1024; // 800: preview window not maximised
    qint16 intNoLog = 0;         // 1: not entered in the command log
    qint16 intFromPage = 0, intToPage = 0; // page range of a replay
    QString strReplayIOkbn;      // "LPT" or "SCR"
    qint32 lngCircleCell = 0;    // written by the engine for "MMJ"
    qint32 lngTextColor = 0;     // 0x00BBGGRR
    qint32 lngLineColor = 0;
    qint32 lngFillColor = 0;
    QString strFormatFile;       // path of INI/FPRINTSYO.SYS
    // The page's keys (99 texts, element 0 = key 1) handed to the page hook at
    // each printed page end; the first blank one ends the list.
    QStringList strPageKey = QStringList(99, QString());
    // Per-item option cleared after every "PRN": "NO" prints the line's ruled-line
    // characters and bars as plain characters.
    QString strLineTag;
};

// Preview buttons the print program hides or renames.
struct PreviewOptions {
    qint16 intHideZoomMax = 0;
    qint16 intHidePrint = 0;
    qint16 intHidePrevPage = 0;
    qint16 intHideNextPage = 0;
    QString strNextPageCaption;  // e.g. "次頁"
    qint16 intHideBreak = 0;
    qint16 intHideDebug = 0;
};

} // namespace printing
