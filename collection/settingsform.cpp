/*
 * Shows the settings tabs, runs the mail tests and saves the result. PackSettingsProgram::start()
 * loads the record, fills FRM_TAVZS101 from it and connects the buttons; after that, saving,
 * testing and writing a template read the form afresh through values(). Saving and testing check
 * those values first, and a test hands a copy to the shared mail session. The receive test and the
 * purge are followed by Timer1 until the session reports a result, while the send test is finished
 * within its slot. Leaving is done by throwing EndProgram. The help and trace windows are created
 * at first need and then kept.
 */
#include "collection/settingsform.h"
#include "collection/collectorflag.h"
#include "collection/mailsession.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/formkit.h"
#include "common/frame.h"
#include "common/inputcheck.h"
#include "common/instance.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/switching.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "printing/hardcopy.h"
#include "selection/templatechooserform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace collect {

// The base class handles the press first. clicked() is then emitted on the press itself, for
// whichever mouse button, since the button is not looked at.
void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit clicked();
}

namespace {

// The parent owns the box. The object name is more than a label: SP_CheckMailPackSettings finds
// the control to focus by it.
QPlainTextEdit *textBox(QWidget *parent, const QString &name, const QRect &g, bool readOnly = false)
{
    auto *t = new QPlainTextEdit(parent);
    t->setObjectName(name);
    t->setGeometry(g);
    t->setReadOnly(readOnly);
    return t;
}

// Bodies may be typed up to 30000 characters.
void limitLength(QPlainTextEdit *t, int max)
{
    // setPlainText() raises textChanged again, but the shortened text has exactly max characters,
    // so the second pass changes nothing and the recursion ends. With max 30000, a text of 30005
    // characters is cut to its first 30000.
    QObject::connect(t, &QPlainTextEdit::textChanged, t, [t, max] {
        const QString text = t->toPlainText();
        if (text.size() > max)
            t->setPlainText(text.left(max));
    });
}

// The edit box separates lines with LF, while the PackScreen bodies use CR LF. setBody() takes the
// CRs out again, so a text can be loaded and saved repeatedly without gaining line breaks. Each
// break counts as two characters when the body is cut on saving.
QString bodyText(const QPlainTextEdit *t) { return t->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }
void setBody(QPlainTextEdit *t, const QString &text) { t->setPlainText(QString(text).remove(QLatin1Char('\r'))); }

QString nowStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss ***")); }
QString nowTime() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

} // namespace

