// TAVZS10: the settings of the e-mail address collection.
#include "collection/settingsform.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    return tav::runProgram(QStringLiteral("TAVZS10"), tav::ProgramKind::Working,
                           [&] { collect::SP_MailPackSettingsMain(args); }, false);
}
