// TAVSETUP [--demo] <installation folder> [<program folder>]
// Lays out a new installation with its master database and print formats; the program folder
// defaults to the folder of this program, where the suite's programs lie. The
// master login code of the installation is made here and printed once: it is
// the way in for the shop's maintenance staff before any login ID exists. With
// --demo a login ID with the maintenance level is added, its password printed
// once as well.
#include "analysis/workbooks/analysisbooks.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/files.h"
#include "common/frame.h"
#include "common/installer.h"
#include "common/login.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/textfile.h"
#include "data/tables.h"
#include "excel/templatebooks.h"
#include "printing/printformat.h"
#include "workbooks/campaign/campaigntemplates.h"
#include "workbooks/templates.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <cstdio>

namespace {

QString randomText(int length, const QString &alphabet)
{
    QString out;
    for (int i = 0; i < length; ++i)
        out += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return out;
}

const QString DemoLoginId = QStringLiteral("DEMO");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    keepNewFilesPrivate(); // the installation is for its owner and group only
    excel::addTemplateDefinitions(analysisbooks::analysisTemplateDefinitions());
    excel::addTemplateDefinitions(workbooks::campaignTemplateDefinitions());
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    if (args.isEmpty() || args.size() > 2 || args.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "使い方: TAVSETUP [--demo] <インストールフォルダ> [<プログラムフォルダ>]\n");
        return 2;
    }
    workbooks::addWorkbookTemplates();
    const QString programFolder = args.size() == 2 ? args.at(1) : QCoreApplication::applicationDirPath();
    const QString masterCode = randomText(6, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    const QString demoPassword = demo ? randomText(8, QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789")) : QString();
    // The login files and print formats are part of the installation: written
    // before its location file, with the context pointed at the new folders.
    auto finish = [&](const installer::Layout &l, QString *error) {
        tav::resetContext();
        tav::setProgramFolder(l.programFolder);
        tav::ctx().programFolder = l.programFolder;
        tav::ctx().ownCode = QStringLiteral("MN");
        tav::ctx().programCode = QStringLiteral("TAVSETUP");
        tav::ctx().settings.workFolder = l.workFolder;
        tav::ctx().settings.dataFolder = l.dataFolder;
        tav::ctx().paths = tav::derivePaths(tav::ctx().settings, l.settingsFolder);
        // Each file that could not be written says why (a full disk above all).
        const QString formats = tav::ctx().paths.printFormatFile;
        if (!printing::SP_WriteDefaultPrintFormatFile(formats)) {
            *error = installer::withReason(QStringLiteral("印刷書式ファイルを作成できません: ") + formats, formats,
                                           textfile::lastWriteError());
            return false;
        }
        if (!login::saveMasterLoginCode(masterCode)) {
            *error = installer::withReason(QStringLiteral("マスタログインコードを保存できません: ") + login::keyFilePath(),
                                           login::keyFilePath(), textfile::lastWriteError());
            return false;
        }
        if (demo) {
            LoginUserEntry e;
            e.level = QStringLiteral("2");
            e.id = DemoLoginId;
            e.password = demoPassword;
            e.memo = QStringLiteral("デモ用");
            if (SP_WriteUserFile({e}) != QLatin1String("OK")) {
                *error = installer::withReason(QStringLiteral("ログインIDファイルを作成できません: ") + login::userFilePath(),
                                               login::userFilePath(), textfile::lastWriteError());
                return false;
            }
        }
        return true;
    };
    const installer::Result r = installer::createInstallation(
        args.at(0), programFolder,
        [](const QString &path, QString *error) { return tables::createMasterDatabase(path, error); },
        excel::writeTemplateBooks, finish);
    if (!r.ok) {
        // The message's line breaks as a console shows them.
        std::fprintf(stderr, "%s\n", qPrintable(msgbox::asLines(r.message)));
        return 1;
    }

    std::printf("インストールしました\n設定フォルダ: %s\n作業フォルダ: %s\nデータフォルダ: %s\n場所ファイル: %s\n",
                qPrintable(r.layout.settingsFolder), qPrintable(r.layout.workFolder),
                qPrintable(r.layout.dataFolder), qPrintable(r.layout.locationFile));
    std::printf("マスタログインコード: %s\n", qPrintable(masterCode));
    if (demo)
        std::printf("デモ用ログインID: %s\nデモ用パスワード: %s\n", qPrintable(DemoLoginId), qPrintable(demoPassword));
    std::printf("(この表示は一度だけです。控えておいてください)\n");
    return 0;
}