// Builds the whole form at fixed positions; the values come later through setValues(). The order
// of the addTab() calls fixes the page numbers that checkPackScreen and setCurrentIndex() use: 0
// control, 1 repeat, 2 mail, 3 test, 4 ID. A tab added in between means changing those numbers
// too.
FRM_TAVZS101::FRM_TAVZS101(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM_TAVZS101"));
    setWindowTitle(QStringLiteral("(TAVZS101) "));
    setFixedSize(widgets::twips(10200), widgets::twips(8160));
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(kit::tw(60, 60, 10080, 7320));
    auto in = [](QWidget *p, const char *name, int bytes, const QRect &g) {
        return kit::input(p, QLatin1String(name), bytes, g);
    };
    auto lab = [](QWidget *p, const QString &text, const QRect &g) {
        QLabel *l = kit::label(p, QString(), text, g);
        l->setWordWrap(true);
        return l;
    };

    // The page is created without a parent; addTab() hands it to the tab widget, which then owns
    // it. The other pages work the same way.
    QWidget *p0 = new QWidget;
    lab(p0, QStringLiteral("受付番号の有効期間"), kit::tw(120, 240, 2200, 300));
    txtMailGathuK = in(p0, "txtMailGathuK", 2, kit::tw(2400, 240, 600, 300));
    lab(p0, QStringLiteral("日以内(最大99）"), kit::tw(3100, 240, 3000, 300));
    lab(p0, QStringLiteral("受信チェック間隔"), kit::tw(120, 660, 2200, 300));
    txtMailInterB = in(p0, "txtMailInterB", 2, kit::tw(2400, 660, 600, 300));
    lab(p0, QStringLiteral("秒(10～65の間で設定)"), kit::tw(3100, 660, 3000, 300));
    lab(p0, QStringLiteral("受け完了メールの見出"), kit::tw(120, 1080, 2200, 300));
    txtMailMidasi = in(p0, "txtMailMidasi", 64, kit::tw(2400, 1080, 7400, 300));
    lab(p0, QStringLiteral("受け完了メールの本文"), kit::tw(120, 1500, 2200, 300));
    txtMailHonbun = textBox(p0, QStringLiteral("txtMailHonbun"), kit::tw(2400, 1500, 3660, 3540));
    txtMailHonbun_DISP1 = textBox(p0, QStringLiteral("txtMailHonbun_DISP1"), kit::tw(6140, 1500, 3660, 3540), true);
    limitLength(txtMailHonbun, 30000);
    lab(p0, QStringLiteral("見出/本文中の★1★は受付番号に置き換えられて送信されます。"), kit::tw(2400, 5160, 7400, 300));
    lab(p0, QStringLiteral("２重登録時の処理の設定も忘れずに行ってください。"), kit::tw(2400, 5460, 7400, 300));
    chkMailStartU = kit::check(p0, QStringLiteral("chkMailStartU"), QStringLiteral("Windowログイン時に起動する"),
                               kit::tw(2400, 5940, 4000, 330));
    SSTab1->addTab(p0, QStringLiteral("制御情報"));

    QWidget *p1 = new QWidget;
    lab(p1, QStringLiteral("受信したメールアドレスに対してすでに受付番号を発行済みで有効期限内の場合の処理"),
        kit::tw(120, 240, 9700, 300));
    // Both options have the parent p1, so Qt keeps them exclusive without a button group. values()
    // tests only the second one, so "1" is the result if neither is checked.
    opt1_MailSen2jy = kit::option(p1, QStringLiteral("opt1_MailSen2jy"),
                                  QStringLiteral("受付番号を発行せずに、下記内容でメールを返信する。"),
                                  kit::tw(360, 600, 8000, 300));
    opt2_MailSen2jy = kit::option(p1, QStringLiteral("opt2_MailSen2jy"), QStringLiteral("通常に受付番号を発行する。"),
                                  kit::tw(360, 960, 8000, 300));
    lab(p1, QStringLiteral("返信メールの見出"), kit::tw(120, 1440, 2200, 300));
    txtMailMid2jy = in(p1, "txtMailMid2jy", 64, kit::tw(2400, 1440, 7400, 300));
    lab(p1, QStringLiteral("返信メールの本文"), kit::tw(120, 1860, 2200, 300));
    txtMailHon2jy = textBox(p1, QStringLiteral("txtMailHon2jy"), kit::tw(2400, 1860, 3660, 3540));
    txtMailHon2jy_DISP = textBox(p1, QStringLiteral("txtMailHon2jy_DISP"), kit::tw(6140, 1860, 3660, 3540), true);
    limitLength(txtMailHon2jy, 30000);
    lab(p1, QStringLiteral("見出/本文中の★2★は前回受付時刻：受付番号に置き換えられて送信されます。"),
        kit::tw(2400, 5520, 7400, 300));
    SSTab1->addTab(p1, QStringLiteral("２重登録時の処理"));

    QWidget *p2 = new QWidget;
    Command1 = kit::button(p2, QStringLiteral("Command1"), QStringLiteral("パスワードを見える形で入力する"),
                           kit::tw(120, 120, 3600, 360));
    cmdTeplate = kit::button(p2, QStringLiteral("cmdTeplate"), QStringLiteral("テンプレート"), kit::tw(8040, 120, 1800, 360));
    lab(p2, QStringLiteral("Emailアドレス"), kit::tw(120, 600, 1800, 300));
    txtMailAddres = in(p2, "txtMailAddres", 64, kit::tw(2000, 600, 4800, 300));
    // Each group box is the parent of its own radio buttons. That keeps the encryption choice and
    // the SMTP choice independent, as buttons exclude each other only within the same parent.
    QGroupBox *rcv = kit::frame(p2, QStringLiteral("Frame1"), QStringLiteral("受信用設定"), kit::tw(120, 1020, 4800, 2970));
    lab(rcv, QStringLiteral("受信サーバ"), kit::tw(120, 330, 1500, 300));
    txtMailPopSvr = in(rcv, "txtMailPopSvr", 64, kit::tw(1680, 330, 3000, 300));
    lab(rcv, QStringLiteral("受信ポート番号"), kit::tw(120, 720, 1500, 300));
    txtMailRvPort = in(rcv, "txtMailRvPort", 4, kit::tw(1680, 720, 700, 300));
    lab(rcv, QStringLiteral("不明ならば110としてください。"), kit::tw(1680, 1020, 3000, 270));
    lab(rcv, QStringLiteral("暗号化"), kit::tw(120, 1350, 1500, 300));
    optPOP0 = kit::option(rcv, QStringLiteral("optPOP0"), QStringLiteral("しない"), kit::tw(1680, 1350, 960, 300));
    optPOP1 = kit::option(rcv, QStringLiteral("optPOP1"), QStringLiteral("STARTTLS"), kit::tw(2670, 1350, 1290, 300));
    optPOP2 = kit::option(rcv, QStringLiteral("optPOP2"), QStringLiteral("SSL"), kit::tw(3990, 1350, 690, 300));
    lab(rcv, QStringLiteral("アカウント"), kit::tw(120, 1740, 1500, 300));
    txtMailAcount = in(rcv, "txtMailAcount", 64, kit::tw(1680, 1740, 3000, 300));
    lblP1 = new ClickLabel(QStringLiteral("パスワード"), rcv);
    lblP1->setObjectName(QStringLiteral("lblP1"));
    lblP1->setGeometry(kit::tw(120, 2130, 1500, 300));
    txtMailPaswrd = in(rcv, "txtMailPaswrd", 64, kit::tw(1680, 2130, 3000, 300));
    txtMailPaswrd->setEchoMode(QLineEdit::Password);

    QGroupBox *snd = kit::frame(p2, QStringLiteral("Frame2"), QStringLiteral("送信用設定"), kit::tw(5040, 1020, 4860, 2970));
    lab(snd, QStringLiteral("送信サーバ"), kit::tw(120, 330, 1500, 300));
    txtMailSmpSvr = in(snd, "txtMailSmpSvr", 64, kit::tw(1680, 330, 3060, 300));
    lab(snd, QStringLiteral("送信ポート番号"), kit::tw(120, 720, 1500, 300));
    txtMailSnPort = in(snd, "txtMailSnPort", 4, kit::tw(1680, 720, 700, 300));
    lab(snd, QStringLiteral("不明ならば25としてください。"), kit::tw(1680, 1020, 3000, 270));
    lab(snd, QStringLiteral("SMTP認証"), kit::tw(120, 1350, 1400, 300));
    optSMTP1 = kit::option(snd, QStringLiteral("optSMTP1"), QStringLiteral("する"), kit::tw(1560, 1350, 680, 300));
    optSMTP2 = kit::option(snd, QStringLiteral("optSMTP2"), QStringLiteral("する(SSL認証)"), kit::tw(2320, 1350, 1620, 300));
    optSMTP0 = kit::option(snd, QStringLiteral("optSMTP0"), QStringLiteral("しない"), kit::tw(3940, 1350, 880, 300));
    Command2 = kit::button(snd, QStringLiteral("Command2"), QStringLiteral("説明"), kit::tw(120, 1710, 900, 330));
    cmdCopy = kit::button(snd, QStringLiteral("cmdCopy"), QStringLiteral("受信用のアカウントを複写する"),
                          kit::tw(1680, 1710, 3060, 330));
    lab(snd, QStringLiteral("アカウント"), kit::tw(120, 2130, 1500, 300));
    txtMailAcsmtp = in(snd, "txtMailAcsmtp", 64, kit::tw(1680, 2130, 3060, 300));
    Label2222 = new ClickLabel(QStringLiteral("パスワード"), snd);
    Label2222->setObjectName(QStringLiteral("Label2222"));
    Label2222->setGeometry(kit::tw(120, 2490, 1500, 300));
    txtMailPasmtp = in(snd, "txtMailPasmtp", 64, kit::tw(1680, 2490, 3060, 300));
    txtMailPasmtp->setEchoMode(QLineEdit::Password);

    QGroupBox *other = kit::frame(p2, QStringLiteral("Frame3"), QStringLiteral("対象外メールの送信先"),
                                  kit::tw(120, 4080, 9780, 2820));
    lab(other,
        QStringLiteral("メール収集システムは受信したメールの見出し（件名）が空のもののメールを対象として、受付番号を送信します。"
                       "もし見出し(件名）がセットされている場合は、無視しますが、そのとき下記のメールアドレスが設定されていると、"
                       "そのメールアドレスに受信したメール内容を送信します。"),
        kit::tw(120, 300, 9540, 1260));
    lab(other, QStringLiteral("補足：下記メールアドレスはフリーメールでも可能です。"), kit::tw(120, 1620, 9540, 300));
    lab(other, QStringLiteral("送信先メールアドレス"), kit::tw(120, 2100, 2200, 300));
    txtMailMidnas = in(other, "txtMailMidnas", 64, kit::tw(2400, 2100, 4800, 300));
    SSTab1->addTab(p2, QStringLiteral("メールの設定"));

    // commonTestStart turns to this page by its index 3, so that List1 is in view while a test
    // writes to it.
    QWidget *p3 = new QWidget;
    cmdTEST = kit::button(p3, QStringLiteral("cmdTEST"), QStringLiteral("送信のテスト"), kit::tw(120, 240, 1800, 420));
    cmdTEST2 = kit::button(p3, QStringLiteral("cmdTEST2"), QStringLiteral("受信のテスト"), kit::tw(2040, 240, 1800, 420));
    cmdTEST4 = kit::button(p3, QStringLiteral("cmdTEST4"), QStringLiteral("テスト後処理"), kit::tw(3960, 240, 1800, 420));
    lblFrom = lab(p3,
                  QStringLiteral("メール収集処理を終了し、本処理を再起動してから行ってください。(メール収集処理はタスクトレイに常駐しています。）"),
                  kit::tw(120, 780, 9700, 600));
    lblFrom->setObjectName(QStringLiteral("lblFrom"));
    lblFrom->setStyleSheet(QStringLiteral("color: red"));
    lblFrom->hide();
    List1 = kit::statusList(p3, QStringLiteral("List1"), kit::tw(120, 1440, 9700, 5400));
    SSTab1->addTab(p3, QStringLiteral("メールの設定のテスト"));

    // start() enables the ID field on first use. Otherwise cmdMailGathId has to be clicked before
    // the ID can be changed, since a change clears reception data.
    QWidget *p4 = new QWidget;
    lab(p4, QStringLiteral("ＩＤ"), kit::tw(360, 360, 500, 300));
    txtMailGathId = in(p4, "txtMailGathId", 1, kit::tw(900, 360, 450, 300));
    lab(p4, QStringLiteral("A～Zを設定"), kit::tw(1500, 360, 2000, 300));
    lab(p4, QStringLiteral("ＩＤを変更すると、受付番号のデータはクリアされます。"), kit::tw(360, 840, 9000, 300));
    cmdMailGathId = kit::button(p4, QStringLiteral("cmdMailGathId"), QStringLiteral("ＩＤの変更を可能とする"),
                                kit::tw(360, 1260, 3000, 420));
    SSTab1->addTab(p4, QStringLiteral("ＩＤ"));

    cmdESC = kit::button(this, QStringLiteral("cmdESC"), QStringLiteral("ESC:前画面"), kit::tw(120, 7500, 1800, 480));
    cmdF12 = kit::button(this, QStringLiteral("cmdF12"), QStringLiteral("F12:設定実行"), kit::tw(8280, 7500, 1800, 480));
    Timer1.setObjectName(QStringLiteral("Timer1"));
    keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_Escape, cmdESC);
    keys->bind(Qt::Key_F12, cmdF12);

    // Only disables the fields: their text stays and values() still reads it, so switching
    // authentication off and on again does not lose the account.
    auto smtpInputs = [this](bool on) {
        txtMailAcsmtp->setEnabled(on);
        txtMailPasmtp->setEnabled(on);
        cmdCopy->setEnabled(on);
    };
    // A switch raises toggled twice, for the button going off and for the one coming on. The if
    // (on) test lets only the second act: going from optSMTP1 to optSMTP0, just the call with
    // false runs.
    connect(optSMTP0, &QRadioButton::toggled, this, [smtpInputs](bool on) { if (on) smtpInputs(false); });
    connect(optSMTP1, &QRadioButton::toggled, this, [smtpInputs](bool on) { if (on) smtpInputs(true); });
    connect(optSMTP2, &QRadioButton::toggled, this, [smtpInputs](bool on) { if (on) smtpInputs(true); });
    connect(cmdCopy, &QPushButton::clicked, this, [this] {
        txtMailAcsmtp->setText(txtMailAcount->text());
        txtMailPasmtp->setText(txtMailPaswrd->text());
    });
    // Works one way only. No slot sets the fields back to Password, so they stay readable until
    // the form is built anew.
    connect(Command1, &QPushButton::clicked, this, [this] {
        txtMailPaswrd->setEchoMode(QLineEdit::Normal);
        txtMailPasmtp->setEchoMode(QLineEdit::Normal);
    });
    connect(lblP1, &ClickLabel::clicked, this, [this] { txtMailPaswrd->setEchoMode(QLineEdit::Normal); });
    connect(Label2222, &ClickLabel::clicked, this, [this] { txtMailPasmtp->setEchoMode(QLineEdit::Normal); });
    connect(cmdMailGathId, &QPushButton::clicked, this, [this] { txtMailGathId->setEnabled(true); });
    // bodyText() gives the preview the same CR LF text that values() returns. The CRs are then
    // removed for the edit box, as in setBody().
    auto reply = [this] { txtMailHonbun_DISP1->setPlainText(QString(previewReply(txtMailMidasi->text(), bodyText(txtMailHonbun))).remove('\r')); };
    auto repeat = [this] { txtMailHon2jy_DISP->setPlainText(QString(previewRepeat(txtMailMid2jy->text(), bodyText(txtMailHon2jy))).remove('\r')); };
    connect(txtMailMidasi, &QLineEdit::textChanged, this, reply);
    connect(txtMailHonbun, &QPlainTextEdit::textChanged, this, reply);
    connect(txtMailMid2jy, &QLineEdit::textChanged, this, repeat);
    connect(txtMailHon2jy, &QPlainTextEdit::textChanged, this, repeat);
    reply();
    repeat();
}

