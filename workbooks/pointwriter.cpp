#include "workbooks/pointwriter.h"
#include "workbooks/dailybook.h"
#include "workbooks/pointbins.h"
#include "workbooks/pointbooks.h"
#include "workbooks/writerframe.h"
#include "workbooks/writerrun.h"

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
    const PointWriterInfo *info = pointWriterInfo(programCode);
    if (!info) {
        tav::WriterEnd(request);
        return QString();
    }
    PointBins bins;
    WriterRun run;
    run.program = info->program;
    run.progressCaption = info->progressCaption();
    run.dataStep = [&] {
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
            if (info->kind != PointBinKind::Age)
                events();
        };
        const QString failure = dataStepFailure([&] { bins = SP_BuildPointBins(SP_Db(), *info, classes(), o); });
        wait->hide();
        events();
        if (!failure.isEmpty())
            msgbox::show(failure, msgbox::Icon::Critical);
        return failure.isEmpty();
    };
    run.build = [&](WriterState &w) {
        bool complete = true;
        const bool daily = info->kind == PointBinKind::Day;
        if (daily && request.field(13) == QLatin1String("1"))
            bins = withoutZeroDays(bins);
        if (daily && bins.days.isEmpty()) {
            msgbox::show(QStringLiteral("有効なデータが１件もありませんでした"));
        } else {
            if (std::optional<QString> error = copyModelSheet(w, info->sheetTitle)) {
                msgbox::show(modelSheetMissingMessage(*error));
                return BuildEnd::Discard;
            }
            w.row += 2;
            std::shared_ptr<excel::Sheet> data = w.current;
            auto shown = [](int k) { excel::SP_ShowProgressCountEvery(k, 1); };
            if (daily) {
                complete = writeDayRows(w, bins, runCancelled, shown);
                writeDayTotalsAndCharts(w, *data, excel::SP_LoadChartOptions());
            } else {
                bindPointCharts(*data, info->bins);
                complete = writeBinRows(w, *info, bins, runCancelled, shown);
                applyChartOptions(*data, excel::SP_LoadChartOptions());
            }
        }
        if (daily && bins.days.size() > DaysWithoutQuestion && !SP_ConfirmManyDays(int(bins.days.size())))
            return BuildEnd::Discard;

        ConditionSheetRun sheet;
        sheet.title = info->conditionTitle;
        sheet.firstColumn = daily ? 2 : 3;
        sheet.conditionTable = selection::SP_DescribeConditionsAsTable(bins.conditions, classes());
        sheet.rawData = request.field(34) == QLatin1String("1");
        sheet.logPath = pointLogPath(*info);
        sheet.rawHeadings = info->rawHeadings;
        sheet.incomplete = !complete;
        if (std::optional<QString> message = writePointConditionSheet(w, sheet))
            msgbox::show(*message);
        return BuildEnd::Save;
    };
    return runSingleBookWriter(request, run);
}

void SP_PointWriterMain(const QString &programCode)
{
    tav::WorkbookWriter writer;
    writer.readClassificationNames = [] { classes() = SP_ReadClassificationFile(); };
    writer.entry = [programCode](const tav::JobRequestRecord &request) { SP_WritePointBook(programCode, request); };
    tav::WriterMain(programCode, writer);
}

} // namespace workbooks
