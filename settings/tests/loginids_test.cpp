// The login-ID editor TAVS100 on a temporary installation holding BOSS (maintenance
// right, password pass2) and CLERK (none, pass1).
#include "menus/tests/menufixture.h"

#include "common/codec.h"
#include "common/msgbox.h"
#include "common/secrets.h"
#include "common/widgets.h"
#include "settings/loginidsforms.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QTest>
#include <QApplication>

namespace {

struct LoginIdsTest : ::testing::Test {
    MenuInstallation inst;
    std::unique_ptr<loginids::Editor> editor;
    QString file;

    void SetUp() override
    {
        ASSERT_TRUE(inst.ok);
        tav::ctx().programCode = QStringLiteral("TAVS100");
        file = login::userFilePath();
        editor = std::make_unique<loginids::Editor>();
        editor->SP_LoginIdMaintenanceMain();
    }
    QStringList fileLines() const { return codec::fromSjis(tavtest::readAll(file)).split(QStringLiteral("\r\n")); }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < editor->list()->List1->count(); ++i)
            out << editor->list()->List1->item(i)->text();
        return out;
    }
    void select(int row) { editor->list()->List1->setCurrentRow(row); }
    // A key as the user types it: to the control that has the focus on that screen.
    void key(QWidget *form, Qt::Key k)
    {
        QWidget *f = QApplication::focusWidget();
        QTest::keyClick(f && (f == form || form->isAncestorOf(f)) ? f : form, k);
    }
    loginids::FRM_TAVS1002 *d() const { return editor->detail(); }
};

TEST(LoginIdLines, RowIdPaddedRightMarkAndMemoButNeverThePassword)
{
    LoginUserEntry full{QStringLiteral("2"), QStringLiteral("ABCDEFGH"), QStringLiteral("secret"), QStringLiteral("店長")};
    LoginUserEntry shortId{QStringLiteral("1"), QStringLiteral("AB"), QStringLiteral("secret"), QString()};
    EXPECT_EQ(loginids::listLine(1, full), QStringLiteral("001:ABCDEFGH 保守可 店長"));
    EXPECT_EQ(loginids::listLine(12, shortId), QStringLiteral("012:AB       　　　 "));
    EXPECT_EQ(loginids::keyOfLine(loginids::listLine(12, shortId)), QStringLiteral("AB      "));
    EXPECT_FALSE(loginids::listLine(1, full).contains(QStringLiteral("secret")));
}

TEST_F(LoginIdsTest, ListShowsTheFileAndTheScreensCarryTheirNames)
{
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("001:BOSS     保守可 "), QStringLiteral("002:CLERK    　　　 ")}));
    EXPECT_TRUE(editor->list()->windowTitle().contains(QStringLiteral("(TAVS1001)")));
    EXPECT_EQ(editor->list()->lblTitle->text(), QStringLiteral("ＩＤの登録修正"));
    EXPECT_EQ(editor->list()->cmdF11->text(), QStringLiteral("F11:追  加"));
    EXPECT_EQ(editor->list()->cmdEsc->text(), QStringLiteral("ESC:メニューへ"));
    EXPECT_NE(editor->list()->findChild<QLabel *>(QStringLiteral("imgHDCopy")), nullptr);
    EXPECT_NE(d()->findChild<QLabel *>(QStringLiteral("imgHDCopy")), nullptr);
    EXPECT_EQ(d()->objectName(), QStringLiteral("FRM_TAVS1002"));
    EXPECT_EQ(d()->txtPS->echoMode(), QLineEdit::Password);
}