// Returns the texts untrimmed and unchecked; trimming and number conversion follow in
// settingsFromScreen or testSettingsFromScreen. Being read anew for each check, save or template,
// the values always match the screen.
PackScreen FRM_TAVZS101::values() const
{
    PackScreen v;
    v.collectionId = txtMailGathId->text();
    v.validityDays = txtMailGathuK->text();
    v.checkInterval = txtMailInterB->text();
    v.startAtLogon = chkMailStartU->isChecked();
    v.replySubject = txtMailMidasi->text();
    v.replyBody = bodyText(txtMailHonbun);
    v.repeatOption = opt2_MailSen2jy->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
    v.repeatSubject = txtMailMid2jy->text();
    v.repeatBody = bodyText(txtMailHon2jy);
    v.ownAddress = txtMailAddres->text();
    v.pop3Server = txtMailPopSvr->text();
    v.pop3Port = txtMailRvPort->text();
    v.pop3Account = txtMailAcount->text();
    v.pop3Password = txtMailPaswrd->text();
    v.pop3Security = optPOP2->isChecked() ? QStringLiteral("2") : optPOP1->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    v.smtpServer = txtMailSmpSvr->text();
    v.smtpPort = txtMailSnPort->text();
    v.smtpAuth = optSMTP0->isChecked()   ? QStringLiteral("0")
                 : optSMTP1->isChecked() ? QStringLiteral("1")
                 : optSMTP2->isChecked() ? QStringLiteral("2")
                                         : QString();
    v.smtpAccount = txtMailAcsmtp->text();
    v.smtpPassword = txtMailPasmtp->text();
    v.forwardAddress = txtMailMidnas->text();
    return v;
}

