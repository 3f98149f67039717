// TAVSETUP <installation folder> [<program folder>]
// Lays out a new installation; the program folder defaults to the folder of
// this program, where the suite's programs lie.
#include "common/installer.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "使い方: TAVSETUP <インストールフォルダ> [<プログラムフォルダ>]\n");
        return 2;
    }
    const QString programFolder = args.size() == 3 ? args.at(2) : QCoreApplication::applicationDirPath();
    const installer::Result r = installer::createInstallation(args.at(1), programFolder);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.message));
        return 1;
    }
    std::printf("インストールしました\n設定フォルダ: %s\n作業フォルダ: %s\nデータフォルダ: %s\n場所ファイル: %s\n",
                qPrintable(r.layout.settingsFolder), qPrintable(r.layout.workFolder),
                qPrintable(r.layout.dataFolder), qPrintable(r.layout.locationFile));
    return 0;
}
