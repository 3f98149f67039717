// The label-sheet size editor TAVS900 on a temporary installation.
#include "menus/tests/menufixture.h"

#include "common/codec.h"
#include "common/msgbox.h"
#include "common/widgets.h"
#include "settings/labelsheeteditforms.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using labelsheetedit::checkInput;

LabelSheetDefinition sheet(const QString &id, const QString &a, const QString &b, const QString &c, const QString &e,
                           const QString &down, const QString &across, const QString &d = QString())
{
    LabelSheetDefinition s;
    s.id = id;
    s.a = a;
    s.b = b;
    s.c = c;
    s.d = d;
    s.e = e;
    s.down = down;
    s.across = across;
    return s;
}

TEST(LabelSheetCheck, MarginsRowsColumnsAndDigitsInTheirOrder)
{
    labelsheetedit::Table t;
    t.mode = QStringLiteral("ADD");
    const QString digits = labelsheetedit::digitsMessage();
    const struct {
        LabelSheetDefinition in;
        QString result, message, focus;
    } cases[] = {
        {sheet("1", "20.3", "83.8", "42.3", "20.3", "6", "2", "3.8"), "OK", "", ""}, // the example sheet
        {sheet("1", "", "", "", "", "6", "2"), "OK", "", ""},
        {sheet("1", "277", "", "", "", "", ""), "OK", "", ""},
        {sheet("1", "277.1", "", "", "", "", ""), "NG",
         "下の余白は少なくとも２０mmは必要です\r現在下余白以外は 277.1 となっています。", "txtPrmA"},
        {sheet("1", "", "90", "", "20", "", "2"), "OK", "", ""},
        {sheet("1", "", "90", "", "20.1", "", "2"), "NG",
         "右の余白は少なくとも１０mmは必要です\r現在右余白以外は 200.1 となっています。これを 200 以内にしてください",
         "txtPrmA"},
        {sheet("1", "", "", "", "", "6.5", ""), "NG", "６以内を指定してください", "txtPrmT"},
        {sheet("1", "", "", "", "", "7", ""), "NG", "６以内を指定してください", "txtPrmT"},
        {sheet("1", "", "", "", "", "", "3"), "NG", "２以内を指定してください", "txtPrmY"},
        {sheet("1", "", "", "1.2.3", "", "", ""), "OK", "", ""}, // does not convert: counts as 0
        {sheet("1", "280", "", "", "", "7", ""), "NG",
         "下の余白は少なくとも２０mmは必要です\r現在下余白以外は 280.0 となっています。", "txtPrmA"},
        {sheet("1", "1", "", "", "", "-1", ""), "NG", digits, "txtPrmT"},
        {sheet("1", "-1", "", "", "", "9", ""), "NG", digits, "txtPrmA"},
        {sheet("A1", "", "", "", "", "", ""), "NG", digits, "txtID"},
        {sheet("", "", "", "", "", "6", "2"), "NG", "ID を入力していません", "txtID"},
    };
    for (const auto &c : cases) {
        const labelsheetedit::Check r = checkInput(t, c.in);
        EXPECT_EQ(r.result, c.result) << c.in.a.toStdString() << "/" << c.in.down.toStdString();
        EXPECT_EQ(r.message, c.message) << c.in.a.toStdString();
        EXPECT_EQ(r.focus, c.focus) << c.in.a.toStdString();
        EXPECT_EQ(r.critical, c.message == digits);
    }
    EXPECT_EQ(labelsheetedit::formatMillimetres(0.5f), QStringLiteral(".5"));
    EXPECT_EQ(labelsheetedit::formatMillimetres(274.1f), QStringLiteral("274.1"));
}

TEST(LabelSheetCheck, DuplicatesCompareTheIdExactly)
{
    labelsheetedit::Table t;
    t.sheets = {sheet("1", "", "", "", "", "", ""), sheet("20", "", "", "", "", "", "")};
    t.mode = QStringLiteral("ADD");
    EXPECT_EQ(checkInput(t, sheet(" 1 ", "", "", "", "", "", "")).message, QStringLiteral("すでに同じIDがあります。"));
    EXPECT_EQ(checkInput(t, sheet("01", "", "", "", "", "", "")).result, QStringLiteral("OK"));
    t.mode = QStringLiteral("UPD");
    t.selected = 2;
    EXPECT_EQ(checkInput(t, sheet("20", "", "", "", "", "", "")).result, QStringLiteral("OK"));
    EXPECT_EQ(checkInput(t, sheet("1", "", "", "", "", "", "")).result, QStringLiteral("NG"));
    EXPECT_EQ(checkInput(t, sheet("", "", "", "", "", "", "")).result, QStringLiteral("ASK"));
    EXPECT_EQ(checkInput(t, sheet("", "", "", "", "", "", ""), true).result, QStringLiteral("OK"));
    // After OK on the deletion question the other checks still run in their order.
    EXPECT_EQ(checkInput(t, sheet("", "", "", "", "", "9", ""), true).message, QStringLiteral("６以内を指定してください"));
    EXPECT_EQ(checkInput(t, sheet("", "", "", "", "", "", "3"), true).message, QStringLiteral("２以内を指定してください"));
    EXPECT_EQ(checkInput(t, sheet("", "280", "", "", "", "", ""), true).focus, QStringLiteral("txtPrmA"));
}