TEST_F(LoginIdsTest, F11AddsAnIdWithProtectedPasswordAndTheFileKeepsItsOtherLines)
{
    const QStringList before = fileLines();
    msgbox::Recorder rec;
    key(editor->list(), Qt::Key_F11);
    ASSERT_TRUE(d()->isVisible());
    EXPECT_FALSE(editor->list()->isVisible());
    EXPECT_EQ(d()->lblTitle->text(), QStringLiteral("ＩＤの追加"));
    EXPECT_FALSE(d()->lblGaide->isVisible());
    QTest::keyClicks(d()->txtID, QStringLiteral("new1"));
    QTest::keyClicks(d()->txtPS, QStringLiteral("pw12"));
    d()->chkKn->setChecked(true);
    d()->txtMM->setText(QStringLiteral("レジ係, 朝"));
    key(d(), Qt::Key_F12);
    EXPECT_TRUE(rec.shown.isEmpty());
    EXPECT_FALSE(d()->isVisible());
    EXPECT_TRUE(editor->list()->isVisible());
    EXPECT_EQ(listed().value(2), QStringLiteral("003:new1     保守可 レジ係, 朝"));

    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 4); // three lines, each ended by CR LF
    for (int i = 0; i < 2; ++i) { // same entries; passwords protected afresh
        EXPECT_EQ(lines.at(i).section(QLatin1Char(','), 0, 1), before.at(i).section(QLatin1Char(','), 0, 1));
        EXPECT_EQ(secrets::unprotect(lines.at(i).section(QLatin1Char(','), 2, 2), login::keyFilePath()),
                  i == 0 ? QStringLiteral("pass2") : QStringLiteral("pass1"));
    }
    EXPECT_TRUE(lines.at(3).isEmpty());
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("2,new1,")));
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral(",\"レジ係, 朝\"")));
    EXPECT_FALSE(tavtest::readAll(file).contains("pw12"));
    const QString stored = lines.at(2).section(QLatin1Char(','), 2, 2);
    EXPECT_TRUE(secrets::isProtected(stored));
    EXPECT_EQ(secrets::unprotect(stored, login::keyFilePath()), QStringLiteral("pw12"));
    EXPECT_TRUE(d()->txtPS->text().isEmpty());
}

TEST_F(LoginIdsTest, AddRefusesBlankAndDuplicateIdsWhateverTheirCase)
{
    const QByteArray before = tavtest::readAll(file);
    msgbox::Recorder rec;
    editor->SP_ShowAddIdForm();
    const struct {
        const char *id;
        QString message;
    } cases[] = {{"", maintlist::noIdMessage()},
                 {"  ", maintlist::noIdMessage()},
                 {"boss", loginids::duplicateMessage()},
                 {"Clerk", loginids::duplicateMessage()}};
    for (const auto &c : cases) {
        rec.shown.clear();
        d()->txtID->setText(QString::fromUtf8(c.id));
        d()->cmdF12->click();
        ASSERT_EQ(rec.shown.size(), 1) << c.id;
        EXPECT_EQ(rec.lastText(), c.message) << c.id;
        EXPECT_EQ(rec.shown.last().buttons, msgbox::Buttons::Ok);
        EXPECT_TRUE(d()->isVisible());
        EXPECT_EQ(d()->txtID->text(), QString::fromUtf8(c.id)); // the input stays
    }
    EXPECT_EQ(tavtest::readAll(file), before);
}

TEST_F(LoginIdsTest, NothingSelectedSaysSoAndTheListStays)
{
    msgbox::Recorder rec;
    key(editor->list(), Qt::Key_F12);
    EXPECT_EQ(rec.lastText(),
              QStringLiteral("選択されていません\r該当IDをクリックしてから\r実行をクリックしてください。"));
    EXPECT_TRUE(editor->list()->isVisible());
    EXPECT_FALSE(d()->isVisible());
}

