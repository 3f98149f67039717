#include "common/switching.h"
#include "common/codec.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/files.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tav {
namespace {

const QString DUZ = QStringLiteral("DUZ");

void processEvents(int times)
{
    if (!QCoreApplication::instance())
        return;
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

bool tokenPresent()
{
    return SP_FileExists(launchTokenPath()) == QLatin1String("ARI");
}

} // namespace

bool isMenuProgram(const QString &programCode)
{
    static const QStringList menus = {QStringLiteral("TAVM000"), QStringLiteral("TAVM010"),
                                      QStringLiteral("TAVM910"), QStringLiteral("TAVFM20"),
                                      QStringLiteral("TAVYM10"), QStringLiteral("TAVZM10")};
    return menus.contains(SP_TrimAll(programCode));
}

QString normalisedCode(const QString &code)
{
    return codec::padRightBytes(code, modorirec::CodeWidth);
}

QString launchTokenPath()
{
    return ctx().settings.workFolder + QLatin1String(LaunchTokenFileName);
}

QString returnTablePath()
{
    return ctx().settings.workFolder + QLatin1String(ReturnTableFileName);
}

void SP_WriteLaunchToken(const QString &ownCode)
{
    if (ctx().settings.workFolder.isEmpty() || !textfile::writeLines(launchTokenPath(), {ownCode}))
        throw EndProgram(QStringLiteral("実行に必要なフォルダ(") + ctx().settings.workFolder +
                         QStringLiteral(") が見つかりません") + QLatin1Char('\r') + QStringLiteral("処理続行不可能"));
}

void SP_DeleteLaunchToken()
{
    if (!ctx().settings.workFolder.isEmpty())
        QFile::remove(launchTokenPath());
}

QString launchTokenRefusal(const QString &ownCode, qint16 menuCheck, bool present)
{
    if (ownCode == QLatin1String("MN") || menuCheck == 2 || present)
        return QString();
    return QStringLiteral("メニューからしか起動できません");
}

void SP_CheckLaunchToken()
{
    const ProgramContext &c = ctx();
    const QString refusal = launchTokenRefusal(c.ownCode, c.settings.menuCheck, tokenPresent());
    if (!refusal.isEmpty())
        throw EndProgram(refusal, false);
}

bool registerCallerIn(recfile::Record &table, const QString &caller, const QString &callee)
{
    using namespace modorirec;
    const QString er = normalisedCode(caller);
    const QString ee = normalisedCode(callee);
    int slot = 0;
    for (int i = 1; i <= Slots && !slot; ++i)
        if (table.text(calleeOffset(i), CodeWidth) == ee)
            slot = i;
    for (int i = 1; i <= Slots && !slot; ++i)
        if (table.text(statusOffset(i), 3) != DUZ)
            slot = i;
    if (!slot)
        return false;
    table.setText(statusOffset(slot), 3, DUZ);
    table.setText(callerOffset(slot), CodeWidth, er);
    table.setText(calleeOffset(slot), CodeWidth, ee);
    return true;
}

QString lookupCallerIn(const recfile::Record &table, const QString &ownCode)
{
    using namespace modorirec;
    const QString ee = normalisedCode(ownCode);
    for (int i = 1; i <= Slots; ++i)
        if (table.text(calleeOffset(i), CodeWidth) == ee)
            return SP_TrimAll(table.text(callerOffset(i), CodeWidth));
    return QString();
}

void SP_RegisterCaller(const QString &caller, const QString &callee)
{
    bool full = false;
    const QString path = returnTablePath();
    // Several programs (menus, the resident collector, the sending chain) write
    // this file: the change runs under its lock.
    bool ok = !ctx().settings.workFolder.isEmpty() &&
              recfile::updateRecord(path, modorirec::Length, 1, [&](recfile::Record &r) {
                  full = !registerCallerIn(r, caller, callee);
              });
    if (!ok)
        throw EndProgram(EndProgram::missingFileMessage(path));
    if (full)
        throw EndProgram(path + QStringLiteral(" に空きがありません") + QLatin1Char('\r') +
                         QStringLiteral("処理続行不可能"));
}

QString SP_LookupCaller(const QString &ownCode)
{
    if (ctx().settings.workFolder.isEmpty())
        return QString();
    std::optional<recfile::Record> r = recfile::readRecord(returnTablePath(), modorirec::Length, 1, false);
    return r ? lookupCallerIn(*r, ownCode) : QString();
}

bool SP_ClearReturnTable()
{
    if (ctx().settings.workFolder.isEmpty())
        return false;
    return recfile::updateRecord(returnTablePath(), modorirec::Length, 1, [](recfile::Record &r) {
        r.setRaw(0, QByteArray(modorirec::Length, ' '));
    });
}

QString programExecutable(const QString &programCode)
{
    const QString code = SP_TrimAll(programCode);
    // A code names a file of the program folder, nothing else: codes come from
    // files (return table, job request) and must not lead anywhere else.
    if (code.isEmpty() || code == QLatin1String(".") || code == QLatin1String("..") ||
        code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\')) || code.contains(QChar(0)))
        return QString();
    // Program codes are written in either case ("TAVD010p"); the program
    // folder holds each executable under its upper-case code.
    const QString exact = ctx().programFolder + code;
    if (!QFileInfo::exists(exact)) {
        const QString upper = ctx().programFolder + code.toUpper();
        if (QFileInfo::exists(upper))
            return upper;
    }
    return exact;
}

QString missingProgramMessage(const QString &programCode)
{
    return QStringLiteral("ｴﾗｰ53:") + programCode + QStringLiteral("がありません");
}

StartResult startProgramProcess(const QString &programCode, QString *whyNot)
{
    if (whyNot)
        whyNot->clear();
    const QString code = SP_TrimAll(programCode);
    if (code.isEmpty())
        return StartResult::Failed;
    const QString exe = programExecutable(code);
    const QFileInfo fi(exe);
    if (exe.isEmpty() || !fi.isFile() || !fi.isExecutable())
        return StartResult::Missing;

    // A working program that hands over to another working program (and the
    // exit routine returning to a working caller, after it deleted the token)
    // would otherwise start a program that refuses to run.
    bool wroteToken = false;
    const ProgramContext &c = ctx();
    if (c.ownCode != QLatin1String("MN") && !isMenuProgram(code) && !c.settings.workFolder.isEmpty() &&
        !tokenPresent()) {
        wroteToken = textfile::writeLines(launchTokenPath(), {c.programCode});
    }
    // The started program is the user's as this one is: it gets the umask
    // the user started this program with and takes it for the user's in turn.
    int error = 0;
    if (!startForUser({exe, {}, c.programFolder}, nullptr, &error)) {
        if (wroteToken)
            SP_DeleteLaunchToken();
        if (whyNot)
            *whyNot = programNotStartedMessage(code, exe, error);
        return StartResult::Failed;
    }
    return StartResult::Started;
}

namespace {

// Starts the program; a program that is there but could not be run is told
// with why, and the start returns as any failed one does.
StartResult startTelling(const QString &programCode)
{
    processEvents(1);
    QString whyNot;
    const StartResult r = startProgramProcess(programCode, &whyNot);
    if (r == StartResult::Started)
        processEvents(4);
    else if (!whyNot.isEmpty())
        msgbox::show(whyNot, msgbox::Icon::Critical);
    return r;
}

} // namespace

QString programNotStartedMessage(const QString &programCode, const QString &executable, int error)
{
    return programCode + QStringLiteral("を起動できません(") + startErrorReason(error) + QStringLiteral(")") +
           QLatin1Char('\r') + executable;
}

void SP_StartProgram(const QString &programCode)
{
    switch (startTelling(programCode)) {
    case StartResult::Started:
        throw EndProgram(QString(), false);
    case StartResult::Missing:
        throw EndProgram(missingProgramMessage(SP_TrimAll(programCode)));
    case StartResult::Failed:
        return;
    }
}

void SP_StartProgramNoEnd(const QString &programCode)
{
    if (startTelling(programCode) == StartResult::Missing)
        throw EndProgram(missingProgramMessage(SP_TrimAll(programCode)));
}

StartResult SP_TryStartProgram(const QString &programCode)
{
    const StartResult r = startTelling(programCode);
    if (r == StartResult::Missing)
        msgbox::show(missingProgramMessage(SP_TrimAll(programCode)), msgbox::Icon::Critical);
    return r;
}

bool SP_RunAndWait(const QString &commandLine, int timeoutMs, bool waitForIdle, bool hidden)
{
    (void)hidden; // the commands run here open their own windows or none
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return false;
    QString program = args.takeFirst();
    if (!program.contains(QLatin1Char('/'))) {
        const QString local = ctx().programFolder.isEmpty() ? QString() : ctx().programFolder + program;
        if (!local.isEmpty() && QFileInfo(local).isFile() && QFileInfo(local).isExecutable())
            program = local;
        else
            program = QStandardPaths::findExecutable(program);
        if (program.isEmpty())
            return false;
    }
    // Owned by the application, so that a command still running after a
    // time-out goes on and is not killed with the wait.
    auto *p = new QProcess(QCoreApplication::instance());
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    p->setProgram(program);
    p->setArguments(args);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setProcessEnvironment(usersEnvironment());
    const mode_t userUmask = startingUmask();
    p->setChildProcessModifier([userUmask] { setUpChildForUser(userUmask); });
    p->start();
    const int limit = timeoutMs <= 0 ? -1 : timeoutMs;
    if (!p->waitForStarted(limit)) {
        p->deleteLater();
        return false;
    }
    if (waitForIdle)
        return true;
    if (!p->waitForFinished(limit))
        return false;
    return true;
}

} // namespace tav
