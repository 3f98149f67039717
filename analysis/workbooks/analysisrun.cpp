/*
 * Turns a finished RFM or decile analysis into a workbook, saves it, shows it and ends the
 * program. Each public function gathers the run settings and passes writeBook a callback that
 * fills the sheets and another that exits. writeBook owns the frame around them: it starts the
 * spreadsheet session, shows the progress window, opens the template beside a new book and hands
 * both over in a WriterState. Failures take one common way out, which closes the window and the
 * session before the program exits.
 */
#include "analysis/workbooks/analysisrun.h"

#include "analysis/workbooks/analysisbooks.h"
#include "common/context.h"
#include "common/database.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "excel/cells.h"
#include "excel/presence.h"
#include "excel/progress.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace analysisbooks {

namespace {

// The progress window is passed as the parent, so the box belongs to it while a book is being
// written.
void tell(const QString &text)
{
    msgbox::show(text, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), excel::SP_ProgressWindow());
}

// The part both analyses share: template, sheets, save, show, end.
[[noreturn]] void writeBook(const QString &templateProgram, const QString &bookPath,
                            const std::function<void(WriterState &)> &sheets, const std::function<void()> &exit)
{
    // The window and the session are closed before exit() because nothing after that call is meant
    // to run. The throw keeps the [[noreturn]] promise: should exit() come back, control must not
    // run on into code that relies on a session or a template.
    auto leave = [&exit] {
        excel::SP_UnloadProgressWindow();
        excel::SP_EndExcelSession();
        exit();
        throw std::logic_error("exit returned");
    };
    if (excel::SP_StartExcelApplication() != QLatin1String("OK"))
        leave();
    excel::SP_ShowProgressWindow();
    excel::Frm_excelRun *win = excel::SP_ProgressWindow();
    // Clears what an earlier run may have left in the window. The bar stays hidden until the first
    // progress report shows it.
    win->lblKen1->clear();
    win->lblKen2->clear();
    win->proBAR->setValue(0);
    win->proBAR->hide();
    win->lblKey1->setText(QStringLiteral("準備中"));
    win->lblKey2->clear();
    QApplication::processEvents();
    // Has to happen before the sheets are written: a "CAN" left over from an earlier run would
    // make every optional sheet be skipped.
    excel::RunCancelFlag().clear();

    excel::Application &app = *excel::SP_ExcelSession();
    WriterState w;
    w.say = tell;
    // Handling events here repaints the window during the long work and also lets the user's
    // clicks come through, which the polling of the cancel flag depends on.
    w.stage = [win](const QString &text) {
        win->lblKey1->setText(text);
        QApplication::processEvents();
    };
    w.cancelled = [] { return excel::RunCancelFlag() == QLatin1String("CAN"); };
    w.progress = [win](qint32 done, qint32 total) {
        win->proBAR->show();
        excel::SP_ShowProgressCount(done, total, 1);
    };
    const QString templatePath = excel::templateBookPath(tav::programFolder(), templateProgram);
    const QString saved = excel::bookPathWithExtension(bookPath);
    try {
        w.out = app.add();
        w.tpl = app.open(templatePath, true);
    } catch (const excel::Error &) {
        tell(QStringLiteral("必要な下記ファイルがありません。\r") + templatePath + QStringLiteral("\r処理は続行できません。\r"));
        leave();
    }
    try {
        // Cancelling raises no error. The callback just skips the remaining sheets and returns, so
        // the book is still saved and shown with what has been written up to then.
        sheets(w);
    } catch (const excel::Error &e) {
        // A template the writer cannot fill (a model chart missing) is said so.
        tell(QStringLiteral("ブックを作成できませんでした。\r") + e.text());
        leave();
    }
    try {
        // Done after the model sheets have been copied in, since a workbook cannot lose its last
        // sheet. The first sheet is then activated so that the saved book opens on it.
        deleteDefaultSheets(*w.out);
        w.out->sheet(1)->activate();
        w.out->saveAs(saved, excel::FileFormat::Excel97);
    } catch (const excel::Error &e) {
        // A book that could not be written is said so, never reported as done.
        tell(e.text()); // names the book asked for, and why
        leave();
    }
    // The session is ended before the book is shown, so the saved file is no longer held by this
    // program when the viewer opens it.
    excel::SP_UnloadProgressWindow();
    excel::SP_EndExcelSession();
    QApplication::processEvents();
    SP_ShowBookInSpreadsheet(saved);
    exit();
    throw std::logic_error("exit returned");
}

// Reads the saved condition file, describes it in words and arranges the result as the section,
// item, mode and value rows of the conditions sheet.
QList<QStringList> conditionLines(const QString &conditionFile, const ClassificationTable &classes)
{
    const selection::ConditionRecord record = selection::SP_ReadConditionFile(conditionFile);
    return selection::SP_DescribeConditionsAsTable(selection::SP_DescribeConditions(record, classes), classes);
}

} // namespace