// The collection ID is not set here: start() does that itself, because a change of that field can
// reset reception data. Changing the mail texts raises textChanged, which brings both previews up
// to date.
void FRM_TAVZS101::setValues(const PackScreen &v)
{
    txtMailGathuK->setText(v.validityDays);
    txtMailInterB->setText(v.checkInterval);
    txtMailSmpSvr->setText(v.smtpServer);
    txtMailPopSvr->setText(v.pop3Server);
    txtMailSnPort->setText(v.smtpPort);
    txtMailRvPort->setText(v.pop3Port);
    txtMailAcount->setText(v.pop3Account);
    txtMailPaswrd->setText(v.pop3Password);
    txtMailAcsmtp->setText(v.smtpAccount);
    txtMailPasmtp->setText(v.smtpPassword);
    txtMailAddres->setText(v.ownAddress);
    txtMailMidnas->setText(v.forwardAddress);
    chkMailStartU->setChecked(v.startAtLogon);
    (v.pop3Security == QLatin1String("2") ? optPOP2 : v.pop3Security == QLatin1String("1") ? optPOP1 : optPOP0)
        ->setChecked(true);
    // An empty or unknown value selects no button, and the account fields keep the enabled state
    // they have.
    if (v.smtpAuth == QLatin1String("0"))
        optSMTP0->setChecked(true);
    else if (v.smtpAuth == QLatin1String("1"))
        optSMTP1->setChecked(true);
    else if (v.smtpAuth == QLatin1String("2"))
        optSMTP2->setChecked(true);
    setBody(txtMailHonbun, v.replyBody);
    txtMailMidasi->setText(v.replySubject);
    (v.repeatOption == QLatin1String("2") ? opt2_MailSen2jy : opt1_MailSen2jy)->setChecked(true);
    setBody(txtMailHon2jy, v.repeatBody);
    txtMailMid2jy->setText(v.repeatSubject);
}

