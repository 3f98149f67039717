#include "workbooks/pointwriter.h"
#include "workbooks/dailybook.h"
#include "workbooks/pointbins.h"
#include "workbooks/pointbooks.h"
#include "workbooks/writerframe.h"

#include "common/database.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/trim.h"
#include "common/waitwindow.h"
#include "data/classification.h"
#include "excel/chartoptions.h"
#include "excel/presence.h"
#include "excel/progress.h"
#include "selection/memberlist.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <memory>

namespace workbooks {

namespace {

ClassificationTable &classes()
{
    static ClassificationTable t;
    return t;
}

void events()
{
    QCoreApplication::processEvents();
}

} // namespace

QString SP_WritePointBook(const QString &programCode, const tav::JobRequestRecord &request)
{
    const PointWriterSpec *spec = pointWriterSpec(programCode);
    const qint16 check = excel::SP_CheckExcelBeforeRun();
    if (!spec || check == excel::Aborted || check == excel::NotAvailable) {
        tav::WriterEnd(request);
        return QString();
    }

    PointBins bins;
    {
        PointStepOptions o;
        o.rawLog = request.field(34) == QLatin1String("1");
        auto wait = std::make_unique<OMATI_LONG>();
        wait->show();
        o.onStep = [&](const QString &step) {
            wait->lblMsg2->setText(step);
            events();
        };
        o.onMember = [&](qint32 done, qint32 total) {
            wait->lblMsg3->setText(excel::formatCountZero(done) + QLatin1Char('/') + excel::formatCountZero(total));
            if (spec->kind != PointBinKind::Age)
                events();
        };
        try {
            bins = SP_BuildPointBins(SP_Db(), *spec, classes(), o);
        } catch (const DbError &e) {
            wait->hide();
            msgbox::show(e.message(), msgbox::Icon::Critical);
            tav::WriterEnd(request);
            return QString();
        } catch (const selection::MemberListError &e) {
            wait->hide();
            msgbox::show(e.message(), msgbox::Icon::Critical);
            tav::WriterEnd(request);
            return QString();
        }
        wait->hide();
        events();
    }

    excel::Frm_excelRun *progress = excel::SP_ProgressWindow();
    excel::SP_ShowProgressWindow();
    progress->lblKen1->clear();
    progress->lblKen2->clear();
    progress->proBAR->setValue(0);
    progress->proBAR->setVisible(false);
    progress->lblKey1->setText(QStringLiteral("準備中"));
    progress->lblKey2->clear();
    events();

    std::unique_ptr<excel::Application> app;
    WriterState w;
    try {
        app = excel::createApplication();
        app->setDisplayAlerts(false);
        app->setVisible(false);
    } catch (const excel::Error &e) {
        excel::SP_UnloadProgressWindow();
        msgbox::show(e.text(), msgbox::Icon::Critical);
        tav::WriterEnd(request);
        return QString();
    }
    const QString templatePath = writerTemplatePath(spec->program);
    if (!openWriterBooks(w, *app, templatePath)) {
        excel::SP_UnloadProgressWindow();
        msgbox::show(templateMissingMessage(templatePath));
        closeWriterSession(w);
        tav::WriterEnd(request);
        return QString();
    }
    excel::SP_ShowProgressWindow();
    progress->lblKey1->setText(spec->progressCaption());
    events();

    QString saved;
    try {
        bool complete = true;
        if (spec->kind == PointBinKind::Day && request.field(13) == QLatin1String("1"))
            bins = withoutZeroDays(bins);
        const bool daily = spec->kind == PointBinKind::Day;
        if (daily && bins.days.isEmpty()) {
            msgbox::show(QStringLiteral("有効なデータが１件もありませんでした"));
        } else {
            if (std::optional<QString> error = copyModelSheet(w, spec->sheetTitle)) {
                excel::SP_UnloadProgressWindow();
                msgbox::show(modelSheetMissingMessage(*error));
                closeWriterSession(w);
                tav::WriterEnd(request);
                return QString();
            }
            w.row += 2;
            std::shared_ptr<excel::Sheet> data = w.current;
            auto cancelled = [] { return excel::RunCancelFlag() == QLatin1String("CAN"); };
            auto shown = [](int k) { excel::SP_ShowProgressCountEvery(k, 1); };
            if (daily) {
                complete = writeDayRows(w, bins, cancelled, shown);
                writeDayTotalsAndCharts(w, *data, excel::SP_LoadChartOptions());
            } else {
                bindPointCharts(*data, spec->bins);
                complete = writeBinRows(w, *spec, bins, cancelled, shown);
                applyChartOptions(*data, excel::SP_LoadChartOptions());
            }
        }
        if (daily && bins.days.size() > DaysWithoutQuestion && !SP_ConfirmManyDays(int(bins.days.size()))) {
            excel::SP_UnloadProgressWindow();
            closeWriterSession(w);
            tav::WriterEnd(request);
            return QString();
        }

        ConditionSheetRun run;
        run.title = spec->conditionTitle;
        run.firstColumn = daily ? 2 : 3;
        run.conditionTable = selection::SP_DescribeConditionsAsTable(bins.conditions, classes());
        run.rawData = request.field(34) == QLatin1String("1");
        run.logPath = pointLogPath(*spec);
        run.rawHeadings = spec->rawHeadings;
        run.incomplete = !complete;
        if (std::optional<QString> message = writePointConditionSheet(w, run))
            msgbox::show(*message);

        deleteDefaultSheets(w);
        const QString path = SP_TrimAll(request.field(35));
        saveOutputBook(w, path);
        saved = path;
    } catch (const excel::Error &e) {
        msgbox::show(QStringLiteral("ブックを作成できませんでした。\r") + e.text(), msgbox::Icon::Critical);
    }
    excel::SP_UnloadProgressWindow();
    closeWriterSession(w);
    events();
    tav::WriterEnd(request);
    if (!saved.isEmpty())
        SP_ShowBookInSpreadsheet(saved);
    return saved;
}

void SP_PointWriterMain(const QString &programCode)
{
    tav::WorkbookWriter writer;
    writer.readClassificationNames = [] { classes() = SP_ReadClassificationFile(); };
    writer.entry = [programCode](const tav::JobRequestRecord &request) { SP_WritePointBook(programCode, request); };
    tav::WriterMain(programCode, writer);
}

} // namespace workbooks
