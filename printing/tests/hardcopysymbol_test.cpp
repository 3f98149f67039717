/*
 * Checks that a click on the hard copy image captures the whole form, by letting a runner receive
 * the dialog and note the size of its picture.
 */
#include "printing/hardcopy.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

TEST(HardCopySymbol, CapturesItsForm)
{
    QWidget form;
    form.resize(300, 200);
    auto *text = new QLabel(QStringLiteral("保守メニュー"), &form);
    text->setGeometry(40, 40, 200, 30);
    QLabel *hd = printing::addHardCopyImage(&form, &form, QRect(0, 0, 32, 32));
    form.show();
    ASSERT_EQ(hd->objectName(), QStringLiteral("imgHDCopy"));
    EXPECT_FALSE(hd->pixmap().isNull());

    int shown = 0;
    QSize captured;
    printing::setHardCopyRunner([&](printing::FRM_HDCOPY &dlg) {
        ++shown;
        captured = dlg.picture().size();
    });
    QTest::mouseClick(hd, Qt::LeftButton);
    // The runner refers to locals of this test, so it is taken out before they go.
    printing::setHardCopyRunner({});
    EXPECT_EQ(shown, 1);
    // The whole window, its frame included (the offscreen platform draws a thin one).
    EXPECT_EQ(captured, form.frameGeometry().size() * form.devicePixelRatioF());
}
