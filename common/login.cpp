#include "common/login.h"
#include "common/files.h"
#include "common/codec.h"
#include "common/csv.h"
#include "common/secrets.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "common/widgets.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

namespace {

// Leading and trailing half-width spaces removed.
QString trimSpaces(const QString &s)
{
    int b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

} // namespace

namespace login {

QString noFileMessage() { return QStringLiteral("パスワードファイルなし"); }
QString unknownIdMessage() { return QStringLiteral("該当 ID は登録されていません"); }
QString wrongPasswordMessage() { return QStringLiteral("パスワードが違います"); }
QString writeFailedMessage(const QString &path)
{
    return QStringLiteral("ログインIDファイル ") + path + QStringLiteral(" を書き込めませんでした。\r")
         + QStringLiteral("登録内容は保存されていません");
}

QString userFilePath()
{
    const tav::DerivedPaths &p = tav::ctx().paths;
    const QString folder = p.dataSubfolder.isEmpty() ? tav::ctx().settings.dataFolder + QStringLiteral("DATA/")
                                                     : p.dataSubfolder;
    return folder + QStringLiteral("S1PASID.DAT");
}

QString keyFilePath() { return tav::ctx().paths.settingsFolder + QLatin1String(secrets::KeyFileName); }

QString masterLoginCode()
{
    const auto lines = textfile::readLines(tav::ctx().paths.settingsFolder + QLatin1String(MasterCodeFileName), 1);
    if (!lines || lines->isEmpty())
        return QString();
    bool ok = true;
    const QString code = secrets::unprotect(trimSpaces(lines->first()), keyFilePath(), &ok);
    return ok ? code.trimmed().toUpper() : QString();
}

bool saveMasterLoginCode(const QString &code)
{
    bool ok = true;
    const QString prot = secrets::protect(code.trimmed().toUpper(), keyFilePath(), &ok);
    if (!ok || (prot.isEmpty() && !code.trimmed().isEmpty()))
        return false;
    return textfile::writeLines(tav::ctx().paths.settingsFolder + QLatin1String(MasterCodeFileName), {prot});
}

tav::LoginRecord loginRecordFor(const QString &id, const QString &level)
{
    tav::LoginRecord r;
    r.loginId = codec::cutToBytes(id, 8);
    r.level = level.left(1);
    return r;
}

} // namespace login

QList<LoginUserEntry> SP_ReadUserFile()
{
    QList<LoginUserEntry> entries;
    const auto lines = textfile::readLines(login::userFilePath(), login::MaxUsers);
    if (!lines)
        return entries;
    const QString key = login::keyFilePath();
    QStringList fields;
    int count = 0;
    for (const QString &line : *lines) {
        fields = QStringList(5); // slots 1 to 4
        SP_SplitCsvLine(line, fields, count);
        LoginUserEntry e;
        e.level = trimSpaces(fields.value(1));
        e.id = trimSpaces(fields.value(2));
        e.storedPassword = trimSpaces(fields.value(3));
        e.memo = trimSpaces(fields.value(4));
        bool ok = true;
        e.password = secrets::unprotect(e.storedPassword, key, &ok);
        e.passwordUnreadable = !ok;
        entries << e;
    }
    return entries;
}

QString SP_WriteUserFile(const QList<LoginUserEntry> &entries)
{
    const QString key = login::keyFilePath();
    QStringList lines;
    for (const LoginUserEntry &e : entries) {
        if (SP_TrimAll(e.id).isEmpty())
            continue;
        QString stored;
        if (e.passwordUnreadable && e.password.isEmpty()) {
            stored = e.storedPassword; // kept as it was: we cannot read it, nobody may lose it
        } else {
            bool ok = true;
            stored = secrets::protect(e.password, key, &ok);
            if (!ok)
                return QStringLiteral("NG"); // never written in the clear
        }
        lines << QStringList{csvField(e.level), csvField(e.id), stored, csvField(e.memo)}.join(QLatin1Char(','));
    }
    if (!textfile::writeLines(login::userFilePath(), lines))
        return QStringLiteral("NG");
    makePrivate(login::userFilePath()); // the login IDs are for the owner and the installation's group only
    return QStringLiteral("OK");
}

int SP_FindUserId(const QString &id, const QList<LoginUserEntry> &entries)
{
    const QString wanted = trimSpaces(id);
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).id == wanted)
            return i + 1;
    return 0;
}

