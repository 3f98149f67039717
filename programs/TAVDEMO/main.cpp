// TAVDEMO [<program folder>]
// Fills the demo installation that TAVSETUP --demo made with the sample shop of
// demodata.h. The installation is the one the program folder's location file
// names (the folder of this program when none is given). scripts/run runs it
// once, right after making the demo installation.
#include "common/context.h"
#include "common/endprogram.h"
#include "common/files.h"
#include "common/frame.h"
#include "common/settings.h"
#include "demodata.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    keepNewFilesPrivate(); // the installation is for its owner and group only
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (!args.isEmpty() && args.first().startsWith(QLatin1Char('-')))) {
        std::fprintf(stderr, "使い方: TAVDEMO [<プログラムフォルダ>]\n");
        return 2;
    }
    QString programFolder = args.isEmpty() ? QCoreApplication::applicationDirPath() : args.first();
    if (!programFolder.endsWith(QLatin1Char('/')))
        programFolder += QLatin1Char('/');
    tav::resetContext();
    tav::setProgramFolder(programFolder);
    tav::ctx().programFolder = programFolder;
    tav::ctx().ownCode = QStringLiteral("MN");
    tav::ctx().programCode = QStringLiteral("TAVDEMO");
    try {
        tav::SP_LoadSystemSettings();
    } catch (const EndProgram &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    const QString failed = fillDemoShop(300);
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "デモデータを作成できません: %s\n", qPrintable(failed));
        return 1;
    }
    std::printf("デモ用の店のデータを作成しました: お客様 300 人\n");
    return 0;
}