struct LabelSheetEditTest : ::testing::Test {
    MenuInstallation inst;
    std::unique_ptr<labelsheetedit::Editor> editor;
    QString file;

    void SetUp() override
    {
        ASSERT_TRUE(inst.ok);
        tav::ctx().programCode = QStringLiteral("TAVS900");
        file = labelSheetFilePath();
        ASSERT_TRUE(textfile::writeFileAtomic(
            file, codec::toSjis(QStringLiteral("1,エーワン 12面,20.3,83.8,42.3,3.8,20.3,2,6\r\n"
                                               "22,宛名 10面,21,86.4,50.8,2.5,18.6,2,5\r\n"))));
        editor = std::make_unique<labelsheetedit::Editor>();
        editor->SP_LabelSizeMaintenanceMain();
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < editor->list()->List1->count(); ++i)
            out << editor->list()->List1->item(i)->text();
        return out;
    }
    void key(QWidget *form, Qt::Key k)
    {
        QWidget *f = QApplication::focusWidget();
        QTest::keyClick(f && (f == form || form->isAncestorOf(f)) ? f : form, k);
    }
    labelsheetedit::FRM_TAVS9002 *d() const { return editor->detail(); }
    QString text() const { return codec::fromSjis(tavtest::readAll(file)); }
};

TEST_F(LabelSheetEditTest, ListAndNewDefinitionWithItsDefaults)
{
    EXPECT_EQ(listed(), (QStringList{"001:1        エーワン 12面", "002:22       宛名 10面"}));
    EXPECT_EQ(editor->list()->lblTitle->text(), QStringLiteral("タックシールサイズの設定"));
    EXPECT_NE(d()->findChild<QLabel *>(QStringLiteral("imgHDCopy")), nullptr);
    EXPECT_FALSE(d()->Image1->pixmap().isNull());
    msgbox::Recorder rec;
    key(editor->list(), Qt::Key_F11);
    ASSERT_TRUE(d()->isVisible());
    EXPECT_EQ(d()->lblTitle->text(), QStringLiteral("タックシールサイズＩＤの追加"));
    EXPECT_FALSE(d()->lblGaide->isVisible());
    EXPECT_EQ(d()->txtPrmT->text(), QStringLiteral("6"));
    EXPECT_EQ(d()->txtPrmY->text(), QStringLiteral("2"));
    EXPECT_TRUE(d()->txtPrmA->text().isEmpty());
    QTest::keyClicks(d()->txtID, QStringLiteral("01"));
    key(d(), Qt::Key_F12);
    EXPECT_TRUE(rec.shown.isEmpty());
    EXPECT_FALSE(d()->isVisible());
    EXPECT_EQ(text(), QStringLiteral("1,エーワン 12面,20.3,83.8,42.3,3.8,20.3,2,6\r\n"
                                     "22,宛名 10面,21,86.4,50.8,2.5,18.6,2,5\r\n"
                                     "01,,,,,,,2,6\r\n")); // 1 and 01 side by side
    EXPECT_EQ(listed().size(), 3);
}

