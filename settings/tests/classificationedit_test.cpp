// The classification editor TAVS200 on a temporary installation.
#include "menus/tests/menufixture.h"

#include "common/codec.h"
#include "common/msgbox.h"
#include "common/widgets.h"
#include "settings/classificationeditforms.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// A line of the file as the shop's other programs read it: 42 quoted fields, each followed by a comma.
QString expectedLine(const QString &code, const QString &name, const QStringList &items, bool withCodes)
{
    QString line = QStringLiteral("\"%1\",\"%2\",").arg(code, name);
    for (int j = 1; j <= 20; ++j)
        line += QStringLiteral("\"%1\",\"%2\",")
                    .arg(withCodes ? QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0')) : QString(), items.value(j - 1));
    return line;
}

const QStringList occupation{"会社員", "管理職", "会社経営", "公務員", "自営業", "アルバイト", "教員", "学生", "主婦", "無職", "その他"};

struct ClassificationEditTest : ::testing::Test {
    MenuInstallation inst;
    std::unique_ptr<classificationedit::Editor> editor;
    QString file;

    void SetUp() override
    {
        ASSERT_TRUE(inst.ok);
        tav::ctx().programCode = QStringLiteral("TAVS200");
        file = classificationFilePath();
        QFile::remove(file);
        editor = std::make_unique<classificationedit::Editor>();
        editor->SP_ClassificationMaintenanceMain();
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < editor->list()->List1->count(); ++i)
            out << editor->list()->List1->item(i)->text();
        return out;
    }
    void open(int row)
    {
        editor->list()->List1->setCurrentRow(row);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : editor->list(), Qt::Key_F12);
    }
    classificationedit::FRM_TAVS2002 *d() const { return editor->detail(); }
    QByteArray bytes() const { return tavtest::readAll(file); }
};

TEST_F(ClassificationEditTest, WithoutAFileSavingTheOccupationSampleWritesEightQuotedLines)
{
    EXPECT_EQ(listed(), (QStringList{"1:", "2:", "3:", "4:"}));
    EXPECT_EQ(editor->list()->findChild<QPushButton *>(QStringLiteral("cmdF11")), nullptr);
    EXPECT_EQ(editor->list()->lblTitle->text(), QStringLiteral("分類情報の設定"));
    msgbox::Recorder rec; // answers OK
    open(1);
    ASSERT_TRUE(d()->isVisible());
    d()->cmdMiho1->click();
    EXPECT_EQ(rec.lastText(), QStringLiteral("職業分類の見本を設定してもよろしいですか？"));
    EXPECT_EQ(rec.shown.last().icon, msgbox::Icon::Question);
    EXPECT_EQ(d()->txtNAM->text(), QStringLiteral("職業"));
    EXPECT_EQ(d()->txtBun[10]->text(), QStringLiteral("その他"));
    EXPECT_FALSE(QFile::exists(file)); // nothing saved before F12
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    EXPECT_FALSE(d()->isVisible());
    EXPECT_EQ(listed().at(1), QStringLiteral("2:職業"));

    QString expected;
    for (int n = 1; n <= 8; ++n)
        expected += (n == 2 ? expectedLine("02", "職業", occupation, true)
                            : expectedLine(QStringLiteral("0%1").arg(n), QString(), {}, false))
                  + QStringLiteral("\r\n");
    EXPECT_EQ(bytes(), codec::toSjis(expected));
}

