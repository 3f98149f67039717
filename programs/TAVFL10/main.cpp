// TAVFL10: e-mail campaigns from a sheet of an analysis workbook.
#include "analysis/targets/targetsforms.h"
#include "common/frame.h"
#include "email/mailbody.h"

#include <QApplication>

// Starts the analysis targets program for mail campaigns and gives it two body hooks: writing
// passes "OK" through and turns any other result into a message from mailBodyWriteMessage, while
// reading hands on just the lines that SP_ReadMailBody returns.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return tav::runProgram(QStringLiteral("TAVFL10"), tav::ProgramKind::Working, [] {
        targets::TargetProgramHooks hooks;
        hooks.writeBody = [](const QString &path, const QStringList &lines) {
            const QString written = email::SP_WriteMailBody(path, lines);
            return written == QLatin1String("OK") ? written : email::mailBodyWriteMessage(written, path);
        };
        hooks.readBody = [](const QString &path) { return email::SP_ReadMailBody(path).lines; };
        targets::SP_TargetsFromAnalysisMain(CampaignKind::Mail, hooks);
    });
}
