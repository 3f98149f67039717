// TAVZA10: the e-mail address collector in the notification area.
#include "collection/collectorform.h"
#include "common/frame.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // At log-on the desktop starts the collector, not a menu: no launch token then.
    const bool logon = !args.isEmpty() && args.first() == QLatin1String("FROMST");
    const int rc = tav::runProgram(QStringLiteral("TAVZA10"), logon ? tav::ProgramKind::Menu : tav::ProgramKind::Working,
                                   [&] { collect::SP_CollectorMain(args); }, false);
    return collect::SP_CollectorWaitsHidden() ? app.exec() : rc;
}
