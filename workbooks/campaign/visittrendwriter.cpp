// The run of TAVYP19X and TAVYP29X: the campaigns gathered under the wait
// window, then the books built through the multi-book layer.
#include "workbooks/campaign/visittrend.h"
#include "workbooks/multibook.h"

#include "common/database.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/waitwindow.h"
#include "excel/progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <memory>

namespace workbooks {

QString SP_WriteVisitTrendBooks(const tav::JobRequestRecord &request, const VisitTrendKind &kind,
                                const QList<VisitTrendCampaign> &campaigns)
{
    const qint16 n = visitTrendDays(request.field(15));
    // Loaded with the first sheet and reused for the others; without campaigns the options are not
    // read at all.
    std::optional<excel::ChartOptionsRecord> options;
    NumberBooksWriter writer;
    writer.program = kind.program;
    writer.progressCaption = kind.title;
    writer.form = CountMessageForm::A;
    writer.index.title = kind.title;
    writer.index.kindWord = kind.kindWord;
    for (const VisitTrendCampaign &c : campaigns)
        writer.items << MultiBookItem{c.number, c.memo};
    // The lambda refers to options, n, kind and campaigns in place, so it must not be called after
    // this function has returned. index is used directly on campaigns, which works because items
    // was filled in the same order, one item per campaign.
    writer.writeSheet = [&](WriterState &w, int index) {
        if (!options)
            options = excel::SP_LoadChartOptions();
        return writeVisitTrendCampaignSheet(w, SP_Db(), kind, campaigns.at(index), n, *options);
    };
    return runNumberBooksWriter(request, writer);
}

namespace {

// An error and a search without hits both leave the list empty; failed tells them apart, since
// only the error stops the run.
struct VisitTrendData {
    QList<VisitTrendCampaign> campaigns;
    bool failed = false;
};

VisitTrendData buildWithWaitWindow(const tav::JobRequestRecord &request, const VisitTrendKind &kind)
{
    VisitTrendData data;
    auto wait = std::make_unique<OMATI_LONG>();
    wait->show();
    wait->lblMsg2->setText(QStringLiteral("Step １"));
    // Lets the window be painted before the query keeps this thread busy.
    QCoreApplication::processEvents();
    QString failure;
    try {
        // Slots 5 and 8 are the lower and upper end of the number range.
        data.campaigns = SP_BuildVisitTrendData(SP_Db(), kind, request.field(5), request.field(8), [&](qint32 k) {
            QCoreApplication::processEvents();
            wait->lblMsg2->setText(kind.waitPrefix + excel::formatCountZero(k));
            QCoreApplication::processEvents();
        });
    } catch (const DbError &e) {
        failure = e.message();
    }
    // Comes after the try block, so the window is gone on success and on a database error alike,
    // before a message box opens.
    wait->hide();
    QCoreApplication::processEvents();
    if (!failure.isEmpty()) {
        msgbox::show(failure, msgbox::Icon::Critical);
        data.failed = true;
    } else if (data.campaigns.isEmpty()) {
        // The run goes on: a book with the index sheet alone is made and shown.
        msgbox::show(QStringLiteral("条件にあてはまるデータはありませんでした"));
    }
    return data;
}

} // namespace

void SP_VisitTrendWriterMain(const VisitTrendKind &kind)
{
    // Shared by the two callbacks: the data step fills it and the entry reads it. Each holds its
    // own pointer, so the data lives as long as either callback does.
    auto data = std::make_shared<VisitTrendData>();
    tav::WorkbookWriter writer;
    writer.dataStep = [data, &kind](const tav::JobRequestRecord &request) {
        *data = buildWithWaitWindow(request, kind);
    };
    writer.entry = [data, &kind](const tav::JobRequestRecord &request) {
        // The error has already been shown by the data step, so the request is ended without
        // making books.
        if (data->failed) {
            tav::WriterEnd(request);
            return;
        }
        SP_WriteVisitTrendBooks(request, kind, data->campaigns);
    };
    tav::WriterMain(kind.program, writer);
}

} // namespace workbooks
