#pragma once
// The report writer: print programs number their lines (1 = first line under
// the top margin) and hand them over; the writer turns line numbers into
// positions and sends the page engine one text item per line. It also feeds
// pages, closes the output, places pictures and draws tables of up to 10
// columns and 200 rows.
#include "printing/p3keis.h"
#include <QString>
#include <array>

namespace printing {

struct P2OutParm {
    QString strIOkbn;           // "LPT", "SCR", "FIL"
    qint16 intSyoSiki = 0;      // print format number
    qint16 intFontKind = 1;
    QString strFontName;
    float sngImjp = 0;          // point size
    qint16 intLineSu = 0;       // lines per page
    qint16 intLineNo = 0;       // line of the next "PRN"
    QString strOutFile;
    QString strOpenMode;
    float sngCurY = 0;          // out: position of the last line, mm from the top margin
    float sngLinePitch = 0;     // out: mm
    float sngTwipPerMm = 0;     // out: 56.7
    qint16 intFirstPage = 1;
    qint16 intScreenWidth = 1024;
    qint32 lngTextColor = 0, lngLineColor = 0, lngFillColor = 0;
    QString strRunMode;         // "EMU": dry run
    QString strFormatFile;
    float sngImgY1 = 0, sngImgX1 = 0, sngImgY2 = 0, sngImgX2 = 0;
    QString strImgFile;
    QString strLineTag;         // "NO": ruled-line characters print as characters
};

// Table definition; columns 1..10, rows 1..200 (index 0 unused).
struct P2OutTable {
    static constexpr int Cols = 10, Rows = 200, Merges = 10;
    template <typename T> using Grid = std::array<std::array<T, Rows + 1>, Cols + 1>;

    qint16 intStartLine = 1;
    qint16 intColSu = 0;
    qint16 intRowSu = 0;
    qint16 intLeft = 0;
    std::array<qint16, Cols + 1> intColWidth{};
    std::array<qint16, Rows + 1> intRowLine{};
    std::array<float, Rows + 1> sngRowHeight{};
    qint16 intFrameLine = 0;
    Grid<qint16> intBottomLine{};
    Grid<qint16> intRightLine{};
    Grid<qint16> intAlign{};     // 0 left, 1 right, 2 centre, 3 spread
    Grid<qint16> intDiagonal{};
    Grid<QString> strCell{};
    QString strFrameMode;        // "KAK": no box around the table
    Grid<qint16> intEdgeLine{};
    std::array<float, Rows + 1> sngRowDivisor{};
    qint16 intMergeSu = 0;
    std::array<qint16, Merges + 1> intMergeTop{}, intMergeLeft{}, intMergeBottom{}, intMergeRight{};
    qint16 intDebug = 0;
};

class P2Out {
public:
    explicit P2Out(P3Keis &engine) : m_engine(engine) {}
    // "OPN", "PRN", "TSE", "TBL", "KAI", "CLS", "IMG"; results "OK", "NG", "BR",
    // "NT", "" as the engine answers. A bad code or missing parameter throws EndProgram.
    QString call(const QString &strFcd, const QString &strData, P2OutParm &parm, P2OutTable &table);

    float linePitch() const { return m_pitch; }
    float currentY() const { return m_curY; }

private:
    QString opn(P2OutParm &p);
    QString prn(const QString &text, P2OutParm &p);
    QString kai(P2OutParm &p);
    QString tse(P2OutParm &p, P2OutTable &t);
    QString tbl(P2OutParm &p, P2OutTable &t);
    QString tblText(P2OutParm &p, P2OutTable &t);
    QString sendLine(const P2OutParm &p, float y1, float x1, float y2, float x2, int kind, bool box);
    QString sendText(const P2OutParm &p, const QString &text, float y, float x);
    void writeBack(P2OutParm &p) const;

    P3Keis &m_engine;
    P2OutTable m_snap;
    float m_pitch = 0, m_curY = 0, m_drop = 0, m_inner = 0, m_twipPerMm = 56.7f;
    bool m_dry = false;
};

// The program's one writer over the program's engine and its SharedP3KeisParm.
QString SP_P2Out(const QString &strFcd, const QString &strData, P2OutParm &parm, P2OutTable &table);

} // namespace printing
