/*
 * Finds the settings folder through a small location file, loads the system record into the
 * program context and derives the suite's paths from it. SP_LoadSystemSettings has to run before
 * the login and terminal routines, which take their paths from the context; the mail and password
 * routines locate the folder themselves. Records are changed through updateRecord, so fields that
 * are not set keep their bytes. Some routines throw EndProgram when they cannot go on, while
 * others return false or default values.
 */
#include "common/settings.h"
#include "common/codec.h"
#include "common/endprogram.h"
#include "common/folderswap.h"
#include "common/msgbox.h"
#include "common/secrets.h"
#include "common/switching.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tav {
namespace {

QString withSlash(const QString &folder)
{
    // An empty folder stays empty; a slash alone would turn "not set" into the root of the file
    // system.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString settingsFilePath(const QString &settingsFolder)
{
    return settingsFolder + QLatin1String(SystemSettingsFileName);
}

QString noSettingsFileMessage(const QString &settingsFolder)
{
    return QStringLiteral("下記システム緒言ファイルがありません") + QLatin1Char('\r') + settingsFilePath(settingsFolder);
}

// The settings folder for routines that cannot go on without it.
QString requireSettingsFolder()
{
    const QString programFolder = ctx().programFolder;
    SettingsLocation loc = locateSettingsFolder(programFolder);
    // Unlike SP_FindSettingsFolder, every failure ends the program here, and no message box is
    // shown first.
    if (loc.status != SettingsLocation::Found)
        throw EndProgram(loc.message);
    return loc.settingsFolder;
}

QString trimmedText(const recfile::Record &rec, int offset, int width)
{
    return SP_TrimAll(rec.text(offset, width));
}

QString formatNumber(int value, int digits)
{
    // digits is a minimum and the sign comes on top: with 3 digits, 5 gives "005", -5 gives "-005"
    // and 1234 stays "1234".
    QString s = QString::number(qAbs(value)).rightJustified(digits, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + s : s;
}

} // namespace

QString driveC()
{
    // TAV_DRIVE, when set, takes the place of the home folder as the root that stored drive
    // letters stand for.
    QString root = qEnvironmentVariable("TAV_DRIVE");
    if (root.isEmpty())
        root = QDir::homePath();
    return withSlash(QDir::fromNativeSeparators(root));
}

QString localPathText(const QString &stored, bool asFolder)
{
    QString p = stored;
    // Done before the match, so the pattern has to know only forward slashes. "D:\TAV\WORK"
    // becomes "D:/TAV/WORK" and then driveC() followed by "TAV/WORK"; every drive letter leads to
    // the same root. A path without a drive letter gets only its slashes changed.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/?"));
    QRegularExpressionMatch m = drive.match(p);
    if (m.hasMatch())
        p = driveC() + p.mid(m.capturedLength());
    return asFolder ? withSlash(p) : p;
}

SettingsLocation locateSettingsFolder(const QString &programFolder)
{
    SettingsLocation loc;
    const QString ini = programFolder + QString::fromUtf8(LocationFileIni);
    const QString qxs = programFolder + QString::fromUtf8(LocationFileQxs);
    // The first file that exists is taken, even if its content proves unusable. The last choice is
    // not tested here, so that locationPath is set in every case and the message can name it.
    if (QFileInfo(ini).isFile())
        loc.locationPath = ini;
    else if (QFileInfo(qxs).isFile())
        loc.locationPath = qxs;
    else
        loc.locationPath = driveC() + QStringLiteral("TAV/INI/") + QString::fromUtf8(LocationFileQxs);

    std::optional<QStringList> lines = textfile::readLines(loc.locationPath, 3);
    // A location file with fewer than three lines is treated like a missing one. The settings
    // folder is on the third line, and the first two are not used here.
    if (!lines || lines->size() < 3) {
        loc.status = SettingsLocation::NoLocationFile;
        loc.message = EndProgram::missingFileMessage(loc.locationPath);
        return loc;
    }
    const QString folder = localPathText(SP_TrimAll(lines->at(2)), true);
    // The folder counts as found only when the system settings file is in it.
    if (folder.isEmpty() || SP_FileExists(settingsFilePath(folder)) != QLatin1String("ARI")) {
        loc.status = SettingsLocation::NoSettingsFile;
        loc.message = noSettingsFileMessage(folder);
        return loc;
    }
    loc.status = SettingsLocation::Found;
    loc.settingsFolder = folder;
    return loc;
}

SystemSettings decodeSystemSettings(const recfile::Record &rec, const QString &settingsFolder)
{
    using namespace sysrec;
    SystemSettings s;
    s.debugSwitch = rec.int16(DebugSwitch);
    s.menuCheck = rec.int16(MenuCheck);
    s.outputPort = trimmedText(rec, OutputPort, OutputPortW);
    s.outputTarget = trimmedText(rec, OutputTarget, OutputTargetW);
    // A blank field sends clearValue to the overflow file, which is why decoding needs the
    // settings folder.
    s.maintenancePassword = SP_TrimAll(secrets::clearValue(QLatin1String(MaintPasswordName),
                                                           rec.text(MaintPassword, MaintPasswordW), settingsFolder));
    // Folders leave here in local form with a closing slash, unless empty. derivePaths depends on
    // that, as it appends names directly.
    s.workFolder = localPathText(trimmedText(rec, WorkFolder, WorkFolderW), true);
    s.dataFolder = localPathText(trimmedText(rec, DataFolder, DataFolderW), true);
    s.closingCommand = trimmedText(rec, ClosingCommand, ClosingCommandW);
    s.screenHalf = trimmedText(rec, ScreenHalf, ScreenHalfW);
    s.collectionDebug = trimmedText(rec, CollectionDebug, CollectionDebugW);
    s.graphMode = trimmedText(rec, GraphMode, GraphModeW);
    return s;
}

DerivedPaths derivePaths(const SystemSettings &s, const QString &settingsFolder)
{
    DerivedPaths p;
    // Plain joining, with no look at the disk: the data folder "/srv/tav/" gives
    // "/srv/tav/DATA/TAV_MST.MDB". An empty folder would give relative paths, which
    // SP_LoadSystemSettings rules out beforehand.
    const QString &d = s.dataFolder;
    const QString &w = s.workFolder;
    p.settingsFolder = settingsFolder;
    p.dataSubfolder = d + QStringLiteral("DATA/");
    p.masterDatabase = d + QStringLiteral("DATA/TAV_MST.MDB");
    p.postcardPicture = d + QStringLiteral("DATA/") + QStringLiteral("TAV_HAGAKI.GIF");
    p.sendSchedule = d + QStringLiteral("DATA/MJIKANSOU.SYS");
    p.dmConditionFolder = d + QStringLiteral("DMFR/");
    p.dmTargetFolder = d + QStringLiteral("DMDT/");
    p.mailConditionFolder = d + QStringLiteral("ELFR/");
    p.mailTargetFolder = d + QStringLiteral("ELDT/");
    p.mailBodyFolder = d + QStringLiteral("ELHB/");
    p.templateFolder = d + QStringLiteral("TMPL/");
    p.sendLogFolder = d + QStringLiteral("ELOG/");
    p.collectorLogFolder = d + QStringLiteral("GLOG/");
    p.printFormatFile = d + QStringLiteral("INI/FPRINTSYO.SYS");
    p.terminalSettingsFile = d + QStringLiteral("INI/KIKISYU.SYS");
    p.postalCodeFolder = w + QStringLiteral("ZIP/");
    p.workDatabase = w + QStringLiteral("TAV_TRN.MDB");
    p.loginRecordFile = w + QLatin1String(LoginRecordFileName);
    // Only a folder name, unlike the other members, which are full paths.
    p.backupFolderName = QStringLiteral("TAV_BACKUP/");
    return p;
}

QString SP_FindSettingsFolder()
{
    SettingsLocation loc = locateSettingsFolder(ctx().programFolder);
    // A location without a settings file shows a message and returns an empty text, which callers
    // must handle. A missing location file leaves the switch and ends the program.
    switch (loc.status) {
    case SettingsLocation::Found:
        return loc.settingsFolder;
    case SettingsLocation::NoSettingsFile:
        msgbox::show(loc.message, msgbox::Icon::Critical);
        return QString();
    case SettingsLocation::NoLocationFile:
        break;
    }
    throw EndProgram(loc.message);
}

namespace {

QString badSettingsMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("システム緒言ファイルの内容が正しくありません") + QLatin1Char('\r') + path +
           QLatin1Char('\r') + reason + QLatin1Char('\r') + QStringLiteral("処理続行不可能");
}

} // namespace

void SP_LoadSystemSettings()
{
    const QString folder = requireSettingsFolder();
    const QString path = settingsFilePath(folder);
    // Not created when missing: an empty file would read as a record of NULs and hide the error.
    std::optional<recfile::Record> rec = recfile::readRecord(path, sysrec::Length, 1, false);
    if (!rec)
        throw EndProgram(EndProgram::missingFileMessage(path));
    // A damaged record would send every file of the run somewhere unexpected.
    const qint64 size = QFileInfo(path).size();
    // readRecord fills a short file up with NULs, so the record itself does not show the damage.
    // The file must hold one or more whole records; an empty one fails the first test.
    if (size < sysrec::Length || size % sysrec::Length != 0)
        throw EndProgram(badSettingsMessage(path, QStringLiteral("長さが正しくありません(%1バイト)").arg(size)));
    SystemSettings settings = decodeSystemSettings(*rec, folder);
    const std::pair<const char *, QString> folders[] = {{"作業フォルダ", settings.workFolder},
                                                        {"データフォルダ", settings.dataFolder}};
    for (const auto &[name, value] : folders) {
        // A relative folder would depend on the directory the program was started from. Recovery
        // below works on the data folder, so this test has to come first.
        if (value.isEmpty() || QFileInfo(value).isRelative())
            throw EndProgram(badSettingsMessage(path, QString::fromUtf8(name) + QStringLiteral("が指定されていません")));
    }
    // A restore that was stopped part-way is finished or undone before any
    // program looks at the data.
    const folderswap::Recovery recovery = folderswap::recover(settings.dataFolder);
    if (recovery.status == QLatin1String("NG"))
        throw EndProgram(QStringLiteral("データの復元が途中で止まり、元に戻せませんでした") + QLatin1Char('\r') +
                         recovery.message + QLatin1Char('\r') + QStringLiteral("処理続行不可能"));
    ProgramContext &c = ctx();
    // The context changes only after all the checks above have passed, so an exception up to here
    // leaves the earlier settings and paths in place. The launch token is checked last, with the
    // context filled.
    c.settings = settings;
    c.paths = derivePaths(c.settings, folder);
    SP_CheckLaunchToken();
}

void SP_SaveGraphMode(const QString &mode)
{
    const QString path = settingsFilePath(requireSettingsFolder());
    // updateRecord creates a missing file, which would leave a system record holding nothing but
    // the graph mode, so existence is tested first.
    if (!recfile::readRecord(path, sysrec::Length, 1, false))
        throw EndProgram(EndProgram::missingFileMessage(path));
    bool ok = recfile::updateRecord(path, sysrec::Length, 1, [&](recfile::Record &r) {
        r.setText(sysrec::GraphMode, sysrec::GraphModeW, mode);
    });
    if (!ok)
        throw EndProgram(EndProgram::missingFileMessage(path));
}

bool saveMaintenancePassword(const QString &clear)
{
    const QString folder = requireSettingsFolder();
    bool ok = true;
    const QString field =
        secrets::fieldValue(QLatin1String(MaintPasswordName), clear, sysrec::MaintPasswordW, folder, &ok);
    // With an unreadable key nothing has been written: fieldValue fails before it touches the
    // overflow file, and the record keeps the old password.
    if (!ok)
        return false;
    return recfile::updateRecord(settingsFilePath(folder), sysrec::Length, 1, [&](recfile::Record &r) {
        r.setText(sysrec::MaintPassword, sysrec::MaintPasswordW, field);
    });
}

LoginRecord SP_LoadLoginRecord()
{
    const QString path = ctx().paths.loginRecordFile;
    // The path is empty until the system settings are loaded; that ends the program, as does a
    // file that cannot be opened. A missing file is created instead.
    std::optional<recfile::Record> rec =
        path.isEmpty() ? std::nullopt : recfile::readRecord(path, loginrec::Length, 1, true);
    if (!rec)
        throw EndProgram(EndProgram::missingFileMessage(path));
    LoginRecord l;
    l.loginId = trimmedText(*rec, loginrec::LoginId, loginrec::LoginIdW);
    l.level = trimmedText(*rec, loginrec::Level, loginrec::LevelW);
    // Kept in the context as well as returned, because SP_SaveLoginRecord writes what the context
    // holds.
    ctx().login = l;
    return l;
}

void SP_SaveLoginRecord()
{
    const QString path = ctx().paths.loginRecordFile;
    const LoginRecord l = ctx().login;
    // An empty path skips the update and ends the program like a failed write.
    bool ok = !path.isEmpty() && recfile::updateRecord(path, loginrec::Length, 1, [&](recfile::Record &r) {
        r.setText(loginrec::LoginId, loginrec::LoginIdW, l.loginId);
        r.setText(loginrec::Level, loginrec::LevelW, l.level);
    });
    if (!ok)
        throw EndProgram(EndProgram::missingFileMessage(path));
}

int numericValue(const QString &text)
{
    // Reads an optional sign and the digits after it, and ignores the rest: "12ab" gives 12, "-7"
    // gives -7, and an empty text or "ab" gives 0.
    const QString t = SP_TrimAll(text);
    int i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        neg = t[i++] == QLatin1Char('-');
    qint64 v = 0;
    // Stops once the value has reached 100000, so long digit strings cannot overflow: "1234567"
    // stops at 123456, which the range test then turns into 0.
    while (i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9') && v < 100000)
        v = v * 10 + (t[i++].unicode() - '0');
    if (neg)
        v = -v;
    // 16-bit integers in memory: a value beyond their range counts 0.
    return (v < -32768 || v > 32767) ? 0 : int(v);
}

MailPackSettings SP_LoadMailPackSettings()
{
    using namespace mailrec;
    const QString folder = requireSettingsFolder();
    const QString path = folder + QLatin1String(MailPackFileName);
    MailPackSettings m;
    m.companionPath = path + QStringLiteral("Save");
    // A missing file is created and read as NULs, and one that cannot be opened is replaced by a
    // record of blanks. Loading therefore goes on, and the caller is not told.
    recfile::Record rec = recfile::readRecord(path, Length, 1, true).value_or(recfile::Record(Length, ' '));
    auto t = [&](Field f) { return trimmedText(rec, f.offset, f.width); };
    m.collectionId = t(CollectionId);
    // A blank or non-numeric field gives 0, so 0 can also mean "not set".
    m.validityDays = numericValue(t(ValidityDays));
    m.checkInterval = numericValue(t(CheckInterval));
    m.startAtLogon = t(StartAtLogon);
    m.smtpServer = t(SmtpServer);
    m.pop3Server = t(Pop3Server);
    m.smtpAuth = t(SmtpAuth);
    m.smtpPort = numericValue(t(SmtpPort));
    m.pop3Port = numericValue(t(Pop3Port));
    m.pop3Account = t(Pop3Account);
    // The name must be the one SP_SaveMailPackSettings uses, or a password kept in the overflow
    // file is not found.
    m.pop3Password = secrets::clearValue(QLatin1String(Pop3PasswordName), t(Pop3Password), folder);
    m.smtpAccount = t(SmtpAccount);
    m.smtpPassword = secrets::clearValue(QLatin1String(SmtpPasswordName), t(SmtpPassword), folder);
    m.ownAddress = t(OwnAddress);
    m.replyBody = t(ReplyBody);
    m.replySubject = t(ReplySubject);
    m.forwardAddress = t(ForwardAddress);
    m.repeatOption = t(RepeatOption);
    m.repeatBody = t(RepeatBody);
    m.repeatSubject = t(RepeatSubject);
    m.pop3Security = t(Pop3Security);
    return m;
}

bool SP_SaveMailPackSettings(const MailPackSettings &m)
{
    using namespace mailrec;
    const QString folder = requireSettingsFolder();
    const QString path = folder + QLatin1String(MailPackFileName);
    bool ok1 = true, ok2 = true;
    // Both passwords are turned into field texts before the record is touched, so a failure of
    // either leaves the record as it was. A form too long for its field comes back blank and is
    // found again through the overflow file.
    const QString pop3 = secrets::fieldValue(QLatin1String(Pop3PasswordName), m.pop3Password,
                                             Pop3Password.width, folder, &ok1);
    const QString smtp = secrets::fieldValue(QLatin1String(SmtpPasswordName), m.smtpPassword,
                                             SmtpPassword.width, folder, &ok2);
    if (!ok1 || !ok2)
        return false; // never store a password in the clear
    return recfile::updateRecord(path, Length, 1, [&](recfile::Record &r) {
        auto put = [&](Field f, const QString &v) { r.setText(f.offset, f.width, v); };
        put(CollectionId, m.collectionId);
        // Padded with zeros to at least three digits: 30 is stored as "030", which numericValue
        // reads back as 30.
        put(ValidityDays, formatNumber(m.validityDays, 3));
        put(CheckInterval, formatNumber(m.checkInterval, 4));
        put(StartAtLogon, m.startAtLogon);
        put(SmtpServer, m.smtpServer);
        put(Pop3Server, m.pop3Server);
        put(SmtpAuth, m.smtpAuth);
        put(SmtpPort, formatNumber(m.smtpPort, 4));
        put(Pop3Port, formatNumber(m.pop3Port, 4));
        put(Pop3Account, m.pop3Account);
        put(Pop3Password, pop3);
        put(SmtpAccount, m.smtpAccount);
        put(SmtpPassword, smtp);
        put(OwnAddress, m.ownAddress);
        put(ReplyBody, m.replyBody);
        put(ReplySubject, m.replySubject);
        put(ForwardAddress, m.forwardAddress);
        put(RepeatOption, m.repeatOption);
        put(RepeatBody, m.repeatBody);
        put(RepeatSubject, m.repeatSubject);
        if (!m.pop3Security.isEmpty()) // older records keep what they hold there
            put(Pop3Security, m.pop3Security);
    });
}

TerminalType decodeTerminalType(const recfile::Record &rec)
{
    TerminalType t;
    // Any other byte, NUL and blank included, keeps the default kind and name of TerminalType.
    if (rec.raw(termrec::Kind, 1) == QByteArrayLiteral("2")) {
        t.kind = 2;
        t.name = QStringLiteral("TCP300ⅡV");
    }
    // at(0) is valid even for a short record, because raw fills up to the width asked for. '3'
    // gives 3, and a byte that is no digit gives 0.
    const char o = rec.raw(termrec::Option, 1).at(0);
    t.option = (o >= '0' && o <= '9') ? qint16(o - '0') : 0;
    return t;
}

TerminalType SP_GetTerminalType()
{
    const QString path = ctx().paths.terminalSettingsFile;
    // Reading does not create the file. An empty path, a missing file and an unreadable one all
    // give the default terminal, with no sign of which it was.
    std::optional<recfile::Record> rec =
        path.isEmpty() ? std::nullopt : recfile::readRecord(path, termrec::Length, 1, false);
    return rec ? decodeTerminalType(*rec) : TerminalType();
}

bool SP_SaveCardTerminalSettings(qint16 kind, qint16 option)
{
    const QString path = ctx().paths.terminalSettingsFile;
    if (path.isEmpty())
        return false;
    return recfile::updateRecord(path, termrec::Length, 1, [&](recfile::Record &r) {
        // Each field is one byte wide, so only 0 to 9 survive storing: 12 would be cut to "1".
        r.setText(termrec::Kind, 1, QString::number(kind));
        r.setText(termrec::Option, 1, QString::number(option));
    });
}

} // namespace tav