TEST_F(LoginIdsTest, ModifyShowsNoPasswordKeepsItWhenEmptyAndReplacesItWhenTyped)
{
    msgbox::Recorder rec;
    select(1);
    key(editor->list(), Qt::Key_F12);
    ASSERT_TRUE(d()->isVisible());
    EXPECT_EQ(d()->lblTitle->text(), QStringLiteral("ＩＤの修正"));
    EXPECT_TRUE(d()->lblGaide->isVisible());
    EXPECT_EQ(d()->txtID->text(), QStringLiteral("CLERK"));
    EXPECT_TRUE(d()->txtPS->text().isEmpty());
    EXPECT_FALSE(d()->chkKn->isChecked());
    d()->txtID->setText(QStringLiteral("clerk")); // its own ID in another case is no duplicate
    d()->txtMM->setText(QStringLiteral("午後"));
    key(d(), Qt::Key_F12);
    EXPECT_TRUE(rec.shown.isEmpty());
    QList<LoginUserEntry> now = SP_ReadUserFile();
    ASSERT_EQ(now.size(), 2);
    EXPECT_EQ(now.at(1).id, QStringLiteral("clerk"));
    EXPECT_EQ(now.at(1).password, QStringLiteral("pass1"));
    EXPECT_EQ(now.at(1).level, QStringLiteral("1"));
    EXPECT_EQ(now.at(1).memo, QStringLiteral("午後"));

    select(1);
    editor->SP_ShowEditIdForm();
    d()->txtPS->setText(QStringLiteral("new9"));
    d()->cmdF12->click();
    now = SP_ReadUserFile();
    EXPECT_EQ(now.at(1).password, QStringLiteral("new9"));
    EXPECT_EQ(now.at(0).password, QStringLiteral("pass2"));
    EXPECT_TRUE(SP_CheckLogin(QStringLiteral("clerk"), QStringLiteral("new9")).result == QLatin1String("OK"));
}

TEST_F(LoginIdsTest, TheLastMaintenanceRightCannotGoButWithTwoItCan)
{
    const QByteArray before = tavtest::readAll(file);
    msgbox::Recorder rec;
    select(0);
    editor->SP_ShowEditIdForm();
    d()->chkKn->setChecked(false);
    d()->cmdF12->click();
    EXPECT_EQ(rec.lastText(), loginids::lastRightOnUncheckMessage());
    d()->chkKn->setChecked(true);
    d()->txtID->clear();
    d()->cmdF12->click();
    EXPECT_EQ(rec.lastText(), loginids::lastRightOnDeleteMessage());
    EXPECT_EQ(tavtest::readAll(file), before);
    EXPECT_TRUE(d()->isVisible());

    // CLERK gets the right; then BOSS may lose its own.
    d()->cmdEsc->click();
    select(1);
    editor->SP_ShowEditIdForm();
    d()->chkKn->setChecked(true);
    d()->cmdF12->click();
    select(0);
    editor->SP_ShowEditIdForm();
    d()->chkKn->setChecked(false);
    rec.shown.clear();
    d()->cmdF12->click();
    EXPECT_TRUE(rec.shown.isEmpty());
    EXPECT_EQ(SP_ReadUserFile().at(0).level, QStringLiteral("1"));
    EXPECT_TRUE(fileLines().at(0).startsWith(QStringLiteral("1,BOSS,")));
}

TEST_F(LoginIdsTest, BlankIdDeletesAfterOkOnlyAndEscStoresNothing)
{
    const QByteArray before = tavtest::readAll(file);
    msgbox::Recorder rec(msgbox::Answer::Cancel);
    select(1);
    editor->SP_ShowEditIdForm();
    d()->txtID->setText(QStringLiteral(" "));
    d()->cmdF12->click();
    EXPECT_EQ(rec.lastText(), QStringLiteral("ID が空白です\r削除していいですか\r"));
    EXPECT_EQ(rec.shown.last().buttons, msgbox::Buttons::OkCancel);
    EXPECT_TRUE(d()->isVisible());
    EXPECT_EQ(tavtest::readAll(file), before);

    key(d(), Qt::Key_Escape);
    EXPECT_FALSE(d()->isVisible());
    EXPECT_TRUE(editor->list()->isVisible());
    EXPECT_EQ(tavtest::readAll(file), before);
    EXPECT_EQ(listed().size(), 2);

    rec.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    select(1);
    editor->SP_ShowEditIdForm();
    d()->txtID->clear();
    d()->cmdF12->click();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("001:BOSS     保守可 ")});
    // One line left; passwords are protected afresh at every write.
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("2,BOSS,")));
    EXPECT_TRUE(lines.at(0).endsWith(QLatin1Char(',')));
    EXPECT_EQ(secrets::unprotect(lines.at(0).section(QLatin1Char(','), 2, 2), login::keyFilePath()),
              QStringLiteral("pass2"));
}