LoginCheckResult SP_CheckLogin(const QString &id, const QString &password)
{
    const QString typedId = trimSpaces(id).toUpper();
    const QString typedPassword = trimSpaces(password).toUpper();
    const QString master = login::masterLoginCode();
    if (!master.isEmpty() && (typedId == master || typedPassword == master))
        return {QStringLiteral("OK"), QStringLiteral("2")};

    const QList<LoginUserEntry> entries = SP_ReadUserFile();
    if (entries.isEmpty())
        return {login::noFileMessage(), QString()};
    for (const LoginUserEntry &e : entries) {
        if (e.id.toUpper() != typedId)
            continue;
        if (e.passwordUnreadable || e.password.toUpper() != typedPassword)
            return {login::wrongPasswordMessage(), QString()};
        return {QStringLiteral("OK"), e.level};
    }
    return {login::unknownIdMessage(), QString()};
}

QString &PasswordDialogStatus()
{
    static QString status;
    return status;
}

// ------------------------------------------------------------- FRM_PASSWORD

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setAutoDefault(true);
    return b;
}

constexpr Qt::WindowFlags FixedDialogNoControlBox =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

// A guarded pointer: the program's end may have unloaded the dialog already.
QPointer<PasswordDialog> &dialogInstance()
{
    static QPointer<PasswordDialog> d;
    return d;
}

} // namespace

PasswordDialog::PasswordDialog(QWidget *parent) : QDialog(parent, FixedDialogNoControlBox)
{
    setObjectName(QStringLiteral("FRM_PASSWORD"));
    setWindowTitle(QStringLiteral("PASSWORD　パスワード確認"));
    setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 12));
    setFixedSize(380, 180);

    makeLabel(this, "Label1", QStringLiteral("ＩＤ"), QRect(20, 20, 110, 28));
    m_id = new widgets::MaskedText(this);
    m_id->setObjectName(QStringLiteral("txtID"));
    m_id->setGeometry(140, 20, 210, 28);
    m_id->setDownMovesOn(false);
    makeLabel(this, "Label2", QStringLiteral("パスワード"), QRect(20, 60, 110, 28));
    m_password = new widgets::MaskedText(this);
    m_password->setObjectName(QStringLiteral("txtPASWRD"));
    m_password->setGeometry(140, 60, 210, 28);
    m_password->setEchoMode(QLineEdit::Password);
    QLabel *hint = makeLabel(this, "Label3", QStringLiteral("大文字/小文字は同一視されます。"), QRect(140, 92, 230, 20));
    hint->setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 9));
    m_cancel = makeButton(this, "cmdCAN", QStringLiteral("ｷｬﾝｾﾙ"), QRect(140, 125, 100, 34));
    m_run = makeButton(this, "cmdRUN", QStringLiteral("実行"), QRect(250, 125, 100, 34));
    connect(m_cancel, &QPushButton::clicked, this, &PasswordDialog::reject);
    connect(m_run, &QPushButton::clicked, this, &PasswordDialog::accept);
    setTabOrder(m_id, m_password);
    setTabOrder(m_password, m_run);
    setTabOrder(m_run, m_cancel);
    new widgets::KeyPreview(this);
}

void PasswordDialog::accept()
{
    PasswordDialogStatus() = QStringLiteral("OK");
    QDialog::accept();
}

void PasswordDialog::reject()
{
    PasswordDialogStatus() = QStringLiteral("CAN");
    QDialog::reject();
}

void PasswordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_placed) {
        widgets::placeFormOnLoad(this, false);
        m_placed = true;
    }
    if (m_id->text().trimmed().isEmpty())
        m_id->setFocus(Qt::OtherFocusReason);
    else
        m_password->setFocus(Qt::OtherFocusReason);
}

PasswordDialog *passwordDialog()
{
    if (!dialogInstance())
        dialogInstance() = new PasswordDialog;
    return dialogInstance();
}

void unloadPasswordDialog()
{
    delete dialogInstance().data();
}