TEST_F(ClassificationEditTest, ItemNamesNeedAClassificationNameButAnEmptyOneEmptiesIt)
{
    msgbox::Recorder rec;
    open(0);
    d()->txtBun[3]->setText(QStringLiteral("車"));
    d()->cmdF12->click();
    EXPECT_EQ(rec.lastText(), QStringLiteral("項目名称が入力されています。\r分類名を入力してください。"));
    EXPECT_TRUE(d()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), d()->txtNAM);
    EXPECT_FALSE(QFile::exists(file));

    d()->txtNAM->setText(QStringLiteral("  趣味, 他 "));
    d()->cmdF12->click();
    EXPECT_EQ(listed().at(0), QStringLiteral("1:趣味, 他"));
    EXPECT_TRUE(codec::fromSjis(bytes()).startsWith(QStringLiteral("\"01\",\"趣味, 他\",\"01\",\"\",\"02\",\"\",\"03\",\"\",\"04\",\"車\",")));
    EXPECT_EQ(editor->table().at(0).name, QStringLiteral("趣味, 他")); // the comma survives the quotes

    // Clearing and saving: empty name, 20 empty items, each with its code.
    open(0);
    d()->cmdAllClr->click();
    EXPECT_EQ(rec.lastText(), QStringLiteral("この分類の入力を全てクリアしてもよろしいですか？"));
    rec.shown.clear();
    d()->cmdF12->click();
    EXPECT_TRUE(rec.shown.isEmpty());
    EXPECT_EQ(codec::fromSjis(bytes()).section(QStringLiteral("\r\n"), 0, 0), expectedLine("01", QString(), {}, true));
}

TEST_F(ClassificationEditTest, CancelledSampleAndEscLeaveEverythingAsItWas)
{
    msgbox::Recorder rec(msgbox::Answer::Cancel);
    open(2);
    d()->txtNAM->setText(QStringLiteral("地域"));
    d()->cmdMiho2->click();
    EXPECT_EQ(rec.lastText(), QStringLiteral("興味分類の見本を設定してもよろしいですか？"));
    EXPECT_EQ(d()->txtNAM->text(), QStringLiteral("地域"));
    rec.answer = [](const msgbox::Shown &) { return msgbox::Answer::Ok; };
    d()->cmdMiho2->click();
    EXPECT_EQ(d()->txtNAM->text(), QStringLiteral("興味"));
    EXPECT_EQ(d()->txtBun[0]->text(), QStringLiteral("釣り"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(d()->isVisible());
    EXPECT_TRUE(editor->list()->isVisible());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(listed().at(2), QStringLiteral("3:"));
}

TEST_F(ClassificationEditTest, ExistingRecordsFiveToEightAndOtherClassificationsAreKept)
{
    QString text;
    for (int n = 1; n <= 8; ++n)
        text += expectedLine(QStringLiteral("0%1").arg(n), QStringLiteral("分類%1").arg(n), {QStringLiteral("項目%1").arg(n)}, true)
              + QStringLiteral("\r\n");
    ASSERT_TRUE(textfile::writeFileAtomic(file, codec::toSjis(text)));
    editor->SP_ListClassificationItems();
    EXPECT_EQ(listed(), (QStringList{"1:分類1", "2:分類2", "3:分類3", "4:分類4"}));
    msgbox::Recorder rec;
    open(3);
    EXPECT_EQ(d()->txtNAM->text(), QStringLiteral("分類4"));
    EXPECT_EQ(d()->txtBun[0]->text(), QStringLiteral("項目4"));
    d()->txtBun[19]->setText(QStringLiteral("最後"));
    d()->cmdF12->click();
    QStringList lines = codec::fromSjis(bytes()).split(QStringLiteral("\r\n"));
    QStringList want = text.split(QStringLiteral("\r\n"));
    want[3] = expectedLine("04", "分類4", {"項目4", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "最後"}, true);
    EXPECT_EQ(lines, want);
}

TEST_F(ClassificationEditTest, NothingSelectedAndAFailedWriteSaySo)
{
    msgbox::Recorder rec;
    editor->SP_OpenClassificationItem();
    EXPECT_EQ(rec.lastText(), QStringLiteral("選択されていません\r該当の分類名をクリックしてから\r実行をクリックしてください。"));
    EXPECT_FALSE(d()->isVisible());

    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/keep"))); // nothing can be written in the file's place
    open(0);
    d()->txtNAM->setText(QStringLiteral("職業"));
    d()->cmdF12->click();
    EXPECT_EQ(rec.lastText(), maintlist::writeFailedMessage(file));
    EXPECT_TRUE(d()->isVisible());
    EXPECT_EQ(d()->txtNAM->text(), QStringLiteral("職業"));
    EXPECT_TRUE(QFileInfo(file).isDir());
}

} // namespace
