// Two small programs of the tests (TAVT001, TAVT002) that switch to each other
// on an installation as working programs of the suite do. They write what they
// do to $TAV_TEST_LOG and the messages they would show to $TAV_TEST_MESSAGES.
#include "common/frame.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/switching.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QApplication>
#include <QFileInfo>

namespace {

const QString Code = QStringLiteral(TAV_TEST_CODE);

void log(const QString &line)
{
    const QString path = qEnvironmentVariable("TAV_TEST_LOG");
    if (!path.isEmpty())
        textfile::appendLine(path, line);
}

int earlierStarts()
{
    const QStringList lines = textfile::readLines(qEnvironmentVariable("TAV_TEST_LOG")).value_or(QStringList());
    int n = 0;
    for (const QString &l : lines)
        n += l.startsWith(Code + QStringLiteral(" start")) ? 1 : 0;
    return n;
}

QString tokenState()
{
    return SP_FileExists(tav::launchTokenPath());
}

void first()
{
    const int run = earlierStarts() + 1;
    log(Code + QStringLiteral(" start ") + QString::number(run) + QStringLiteral(" token=") + tokenState());
    const QString mode = qEnvironmentVariable("TAV_TEST_MODE");
    if (run >= 2) {
        log(Code + QStringLiteral(" exit"));
        tav::SP_ExitProgram();
    }
    if (mode == QLatin1String("report")) {
        tav::JobRequestRecord req = tav::SP_ClearJobRequest(tav::JobRequestRecord(tav::JobLayout::Report));
        req = tav::fillRequestHeader(req, Code, QStringLiteral("LPT"));
        req.setField(5, QStringLiteral("20240101"));
        req.setField(6, QStringLiteral("顧客一覧"));
        req.setField(23, QStringLiteral("最後"));
        tav::SP_HandOverJob(req, QStringLiteral("TAVT002"));
    }
    tav::SP_RegisterCaller(Code, QStringLiteral("TAVT002"));
    tav::SP_StartProgram(QStringLiteral("TAVT002"));
}

void second()
{
    log(Code + QStringLiteral(" start token=") + tokenState());
    if (qEnvironmentVariable("TAV_TEST_MODE") == QLatin1String("report")) {
        tav::ReportProgram rp;
        rp.produce = [](const tav::JobRequestRecord &req) {
            log(Code + QStringLiteral(" report ") + req.fields().join(QLatin1Char('|')));
        };
        tav::SP_ReportProgramMain(rp);
    }
    log(Code + QStringLiteral(" exit"));
    tav::SP_ExitProgram();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString messages = qEnvironmentVariable("TAV_TEST_MESSAGES");
    if (!messages.isEmpty())
        msgbox::setHandler([messages](const msgbox::Shown &s) {
            QString text = s.text;
            text.replace(QLatin1Char('\r'), QStringLiteral("<CR>"));
            textfile::appendLine(messages, Code + QStringLiteral(": ") + text);
            return msgbox::Answer::Ok;
        });
    if (qEnvironmentVariable("TAV_TEST_MODE") == QLatin1String("exit")) {
        // Standing in for a working program of a menu: its code is its file
        // name; it notes its start and goes back to its caller.
        const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        return tav::runProgram(own, tav::ProgramKind::Working, [own] {
            log(own + QStringLiteral(" start token=") + tokenState());
            tav::SP_ExitProgram();
        }, false);
    }
    return tav::runProgram(Code, tav::ProgramKind::Working, Code == QLatin1String("TAVT001") ? first : second,
                           false);
}