LoginPromptResult SP_LoginPrompt(const QString &mode, const tav::LoginRecord &current)
{
    LoginPromptResult out;
    out.result = QStringLiteral("OK");
    PasswordDialog *dlg = passwordDialog();
    dlg->idField()->setText(SP_TrimAll(current.loginId));
    PasswordDialogStatus() = QStringLiteral("CAN");
    dlg->exec();
    const QString id = trimSpaces(dlg->idField()->text());
    QString password = trimSpaces(dlg->passwordField()->text());
    dlg->passwordField()->clear(); // the password stays only as long as the check needs it
    if (PasswordDialogStatus() == QStringLiteral("CAN")) {
        out.result = QStringLiteral("CAN");
        return out;
    }
    const LoginCheckResult check = SP_CheckLogin(id, password);
    password.fill(QLatin1Char(' '));
    out.result = check.result;
    if (mode == QStringLiteral("WRT") && check.result == QStringLiteral("OK")) {
        out.storeRecord = true;
        out.record = login::loginRecordFor(id, check.level);
    }
    return out;
}

// ---------------------------------------------------------- FRM_PASSWORDHen

namespace {
const QString ConfirmPrompt = QStringLiteral("確認のため再入力してください");
}

PasswordConfirmDialog::PasswordConfirmDialog(QWidget *opener)
    : QDialog(opener, FixedDialogNoControlBox), m_opener(opener)
{
    setObjectName(QStringLiteral("FRM_PASSWORDHen"));
    setWindowTitle(QStringLiteral("PASSWORDHen　パスワード確認"));
    setFixedSize(380, 170);
    m_label1 = makeLabel(this, "Label1", ConfirmPrompt, QRect(20, 15, 340, 28));
    m_label1->installEventFilter(this);
    makeLabel(this, "Label2", QStringLiteral("Eメールのパスワード"), QRect(20, 55, 150, 28));
    m_password = new widgets::MaskedText(this);
    m_password->setObjectName(QStringLiteral("txtEmaPsw"));
    m_password->setGeometry(170, 55, 190, 28);
    m_password->setEchoMode(QLineEdit::Password);
    auto *cancel = makeButton(this, "cmdCAN", QStringLiteral("ｷｬﾝｾﾙ"), QRect(150, 110, 100, 34));
    auto *run = makeButton(this, "cmdRUN", QStringLiteral("実行"), QRect(260, 110, 100, 34));
    connect(cancel, &QPushButton::clicked, this, &PasswordConfirmDialog::reject);
    connect(run, &QPushButton::clicked, this, &PasswordConfirmDialog::accept);
    setTabOrder(m_password, run);
    setTabOrder(run, cancel);
}

QString PasswordConfirmDialog::openerPassword() const
{
    if (!m_opener)
        return QString();
    for (const char *name : {"txtEmaPsw", "txtMailPaswrd"}) {
        for (QLineEdit *f : m_opener->findChildren<QLineEdit *>(QLatin1String(name))) {
            if (f != m_password && !isAncestorOf(f))
                return f->text();
        }
    }
    return QString();
}

void PasswordConfirmDialog::finish(const QString &status)
{
    m_label1->setText(ConfirmPrompt);
    PasswordDialogStatus() = status;
}

void PasswordConfirmDialog::accept()
{
    finish(QStringLiteral("OK"));
    QDialog::accept();
}

void PasswordConfirmDialog::reject()
{
    finish(QStringLiteral("CAN"));
    QDialog::reject();
}

void PasswordConfirmDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_placed) {
        widgets::placeFormOnLoad(this, false);
        m_placed = true;
    }
    m_password->setFocus(Qt::OtherFocusReason);
}

bool PasswordConfirmDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label1 && event->type() == QEvent::MouseButtonDblClick) {
        m_label1->setText(openerPassword());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

PasswordConfirmation confirmPasswordAgain(PasswordConfirmDialog *dialog)
{
    dialog->passwordField()->clear();
    PasswordDialogStatus() = QStringLiteral("CAN");
    dialog->exec();
    PasswordConfirmation out;
    out.status = PasswordDialogStatus();
    if (out.status == QStringLiteral("OK"))
        out.typed = trimSpaces(dialog->passwordField()->text());
    dialog->passwordField()->clear();
    dialog->label1()->setText(ConfirmPrompt);
    return out;
}