TEST_F(LoginIdsTest, MissingFileListsNothingAndTheFirstIdCanBeAdded)
{
    ASSERT_TRUE(QFile::remove(file));
    editor->SP_ListLoginIds();
    EXPECT_EQ(editor->list()->List1->count(), 0);
    msgbox::Recorder rec;
    editor->SP_ShowAddIdForm();
    d()->txtID->setText(QStringLiteral("FIRST"));
    d()->cmdF12->click();
    EXPECT_TRUE(rec.shown.isEmpty());
    const QList<LoginUserEntry> now = SP_ReadUserFile();
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(now.at(0).level, QStringLiteral("1"));
    EXPECT_EQ(now.at(0).password, QString());
}

TEST_F(LoginIdsTest, AFailedWriteSaysSoAndKeepsTheInput)
{
    // A folder in the file's place: nothing can be written there.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/keep")));
    editor->SP_ListLoginIds();
    msgbox::Recorder rec;
    editor->SP_ShowAddIdForm();
    d()->txtID->setText(QStringLiteral("X1"));
    d()->txtPS->setText(QStringLiteral("pw"));
    d()->cmdF12->click();
    EXPECT_EQ(rec.lastText(), login::writeFailedMessage(file));
    EXPECT_TRUE(d()->isVisible());
    EXPECT_EQ(d()->txtID->text(), QStringLiteral("X1"));
    EXPECT_TRUE(QFileInfo(file + QStringLiteral("/keep")).isDir());
}

TEST_F(LoginIdsTest, IdAndPasswordTakeEightHalfWidthCharactersOnly)
{
    editor->SP_ShowAddIdForm();
    QTest::keyClicks(d()->txtID, QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(d()->txtID->text(), QStringLiteral("ABCDEFGH"));
    d()->txtPS->clear();
    for (const QString &t : {QStringLiteral("あ"), QStringLiteral("a"), QStringLiteral(","), QStringLiteral("b")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, t);
        QApplication::sendEvent(d()->txtPS, &press);
    }
    EXPECT_EQ(d()->txtPS->text(), QStringLiteral("ab"));
}

TEST_F(LoginIdsTest, TheMemoTakes255CharactersFullWidthOnesToo)
{
    editor->SP_ShowAddIdForm();
    for (int i = 0; i < 260; ++i) { // あ, two bytes each
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x3042)));
        QApplication::sendEvent(d()->txtMM, &press);
    }
    EXPECT_EQ(d()->txtMM->text(), QString(255, QChar(0x3042)));
}

} // namespace

namespace {

TEST_F(LoginIdsTest, DoubleClickOpensTheLineAndThePanelsFollowTheSettings)
{
    QListWidget *l = editor->list()->List1;
    const QRect r = l->visualItemRect(l->item(0));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(d()->isVisible());
    EXPECT_EQ(d()->txtID->text(), QStringLiteral("BOSS"));
    EXPECT_TRUE(d()->chkKn->isChecked());

    auto *out = editor->list()->findChild<QWidget *>(QStringLiteral("pnlOUT"));
    auto *dbg = editor->list()->findChild<QWidget *>(QStringLiteral("pnlDEBUG"));
    ASSERT_NE(out, nullptr);
    ASSERT_NE(dbg, nullptr);
    tav::ctx().settings.outputPort = QStringLiteral("LPT");
    tav::ctx().settings.debugSwitch = 0;
    editor->list()->loadScreen();
    EXPECT_FALSE(out->isVisibleTo(editor->list()));
    EXPECT_FALSE(dbg->isVisibleTo(editor->list()));
    tav::ctx().settings.outputPort = QStringLiteral("FIL");
    tav::ctx().settings.debugSwitch = 1;
    editor->list()->loadScreen();
    EXPECT_TRUE(out->isVisibleTo(editor->list()));
    EXPECT_TRUE(dbg->isVisibleTo(editor->list()));
    EXPECT_EQ(editor->list()->findChild<QLabel *>(QStringLiteral("lblOUT"))->text(), QStringLiteral("ＦＩＬ"));
}

} // namespace
