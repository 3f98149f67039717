#include "common/testsupport/layoutcheck.h"
#include "common/msgbox.h"
#include "printing/fontchooser.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace printing;

namespace {

TEST(FontChooser, OffersJapaneseAndMarkedNamesOnly)
{
    const QStringList printer{QStringLiteral("IPAGothic"),  QStringLiteral("ARIAL"),       QStringLiteral("Courier New 10"),
                              QStringLiteral("ＭＳ 明朝"),   QStringLiteral("@ＭＳ 明朝"),  QStringLiteral("$Symbol"),
                              QStringLiteral("%文字"),       QStringLiteral("Noto-Sans"),   QStringLiteral("DejaVu.Serif"),
                              QStringLiteral("IPAGothic")};
    // Lower-case letters count as plain: "IPAGothic" and "Courier New 10" are Latin-only.
    EXPECT_EQ(offeredFontNames(printer),
              (QStringList{QStringLiteral("ＭＳ 明朝"), QStringLiteral("Noto-Sans"), QStringLiteral("DejaVu.Serif")}));
}

// Under a locale other than Japanese the desktop names its Japanese fonts in
// Latin letters: they are offered because they write Japanese.
TEST(FontChooser, JapaneseFontsWithLatinNamesAreOffered)
{
    const QStringList printer{QStringLiteral("IPAGothic"), QStringLiteral("DejaVu Sans"), QStringLiteral("IPAMincho"),
                              QStringLiteral("@IPAMincho"), QStringLiteral("ＭＳ 明朝")};
    const QStringList japanese{QStringLiteral("IPAGothic"), QStringLiteral("IPAMincho"), QStringLiteral("@IPAMincho")};
    EXPECT_EQ(offeredFontNames(printer, japanese),
              (QStringList{QStringLiteral("IPAGothic"), QStringLiteral("IPAMincho"), QStringLiteral("ＭＳ 明朝")}));
}

// The fonts of this desktop, in the locale the tests run in (C.UTF-8, as the
// suite's start script sets it): the installed IPA fonts are on the list.
TEST(FontChooser, TheInstalledJapaneseFontsAreOfferedInAnyLocale)
{
    QStringList offered;
    setFontChooserRunner([&](FRM_FontGet &dlg) {
        for (int i = 0; i < dlg.list1->count(); ++i)
            offered << dlg.list1->item(i)->text();
        dlg.cmdCan->click();
    });
    SP_ChooseFont(QStringLiteral("IPAMincho"));
    setFontChooserRunner({});
    EXPECT_FALSE(offered.filter(QStringLiteral("IPA")).isEmpty()) << offered.join(", ").toStdString();
    for (const QString &f : offered)
        EXPECT_TRUE(offeredFontNames({f}, QFontDatabase::families(QFontDatabase::Japanese)).size() == 1) << f.toStdString();
}

class FontChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPrinterFontSource([] {
            return QStringList{QStringLiteral("IPAPGothic_B"), QStringLiteral("ＭＳ 明朝"), QStringLiteral("@ＭＳ 明朝"),
                               QStringLiteral("ＭＳ ゴシック")};
        });
    }
    void TearDown() override
    {
        setPrinterFontSource({});
        setFontChooserRunner({});
    }
};

TEST_F(FontChoice, ChooseGivesTheSelectedFontAndSEN)
{
    setFontChooserRunner([](FRM_FontGet &dlg) {
        EXPECT_EQ(tavtest::layoutFaultText(&dlg), "");
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("フォントの選択"));
        ASSERT_EQ(dlg.list1->count(), 3);
        EXPECT_EQ(dlg.list1->currentItem()->text(), QStringLiteral("ＭＳ 明朝")); // the font in use
        auto items = dlg.list1->findItems(QStringLiteral("ＭＳ ゴシック"), Qt::MatchExactly);
        dlg.list1->setCurrentItem(items.first());
        QTest::keyClick(&dlg, Qt::Key_F12);
    });
    EXPECT_EQ(SP_ChooseFont(QStringLiteral("ＭＳ 明朝")), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(FontChoiceStatus, QStringLiteral("SEN"));
}

TEST_F(FontChoice, CancelKeepsTheFontInUseAndCAN)
{
    for (bool byKey : {false, true}) {
        setFontChooserRunner([byKey](FRM_FontGet &dlg) {
            dlg.list1->setCurrentRow(0);
            if (byKey)
                QTest::keyClick(&dlg, Qt::Key_Escape);
            else
                dlg.findChild<QPushButton *>(QStringLiteral("cmdCan"))->click();
        });
        // Not on the printer, and only differing in case from nothing: kept exactly.
        EXPECT_EQ(SP_ChooseFont(QStringLiteral("Century")), QStringLiteral("Century"));
        EXPECT_EQ(FontChoiceStatus, QStringLiteral("CAN"));
    }
}

TEST_F(FontChoice, ChoosingNothingWarnsAndKeepsTheWindow)
{
    msgbox::Recorder boxes;
    FontChoiceStatus = QStringLiteral("CAN");
    setFontChooserRunner([&](FRM_FontGet &dlg) {
        EXPECT_EQ(dlg.list1->currentRow(), -1); // "ｍｓ 明朝" differs in case: nothing preselected
        dlg.cmdSen->click();
        EXPECT_EQ(boxes.lastText(), QStringLiteral("フォントが選択されていません"));
        EXPECT_EQ(FontChoiceStatus, QStringLiteral("CAN"));
        // A double click chooses at once.
        QListWidgetItem *item = dlg.list1->item(0);
        dlg.list1->setCurrentItem(item);
        emit dlg.list1->itemDoubleClicked(item);
        EXPECT_EQ(FontChoiceStatus, QStringLiteral("SEN"));
    });
    EXPECT_EQ(SP_ChooseFont(QStringLiteral("ｍｓ 明朝")), QStringLiteral("IPAPGothic_B"));
}

} // namespace