void SP_WriteRfmWorkbook(analysis::RfmProgram &program, const analysis::RfmResult &result, qint64 customers)
{
    const analysis::RfmRunSettings &run = program.run;
    analysis::RfmParameterScreen *p = program.first();
    // Base date, thresholds and grouping are taken from the parameter screen before writeBook
    // starts, because event handling goes on while the sheets are written.
    const QString baseDate = QString::number(p->imdKijyun->number());
    const analysis::ThresholdSet thresholds = p->thresholds();
    const analysis::Grouping grouping = p->readCellGroups();
    writeBook(QStringLiteral("TAVFP80X"), run.bookPath, [&](WriterState &w) {
        ConditionsSheet c;
        c.title = QStringLiteral("RFM分析");
        const QStringList names{QStringLiteral("RFM解析パラメータ"), QStringLiteral("グループ値"), QStringLiteral("RFM顧客一覧")};
        // Runs parallel to the names above: with the group sheet off, the index lists the first
        // and the third name.
        const bool flags[] = {run.parameterSheet, run.groupSheet, run.listSheet};
        for (int i = 0; i < 3; ++i)
            if (flags[i])
                c.index << names[i];
        // Each axis appears twice, people at the even index and amounts at the odd one; i = 3 is
        // therefore F by amounts. The loop that writes these sheets uses the same pairing, so
        // index and sheet names agree.
        const Axis axes[] = {Axis::R, Axis::R, Axis::F, Axis::F, Axis::M, Axis::M};
        for (int i = 0; i < 6; ++i)
            if (run.viewpointSheets[size_t(i)])
                c.index << viewpointSheetName(axes[i], i % 2 == 1);
        c.conditions = conditionLines(tav::ctx().settings.workFolder + QStringLiteral("TAVFP80.KQX"), program.classes());
        c.detail = run.period.on;
        c.detailFrom = run.period.from;
        c.detailTo = run.period.to;
        c.replaceLastVisit = run.period.replaceLastVisit;
        // The conditions sheet is written without asking for cancellation, so even a run cancelled
        // early has this sheet to save.
        writeConditionsSheet(w, c);
        if (run.parameterSheet && !w.cancelled())
            writeRfmParameterSheet(w, baseDate, thresholds, grouping);
        if (run.groupSheet && !w.cancelled())
            writeGroupValueSheet(w, result.groups, run.leftChart, run.rightChart);
        if (run.listSheet && !w.cancelled()) {
            CustomerListOptions o;
            o.kind = ListKind::Rfm;
            o.order = run.listOrder;
            // Slot 0 of the wanted array is not used; groups 1 to 6 keep their own numbers and the
            // slots above stay false.
            for (size_t g = 1; g <= 6; ++g)
                o.wanted[g] = run.listedGroups[g];
            o.detail = run.period.on;
            o.excluded = run.excluded;
            o.classes = program.classes();
            writeCustomerListSheet(w, SP_Db(), QStringLiteral("WorkRFM_1"), o, qint32(customers));
        }
        for (int i = 0; i < 6; ++i)
            if (run.viewpointSheets[size_t(i)] && !w.cancelled())
                writeViewpointSheet(w, axes[i], i % 2 == 1, result.cells, grouping, thresholds);
    }, [&program] { program.exitProgram(); });
}

// Follows the same course as the RFM book with at most three sheets: the conditions, then the
// values and the customer list if they were asked for.
void WriteDecileWorkbook(analysis::DecileProgram &program, const analysis::DecileResult &result, qint64 customers)
{
    const analysis::DecileRunSettings &run = program.run;
    writeBook(QStringLiteral("TAVFR10X"), run.bookPath, [&](WriterState &w) {
        ConditionsSheet c;
        c.title = QStringLiteral("デシル分析");
        if (run.valueSheet)
            c.index << QStringLiteral("デシル値");
        if (run.listSheet)
            c.index << QStringLiteral("デシル顧客一覧");
        c.conditions = conditionLines(tav::ctx().settings.workFolder + QStringLiteral("TAVFR10.KQX"), program.classes());
        c.detail = run.period.on;
        c.detailFrom = run.period.from;
        c.detailTo = run.period.to;
        writeConditionsSheet(w, c);
        if (run.valueSheet && !w.cancelled())
            writeDecileValueSheet(w, result.tallies, run.chartKind);
        if (run.listSheet && !w.cancelled()) {
            CustomerListOptions o;
            o.kind = ListKind::Decile;
            o.order = run.listOrder;
            // The deciles are assigned as a whole, unlike the RFM groups, which fill just part of
            // the array.
            o.wanted = run.deciles;
            o.detail = run.period.on;
            o.excluded = run.excluded;
            o.classes = program.classes();
            writeCustomerListSheet(w, SP_Db(), QStringLiteral("WorkDesir_1"), o, qint32(customers));
        }
    }, [&program] { program.exitProgram(); });
}

} // namespace analysisbooks
