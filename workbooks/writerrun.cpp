/*
 * Takes one writer from the spreadsheet check to the finished book, calling back for its data and
 * its sheets. The data step runs before the application is created, so a refusal there leaves
 * nothing to close. From then on the local function end closes the window, the books and the
 * application and reports the writer's end.
 */
#include "workbooks/writerrun.h"

#include "common/database.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/trim.h"
#include "excel/presence.h"
#include "excel/progress.h"
#include "selection/memberlist.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace workbooks {

QString dataStepFailure(const std::function<void()> &step)
{
    try {
        step();
    } catch (const DbError &e) {
        return e.message();
    } catch (const selection::MemberListError &e) {
        return e.message();
    }
    return QString();
}

bool runCancelled()
{
    return excel::RunCancelFlag() == QLatin1String("CAN");
}

QString runSingleBookWriter(const tav::JobRequestRecord &request, const WriterRun &run)
{
    // The data step is skipped when the check fails, and a writer without one simply goes on.
    const qint16 check = excel::SP_CheckExcelBeforeRun();
    if (check == excel::Aborted || check == excel::NotAvailable || (run.dataStep && !run.dataStep())) {
        tav::WriterEnd(request);
        return QString();
    }

    excel::Frm_excelRun *progress = excel::SP_ProgressWindow();
    excel::SP_ShowProgressWindow();
    progress->lblKen1->clear();
    progress->lblKen2->clear();
    progress->proBAR->setValue(0);
    progress->proBAR->setVisible(false);
    progress->lblKey1->setText(QStringLiteral("準備中"));
    progress->lblKey2->clear();
    QCoreApplication::processEvents();

    // Declared before w because w holds a plain pointer to it: the application must still exist
    // when closeWriterSession quits it.
    std::unique_ptr<excel::Application> app;
    WriterState w;
    // Every return below goes through this once. It also works before any book is open, as the
    // closing skips what is null.
    auto end = [&](const QString &message) {
        excel::SP_UnloadProgressWindow();
        if (!message.isEmpty())
            msgbox::show(message);
        closeWriterSession(w);
        QCoreApplication::processEvents();
        tav::WriterEnd(request);
    };
    try {
        app = excel::createApplication();
        app->setDisplayAlerts(false);
        app->setVisible(false);
    } catch (const excel::Error &e) {
        end(e.text());
        return QString();
    }
    const QString templatePath = writerTemplatePath(run.program);
    if (!openWriterBooks(w, *app, templatePath)) {
        end(templateMissingMessage(templatePath));
        return QString();
    }
    excel::SP_ShowProgressWindow();
    progress->lblKey1->setText(run.progressCaption);
    QCoreApplication::processEvents();

    QString saved;
    // Only excel::Error is caught here, so a build function has to handle its own database errors,
    // for example through dataStepFailure.
    try {
        if (run.build(w) == BuildEnd::Discard) {
            end(QString());
            return QString();
        }
        deleteDefaultSheets(w);
        saved = saveOutputBook(w, SP_TrimAll(request.field(35)));
    } catch (const excel::Error &e) {
        // saved is still empty here, so the normal ending below runs, no book is shown and "" is
        // returned.
        msgbox::show(QStringLiteral("ブックを作成できませんでした。\r") + e.text(), msgbox::Icon::Critical);
    }
    end(QString());
    // Shown only after end has closed the book and quit the application that wrote it.
    if (!saved.isEmpty())
        SP_ShowBookInSpreadsheet(saved);
    return saved;
}

} // namespace workbooks