// A help window of fixed text with nothing to read back. Its button only hides it, so
// PackSettingsProgram can show the same instance again.
FRM_TAVZS103::FRM_TAVZS103(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM_TAVZS103"));
    setWindowTitle(QStringLiteral("(TAVZS103) "));
    setFixedSize(widgets::twips(9000), widgets::twips(6600));
    auto lab = [this](const QString &t, int x, int y, int w = 8400) {
        QLabel *l = kit::label(this, QString(), t, kit::tw(x, y, w, 300));
        return l;
    };
    lab(QStringLiteral("送信ポート番号とＳＭＴＰ認証の設定は下記のようになります。"), 240, 120);
    lab(QStringLiteral("(一般的な場合です。プロバイダによっては異なる場合があります。）"), 240, 420);
    lab(QStringLiteral("する"), 480, 840, 4500);
    lab(QStringLiteral("ポート番号は５８７"), 5160, 840, 3700);
    lab(QStringLiteral("する(SSL:セキュリティで保護されたパスワード認証)"), 480, 1140, 4600);
    lab(QStringLiteral("ポート番号は４６５　または５８７"), 5160, 1140, 3700);
    lab(QStringLiteral("しない"), 480, 1440, 4500);
    lab(QStringLiteral("ポート番号は２５（使用できない場合が多い）"), 5160, 1440, 3700);
    const struct { const char *title, *server, *account, *address; } ex[] = {
        {"例１ さくらネット", "smtp.sakura-net.example", "taro@sakura-net.example", "taro@sakura-net.example"},
        {"例２ みどりプロバイダ", "mail.midori.example", "アカウント(例  abcdefg)", "abcdefg@midori.example"},
    };
    // Places the two frames side by side: x is 240 for the first and 240 + 4320 = 4560 for the
    // second. The first ends at 240 + 4200 = 4440, which leaves a gap of 120.
    for (int i = 0; i < 2; ++i) {
        QGroupBox *g = kit::frame(this, QString(), QString::fromUtf8(ex[i].title) + QStringLiteral(" Ｅメール(差出人情報)"),
                                  kit::tw(240 + i * 4320, 1860, 4200, 2940));
        const QString rows[][2] = {{QStringLiteral("送信サーバ"), QString::fromUtf8(ex[i].server)},
                                   {QStringLiteral("アカウント"), QString::fromUtf8(ex[i].account)},
                                   {QStringLiteral("Emailアドレス"), QString::fromUtf8(ex[i].address)},
                                   {QStringLiteral("パスワード"), QStringLiteral("パスワード")},
                                   {QStringLiteral("SMTP認証"), QStringLiteral("する")},
                                   {QStringLiteral("送信ポート番号"), QStringLiteral("587")}};
        // Rows are 420 apart: the last one starts at 330 + 5 * 420 = 2430 and ends at 2730, inside
        // the frame height of 2940. A seventh row would end at 3150 and no longer fit.
        for (int r = 0; r < 6; ++r) {
            kit::label(g, QString(), rows[r][0], kit::tw(120, 330 + r * 420, 1500, 300));
            kit::label(g, QString(), rows[r][1], kit::tw(1620, 330 + r * 420, 2500, 300));
        }
    }
    Label1 = new ClickLabel(QStringLiteral("プロバイダ/レンタルサーバのメール設定リンク集はここをクリック"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(kit::tw(240, 5040, 6000, 300));
    Label1->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
    Command1 = kit::button(this, QStringLiteral("Command1"), QStringLiteral("閉じる"), kit::tw(7080, 5880, 1680, 480));
    imgHDCopy = printing::addHardCopyImage(this, this, kit::tw(240, 5820, 480, 480));
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);
    connect(Label1, &ClickLabel::clicked, this, [this] {
        tav::guarded([this] { SP_OpenUrlWithWaitNotice(this, Label1, QStringLiteral("https://www.example.jp/mail-settings/")); });
    });
    new widgets::KeyPreview(this);
}

FRM_MrcvSend::FRM_MrcvSend(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FRM_MrcvSend"));
    setWindowTitle(QStringLiteral("(MrcvSend) "));
    // CustomizeWindowHint with only the title hint asks for a title bar without a close button, so
    // the window is not closed there by accident and the list stays.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(widgets::twips(11460), widgets::twips(7215));
    QFont f(QStringLiteral("IPAPGothic"));
    f.setPointSize(12);
    setFont(f);
    Command1 = kit::button(this, QStringLiteral("Command1"), QStringLiteral("リストクリア"), kit::tw(720, 600, 1695, 375));
    Command2 = kit::button(this, QStringLiteral("Command2"), QStringLiteral("取りだし"), kit::tw(9600, 600, 1695, 375));
    List1 = kit::list(this, QStringLiteral("List1"), kit::tw(120, 1080, 11205, 6030));
    connect(Command1, &QPushButton::clicked, List1, &QListWidget::clear);
    connect(Command2, &QPushButton::clicked, this, [this] {
        QStringList lines;
        for (int i = 0; i < List1->count(); ++i)
            lines << List1->item(i)->text().trimmed();
        const QString path = tav::ctx().settings.workFolder + QStringLiteral("メール収集ファイルのダンプ.TXT");
        if (!textfile::writeLines(path, lines)) {
            msgbox::show(textfile::failedWriteMessage(QStringLiteral("ファイルに書き込めません: ") + path), msgbox::Icon::Critical);
            return;
        }
        // Follows the convention of the Windows call ShellExecute, where results up to 32 mean
        // failure. The file is already written by then; only opening it failed.
        if (SP_ShellExecute(this, path, QString(), QString()) <= 32)
            msgbox::show(QStringLiteral("31  \r関連づけされたプログラムが無いためとりだせません"));
    });
}

// ---- the program ----

PackSettingsProgram::PackSettingsProgram(const QStringList &arguments)
{
    // Becomes 1 only if the first argument is exactly "A10". The list is tested for emptiness
    // before that because first() needs an element. In start() the flag changes the wording of the
    // ESC button.
    StartedByCollector = !arguments.isEmpty() && arguments.first() == QLatin1String("A10") ? 1 : 0;
}

// The order matters: the record is loaded first, the ID field is connected before it is filled,
// and the action buttons are connected once all values are in place. It returns with the form
// shown; everything further happens in the slots.
void PackSettingsProgram::start()
{
    // Kept as the base for saving and testing, so fields that the screen does not hold keep their
    // stored values.
    loaded = tav::SP_LoadMailPackSettings();
    // Two snapshots from before any edit. SP_ExecuteMailPackSettings compares the flag to see
    // whether the start entry has to change, and SP_ChangeCollectionId compares the ID to see
    // whether data has to be reset.
    LogOnFlagAtStart = qint16(tav::numericValue(loaded.startAtLogon));
    CollectionIdAtStart = loaded.collectionId;
    form = new FRM_TAVZS101;
    widgets::centreOnScreen(form);
    if (SP_IsAnotherInstanceRunning(QStringLiteral("TAVZS10"))) {
        msgbox::show(QStringLiteral("システムは、すでに起動されています"));
        throw EndProgram();
    }
    widgets::placeFormOnLoad(form, true);

    bool firstUse = false;
    const PackScreen v = screenFromSettings(loaded, &firstUse);
    form->txtMailGathId->setEnabled(firstUse);
    // Connected before the setText() below so that the first-use "A" passes through
    // SP_ChangeCollectionId. With a stored ID such as "C", the same call finds it equal to
    // CollectionIdAtStart and does nothing.
    connect(form->txtMailGathId, &QLineEdit::textChanged, this, [this] { tav::guarded([this] { SP_ChangeCollectionId(); }); });
    // If the case changes, setText() raises textChanged again, so SP_ChangeCollectionId runs once
    // more with the capital letter.
    connect(form->txtMailGathId, &QLineEdit::editingFinished, this,
            [this] { form->txtMailGathId->setText(form->txtMailGathId->text().toUpper()); });
    form->txtMailGathId->setText(v.collectionId); // first use: "A", whose reception data is reset
    form->setValues(v);
    form->SSTab1->setCurrentIndex(0);
    if (StartedByCollector == 1)
        form->cmdESC->setText(QStringLiteral("ESC:閉じる"));
    // Looked at only once, here. After the collector is ended, this program has to be started
    // again before the tests become available.
    if (SP_IsCollectorRunning() == 1) {
        form->lblFrom->show();
        SP_DisableTestButtons();
    }
    // These slots go through tav::guarded because the methods they call can leave by throwing
    // EndProgram, and Qt does not support exceptions passing through its signal delivery.
    connect(form->cmdESC, &QPushButton::clicked, this, [this] { tav::guarded([this] { SP_ExitTAVZS10(); }); });
    connect(form->cmdF12, &QPushButton::clicked, this, [this] { tav::guarded([this] { SP_ExecuteMailPackSettings(); }); });
    connect(form->cmdTEST, &QPushButton::clicked, this, [this] { tav::guarded([this] { SP_RunSendTest(); }); });
    connect(form->cmdTEST2, &QPushButton::clicked, this, [this] { tav::guarded([this] { SP_RunReceiveTest(); }); });
    connect(form->cmdTEST4, &QPushButton::clicked, this, [this] { tav::guarded([this] { SP_RunMailboxPurge(); }); });
    connect(&form->Timer1, &QTimer::timeout, this, [this] { tav::guarded([this] { SP_PollTestSession(); }); });
    connect(form->cmdTeplate, &QPushButton::clicked, this, [this] { tav::guarded([this] { SP_MailPackSettingsTemplate(); }); });
    connect(form->Command2, &QPushButton::clicked, this, [this] {
        if (!examples) {
            examples = new FRM_TAVZS103;
            widgets::placeFormOnLoad(examples, true);
        }
        examples->show();
    });

    // The session is shared, and the two hooks set on it capture this program. They hold good only
    // while it exists; the start() of a new program replaces them.
    MailSession &engine = mailSession();
    engine.showTraceWindow = [this] {
        if (!traceWindow)
            traceWindow = new FRM_MrcvSend;
        traceWindow->show();
    };
    // Creates the window too, since lines may arrive before it was ever shown; they then gather in
    // the hidden list. Selecting the last row scrolls to the newest line.
    engine.traceSink = [this](const QStringList &lines) {
        if (!traceWindow)
            traceWindow = new FRM_MrcvSend;
        traceWindow->List1->addItems(lines);
        traceWindow->List1->setCurrentRow(traceWindow->List1->count() - 1);
    };
    form->show();
}

// Runs on each change of the ID field, typed or set by code. A new valid letter has its reception
// data reset at once, not when F12 saves, and going back to the starting ID resets nothing.
void PackSettingsProgram::SP_ChangeCollectionId()
{
    const QString typed = form->txtMailGathId->text();
    const QString id = SP_TrimAll(typed).toUpper();
    // The field is empty for a moment while the user deletes the old letter to type another, which
    // must not count as a change.
    if (id.isEmpty() || id == CollectionIdAtStart)
        return;
    if (!QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ").contains(typed)) {
        form->SSTab1->setCurrentIndex(4);
        form->txtMailGathId->setFocus();
        msgbox::show(QStringLiteral("その値は選択できません"), msgbox::Icon::Critical);
        return;
    }
    resetCollectionData(id);
}

// Returns true with the screen untouched. On a problem the page is turned first, so that the
// control is in view when it gets the focus, and the message comes last. If no child has the
// reported name, the message still appears.
bool PackSettingsProgram::SP_CheckMailPackSettings()
{
    const std::optional<PackProblem> p = checkPackScreen(form->values());
    if (!p)
        return true;
    form->SSTab1->setCurrentIndex(p->page);
    QWidget *control = form->findChild<QWidget *>(p->control);
    if (control)
        control->setFocus();
    msgbox::show(p->message, msgbox::Icon::Critical);
    return false;
}

void PackSettingsProgram::SP_ExecuteMailPackSettings()
{
    if (!SP_CheckMailPackSettings())
        return;
    const tav::MailPackSettings s = settingsFromScreen(form->values(), loaded);
    // A failed save returns early: the form stays open with the input, and the start entry is not
    // touched.
    if (!tav::SP_SaveMailPackSettings(s)) {
        msgbox::show(textfile::failedWriteMessage(QStringLiteral("設定ファイルに書き込めません")), msgbox::Icon::Critical);
        return;
    }
    // The start entry is touched only if the flag differs from the loaded one. A record with "0"
    // shows a ticked box and is saved as "1"; 1 differs from 0, so the entry is written. A "1"
    // that stays "1" leaves it alone.
    const qint16 flag = qint16(tav::numericValue(s.startAtLogon));
    if (flag != LogOnFlagAtStart) {
        if (flag == 1)
            SP_WriteStartupShortcut(QStringLiteral("TAVZA10")); // a failure here is not the user's concern
        else if (flag == 2)
            removeStartupShortcut();
    }
    SP_ExitTAVZS10();
}

// Does not return, as it ends in a throw; code placed after a call to it would not run. The caller
// is started again unless none is found or it is TAVZA10, the program that the log-on entry
// starts.
void PackSettingsProgram::SP_ExitTAVZS10()
{
    const QString caller = tav::SP_LookupCaller(QStringLiteral("TAVZS10"));
    tav::unloadForms();
    if (caller != QLatin1String("TAVZA10") && !caller.isEmpty())
        tav::SP_StartProgram(caller);
    throw EndProgram();
}

// processEvents() lets the greyed buttons be painted now; otherwise the send test, which runs
// inside its slot, would hold up the event loop first.
void PackSettingsProgram::SP_DisableTestButtons()
{
    for (QPushButton *b : {form->cmdTEST, form->cmdTEST2, form->cmdTEST4})
        b->setEnabled(false);
    QCoreApplication::processEvents();
}

// Called at the end of each test, whatever its result, to undo the disabling in commonTestStart.
void PackSettingsProgram::SP_EnableTestButtons()
{
    for (QPushButton *b : {form->cmdTEST, form->cmdTEST2, form->cmdTEST4})
        b->setEnabled(true);
    QCoreApplication::processEvents();
}

void PackSettingsProgram::addLine(const QString &line)
{
    form->List1->addItem(line);
    form->List1->setCurrentRow(form->List1->count() - 1);
}

// Prepares the three tests alike. On false no test was set up and the caller must stop. On true
// the buttons are disabled, and the caller has to see that they are enabled again, directly or
// through SP_PollTestSession.
bool PackSettingsProgram::commonTestStart(const QString &startText)
{
    if (!SP_CheckMailPackSettings())
        return false;
    form->SSTab1->setCurrentIndex(3);
    SP_DisableTestButtons();
    // The test runs with what is on the screen, not yet saved, so settings can be tried before F12
    // stores them.
    mailSession().pack = testSettingsFromScreen(form->values(), loaded);
    addLine(startText + nowStamp());
    MailSessionControl &c = mailSessionControl();
    c.CollectionId = mailSession().pack.collectionId;
    c.DebugFlag = tav::ctx().settings.debugSwitch == 1 ? 1 : 0;
    return true;
}

void PackSettingsProgram::SP_RunSendTest()
{
    if (!commonTestStart(QStringLiteral("*** 送信テスト開始 ")))
        return;
    MailSessionControl &c = mailSessionControl();
    // "END" follows "TS1" directly and Status is read right after it, so this test needs no timer.
    // c refers to the shared control, which is how the outcome gets back here.
    Sp_GatRcvSnd_Main(QStringLiteral("TS1"), c);
    Sp_GatRcvSnd_Main(QStringLiteral("END"), c);
    SP_EnableTestButtons();
    if (c.Status == QLatin1String("OK")) {
        addLine(nowTime() + QStringLiteral(" 送信OK"));
    } else {
        addLine(nowTime() + QStringLiteral(" 送信に異常があります。"));
        addLine(nowTime() + QLatin1Char(' ') + c.ErrorText);
        // Advice can hold several lines separated by CR. Nine blanks align them with the text
        // behind the time: HH:mm:ss has 8 characters, plus one blank.
        for (const QString &l : c.Advice.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
            addLine(QString(9, QLatin1Char(' ')) + l);
    }
}

// Starts the session and returns with the buttons still disabled. The result comes through
// SP_PollTestSession, which Timer1 calls every 500 ms; TestKind tells it how to word the result.
void PackSettingsProgram::SP_RunReceiveTest()
{
    if (!commonTestStart(QStringLiteral("*** 受信テスト開始 ")))
        return;
    Sp_GatRcvSnd_Main(QStringLiteral("TS2"), mailSessionControl());
    TestKind = QStringLiteral("受信");
    form->Timer1.start(500);
}

// Takes the same course as the receive test, with "TS4" and its own wording.
void PackSettingsProgram::SP_RunMailboxPurge()
{
    if (!commonTestStart(QStringLiteral("*** 後処理　　開始 ")))
        return;
    Sp_GatRcvSnd_Main(QStringLiteral("TS4"), mailSessionControl());
    TestKind = QStringLiteral("後処理");
    form->Timer1.start(500);
}

// Repeats the "END" call on each timer tick until Status is neither "TYU" nor empty. Only then
// does it enable the buttons, stop the timer and report, so a test gets one result entry.
void PackSettingsProgram::SP_PollTestSession()
{
    MailSessionControl &c = mailSessionControl();
    Sp_GatRcvSnd_Main(QStringLiteral("END"), c);
    if (c.Status == QLatin1String("TYU") || c.Status.isEmpty())
        return;
    SP_EnableTestButtons();
    form->Timer1.stop();
    const QString label = TestKind == QStringLiteral("受信")     ? QStringLiteral("受信")
                          : TestKind == QStringLiteral("後処理") ? QStringLiteral("テスト後処理")
                                                                : QStringLiteral("？？");
    if (c.Status == QLatin1String("OK")) {
        addLine(nowTime() + QLatin1Char(' ') + label + QStringLiteral("OK"));
    } else {
        addLine(nowTime() + QLatin1Char(' ') + label + QStringLiteral("に異常があります"));
        addLine(QString(9, QLatin1Char(' ')) + c.ErrorText);
        for (const QString &l : c.Advice.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
            addLine(QString(9, QLatin1Char(' ')) + l);
    }
}

// Acts on "WR" (write) and "RE" (read); any other action changes nothing. Reading fills only the
// screen, so the values still have to pass the check and be saved with F12.
void PackSettingsProgram::SP_MailPackSettingsTemplate()
{
    const selection::TemplateChoice choice = selection::SP_ChooseTemplateFile(QStringLiteral("M01"));
    if (choice.action == QLatin1String("WR")) {
        if (!writePackTemplate(choice.path, templateFromScreen(form->values())))
            msgbox::show(QStringLiteral("テンプレートを書き込めません"), msgbox::Icon::Critical);
    } else if (choice.action == QLatin1String("RE")) {
        const std::optional<PackTemplate> t = readPackTemplate(choice.path);
        // No field has been set at this point, so a template that cannot be read leaves the screen
        // as it was.
        if (!t)
            return;
        form->txtMailSmpSvr->setText(t->smtpServer);
        form->txtMailPopSvr->setText(t->pop3Server);
        form->txtMailSnPort->setText(t->smtpPort);
        form->txtMailRvPort->setText(t->pop3Port);
        form->txtMailAcount->setText(t->pop3Account);
        form->txtMailPaswrd->setText(t->pop3Password);
        form->txtMailAcsmtp->setText(t->smtpAccount);
        form->txtMailPasmtp->setText(t->smtpPassword);
        form->txtMailAddres->setText(t->ownAddress);
        form->txtMailMidnas->setText(t->forwardAddress);
        // A template without one of these values leaves the current selection.
        if (t->smtpAuth == QLatin1String("0"))
            form->optSMTP0->setChecked(true);
        else if (t->smtpAuth == QLatin1String("1"))
            form->optSMTP1->setChecked(true);
        else if (t->smtpAuth == QLatin1String("2"))
            form->optSMTP2->setChecked(true);
    }
}

// The program must outlive SP_MailPackSettingsMain, because start() returns while the connected
// slots still refer to it.
static PackSettingsProgram *theProgram = nullptr;

// May be called again: deleting a null pointer does nothing, and an earlier program is destroyed
// before the new one is built, so at most one exists here.
void SP_MailPackSettingsMain(const QStringList &arguments)
{
    delete theProgram;
    theProgram = new PackSettingsProgram(arguments);
    theProgram->start();
}

} // namespace collect
