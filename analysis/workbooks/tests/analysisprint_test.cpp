// An RFM book made by the real office prints as its model sheets do: no
// header or footer of the office's own, and each sheet with its charts on one
// page, never cut across pages.
#include "analysis/workbooks/analysisbooks.h"

#include "common/testsupport/testsupport.h"
#include "common/testsupport/xlsreadback.h"
#include "excel/templatebooks.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace analysisbooks;

TEST(AnalysisPrint, RfmBookSheetsPrintWithoutForeignFooterAndWithTheirChartsOnOnePage)
{
    if (!excel::isInstalled())
        TAV_SKIP_FOR_MISSING_PEER("no office");
    QTemporaryDir dir;
    auto app = excel::createOfficeApplication();
    // The template is saved and opened again below, so the model sheets have been through the
    // office's file format before they are copied.
    for (const excel::TemplateDefinition &d : analysisTemplateDefinitions())
        if (d.program == QLatin1String("TAVFP80X"))
            excel::writeTemplateBook(*app, d, dir.path() + QStringLiteral("/"));
    WriterState w;
    w.out = app->add();
    w.tpl = app->open(excel::templateBookPath(dir.path() + QStringLiteral("/"), QStringLiteral("TAVFP80X")), true);
    auto th = [](const char *t5, const char *t4, const char *t3, const char *t2) {
        // The best limit comes first in the call but last in the list: place 0 is empty and scores
        // 1 and 2 share t2.
        return analysis::Thresholds{QString(), t2, t2, t3, t4, t5};
    };
    const analysis::ThresholdSet thresholds = {th("30", "60", "90", "180"), th("50", "30", "10", "2"),
                                               th("100", "50", "20", "10")};
    ConditionsSheet c;
    c.title = QStringLiteral("RFM分析");
    c.index = {QStringLiteral("RFM解析パラメータ")};
    writeConditionsSheet(w, c);
    writeRfmParameterSheet(w, QStringLiteral("20261219"), thresholds, analysis::sampleGrouping());
    analysis::RfmGroupTallies t{};
    t[1] = {2, 2000000, 100, 1, 1, 3, 4};
    writeGroupValueSheet(w, t, QStringLiteral("2"), QStringLiteral("4"));
    analysis::RfmCellTallies cells;
    // Only a count is set, so the amounts sheet below is written without any amount and must still
    // fit its page.
    cells.count[analysis::SP_CellIndexOf(QStringLiteral("543"))] = 7;
    writeViewpointSheet(w, Axis::R, false, cells, analysis::sampleGrouping(), thresholds);
    writeViewpointSheet(w, Axis::M, true, cells, analysis::sampleGrouping(), thresholds);
    deleteDefaultSheets(*w.out);
    const QString book = dir.filePath(QStringLiteral("RFM分析.xls"));
    w.out->saveAs(book, excel::FileFormat::Excel97);
    // Drops the handles on both books before the saved file is opened again.
    w = WriterState();

    const QStringList names = app->open(book, true)->sheetNames();
    app->closeAll();
    for (const QString &name : names) {
        // Opened anew for each sheet, because the other sheets are removed below. The removal is
        // never saved, so the file stays whole for the next turn.
        auto b = app->open(book);
        auto s = b->sheet(name);
        for (const char *spot : {"LeftHeader", "CenterHeader", "RightHeader", "LeftFooter", "CenterFooter", "RightFooter"})
            EXPECT_EQ(s->pageSetup(QLatin1String(spot)).toString().toStdString(), "") << name.toStdString() << spot;
        // Asked before printing, since the page rule differs for sheets with charts.
        const bool charted = !s->chartNames().isEmpty();
        // The sheet printed alone.
        for (const QString &other : names)
            if (other != name)
                b->sheet(other)->remove();
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        // Prints the whole book, which by now is the one sheet left, so the page count belongs to
        // that sheet.
        b->printOut(pdf);
        // A sheet with charts must be exactly one page; one without charts may run over several
        // but must print something.
        if (charted)
            EXPECT_EQ(tavtest::pdfPageCount(pdf), 1) << name.toStdString();
        else
            EXPECT_GE(tavtest::pdfPageCount(pdf), 1) << name.toStdString();
        b->close();
    }
    app->quit();
}
