#include "reports/reportframe.h"

#include <QApplication>

namespace reports {

ReportWriter programWriter()
{
    return [](const QString &fcd, qint16 line, qint16 font, qint32 colour, const QString &text) {
        printing::P2OutParm &p = printing::reportWriterParm();
        p.intLineNo = line;
        p.intFontKind = font;
        p.lngTextColor = colour;
        return printing::reportWrite(fcd, text);
    };
}

QString SP_PrintReportLine(ReportPrintState &st, const ReportWriter &w, const QString &text, qint16 font, qint32 colour)
{
    ++st.line;
    const QString r = w(QStringLiteral("PRN"), st.line, font, colour, text);
    if (r == QLatin1String("BR") || r == QLatin1String("NG"))
        return r;
    return QStringLiteral("OK");
}

QString reportTitleLine(const QString &literal, const QDateTime &now, int page)
{
    return literal + now.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")) + QStringLiteral("    ") +
           QString::number(page) + QStringLiteral("頁");
}

QStringList conditionBlock(const QStringList &conditionLines)
{
    QStringList out;
    out << (conditionLines.isEmpty() ? QString() : QStringLiteral("     抽出条件"));
    for (int i = 0; i < conditionLines.size() && i < 99; ++i)
        out << QStringLiteral("     ") + conditionLines[i];
    return out;
}

void runReportProgram(const ReportProgramSetup &setup, const std::function<void(ReportPrintState &)> &body)
{
    QApplication::processEvents();
    QApplication::processEvents();
    printing::installReportJobHooks({setup.code, setup.formatNumber, setup.progressCaption});
    tav::ReportProgram program;
    program.produce = [body](const tav::JobRequestRecord &job) {
        ReportPrintState st;
        st.job = job;
        st.linesPerPage = printing::reportWriterParm().intLineSu;
        body(st);
    };
    tav::SP_ReportProgramMain(program);
}

} // namespace reports