TEST_F(LabelSheetEditTest, ModifyStoresTheTextsAsTypedAndRefusalsKeepTheInput)
{
    const QString before = text();
    msgbox::Recorder rec;
    editor->list()->List1->setCurrentRow(1);
    key(editor->list(), Qt::Key_F12);
    ASSERT_TRUE(d()->isVisible());
    EXPECT_EQ(d()->lblTitle->text(), QStringLiteral("タックシールサイズＩＤの修正"));
    EXPECT_TRUE(d()->lblGaide->isVisible());
    EXPECT_EQ(d()->txtPrmB->text(), QStringLiteral("86.4"));
    EXPECT_EQ(d()->txtPrmT->text(), QStringLiteral("5"));

    d()->txtPrmD->setText(QStringLiteral("-2"));
    d()->cmdF12->click();
    EXPECT_EQ(rec.lastText(), labelsheetedit::digitsMessage());
    EXPECT_EQ(rec.shown.last().icon, msgbox::Icon::Critical);
    EXPECT_EQ(QApplication::focusWidget(), d()->txtPrmD);
    d()->txtPrmD->setText(QStringLiteral("2.5"));
    d()->txtPrmT->setText(QStringLiteral("7"));
    d()->cmdF12->click(); // too many rows and no room below: the margin is told first
    EXPECT_EQ(rec.lastText(), labelsheetedit::bottomMarginMessage(50.8f * 7 + 21));
    EXPECT_TRUE(rec.lastText().contains(QStringLiteral(" 376.6 ")));
    EXPECT_EQ(QApplication::focusWidget(), d()->txtPrmA);
    EXPECT_EQ(text(), before);

    d()->txtPrmT->setText(QStringLiteral("4"));
    d()->txtMM->setText(QStringLiteral("宛名, 8面"));
    rec.shown.clear();
    d()->cmdF12->click();
    EXPECT_TRUE(rec.shown.isEmpty());
    EXPECT_EQ(text(), QStringLiteral("1,エーワン 12面,20.3,83.8,42.3,3.8,20.3,2,6\r\n"
                                     "22,\"宛名, 8面\",21,86.4,50.8,2.5,18.6,2,4\r\n"));
    EXPECT_EQ(listed().at(1), QStringLiteral("002:22       宛名, 8面"));
}

TEST_F(LabelSheetEditTest, BlankIdDeletesAfterOkAndEscSavesNothing)
{
    const QString before = text();
    msgbox::Recorder rec(msgbox::Answer::Cancel);
    editor->list()->List1->setCurrentRow(0);
    editor->SP_EditLabelSize();
    d()->txtID->clear();
    d()->cmdF12->click();
    EXPECT_EQ(rec.lastText(), QStringLiteral("ID が空白です\r削除していいですか\r"));
    EXPECT_TRUE(d()->isVisible());
    EXPECT_EQ(text(), before);
    key(d(), Qt::Key_Escape);
    EXPECT_FALSE(d()->isVisible());
    EXPECT_EQ(text(), before);

    rec.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    editor->list()->List1->setCurrentRow(0);
    editor->SP_EditLabelSize();
    d()->txtID->setText(QStringLiteral("  "));
    d()->cmdF12->click();
    EXPECT_EQ(text(), QStringLiteral("22,宛名 10面,21,86.4,50.8,2.5,18.6,2,5\r\n"));
    EXPECT_EQ(listed(), QStringList{"001:22       宛名 10面"});

    // After OK the remaining checks still stop a definition with too many rows.
    const QString kept = text();
    editor->list()->List1->setCurrentRow(0);
    editor->SP_EditLabelSize();
    d()->txtID->clear();
    d()->txtPrmT->setText(QStringLiteral("9"));
    d()->cmdF12->click();
    EXPECT_TRUE(rec.lastText().startsWith(QStringLiteral("下の余白は少なくとも２０mmは必要です")));
    EXPECT_TRUE(d()->isVisible());
    EXPECT_EQ(text(), kept);
    key(d(), Qt::Key_Escape);
}

TEST_F(LabelSheetEditTest, TheNameTakes255CharactersFullWidthOnesToo)
{
    editor->SP_NewLabelSize();
    for (int i = 0; i < 260; ++i) { // タ, two bytes each
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x30BF)));
        QApplication::sendEvent(d()->txtMM, &press);
    }
    EXPECT_EQ(d()->txtMM->text(), QString(255, QChar(0x30BF)));
    key(d(), Qt::Key_Escape);
}

TEST_F(LabelSheetEditTest, NothingSelectedAndAFailedWriteSaySo)
{
    msgbox::Recorder rec;
    editor->SP_EditLabelSize();
    EXPECT_EQ(rec.lastText(), QStringLiteral("選択されていません\r該当IDをクリックしてから\r実行をクリックしてください。"));
    EXPECT_FALSE(d()->isVisible());

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/keep")));
    editor->SP_NewLabelSize();
    d()->txtID->setText(QStringLiteral("5"));
    d()->cmdF12->click();
    EXPECT_EQ(rec.lastText(), maintlist::writeFailedMessage(file));
    EXPECT_TRUE(d()->isVisible());
    EXPECT_EQ(d()->txtID->text(), QStringLiteral("5"));
}

} // namespace
