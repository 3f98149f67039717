/*
 * Drives the hard copy dialog from SP_HardCopyForm to the printed page with nobody at the screen.
 * The fixture replaces the dialog's modal display with a runner that takes the next function from
 * steps and lets it look at the dialog and press its buttons. Steps therefore have to be queued
 * before SP_HardCopyForm is called, one for each time the dialog is expected to appear. prints
 * counts how often a print target was requested, and the page itself goes to a PDF file in a
 * temporary folder. The printer list and current printer are shared by the whole program, so tests
 * set what they depend on.
 */
#include "common/testsupport/layoutcheck.h"
#include "common/testsupport/testsupport.h"
#include "printing/pdfprinter.h"
#include "common/files.h"
#include "common/msgbox.h"
#include "printing/hardcopy.h"
#include "printing/printersettings.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace printing;

namespace {

// Waits up to 20 seconds and returns standard output only; a program that cannot start gives an
// empty text, which the callers' checks then report.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A small screen to copy, a PDF writer in place of the printer, and the
// dialog's answers given in turn.
class HardCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<QWidget>();
        form->resize(240, 120);
        auto *l = new QVBoxLayout(form.get());
        label = new QLabel(QStringLiteral("顧客登録"), form.get());
        l->addWidget(label);
        // Each request counts as one print and starts a new writer on the same path. The fixture
        // keeps ownership, so the pointer handed out is valid only until the next request or until
        // writer is reset.
        hardcopy::setPrintTarget([this]() -> QPagedPaintDevice * {
            ++prints;
            writer = std::make_unique<QPdfWriter>(pdfPath());
            return writer.get();
        });
        hardcopy::setPageArea(QSize(800, 560));
        setHardCopyRunner([this](FRM_HDCOPY &dlg) {
            // ASSERT returns from this lambda only: a dialog with no step left fails the test and
            // comes back unanswered instead of waiting for input.
            ASSERT_FALSE(steps.empty()) << "dialog shown more often than expected";
            auto step = steps.front();
            // Taken off the queue before it runs, so a step that makes the dialog appear again
            // finds the next step at the front.
            steps.pop_front();
            step(dlg);
        });
        // "Office A" is there twice on purpose of the list tests: names need not be unique, and
        // the panel shows both entries.
        printers::setInstalledSource([] { return QStringList{QStringLiteral("Office A"), QStringLiteral("Label B"), QStringLiteral("Office A")}; });
    }
    // The runner and the print target capture this, so they are removed before the fixture goes
    // away.
    void TearDown() override
    {
        setHardCopyRunner({});
        hardcopy::setPrintTarget({});
        hardcopy::setPageArea({});
        printers::setInstalledSource({});
        writer.reset();
    }
    QString pdfPath() const { return dir.filePath(QStringLiteral("hardcopy.pdf")); }
    static void click(FRM_HDCOPY &dlg, const char *name) { dlg.findChild<QPushButton *>(QString::fromLatin1(name))->click(); }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> form;
    QLabel *label = nullptr;
    std::unique_ptr<QPdfWriter> writer;
    int prints = 0;
    std::deque<std::function<void(FRM_HDCOPY &)>> steps;
};

TEST(HardCopyTexts, DateAndMessages)
{
    EXPECT_EQ(hardcopy::dateText(QDateTime(QDate(2011, 1, 27), QTime(9, 5, 3))), QStringLiteral("2011/01/27 09:05:03"));
    // With no printer name the message starts at its particle; the printer panel shows this same
    // text when nothing was selected.
    EXPECT_EQ(hardcopy::printerSetMessage(QString()), QStringLiteral("に設定しました"));
    EXPECT_EQ(hardcopy::clipboardEmptyMessage(),
              QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞに画面がありません\r印刷したい画面を指定するのは、\rAlt を押しながら print を押します\r"));
}

TEST_F(HardCopy, DialogShowsTheCaptureAndItsButtons)
{
    steps.push_back([&](FRM_HDCOPY &dlg) {
        EXPECT_EQ(tavtest::layoutFaultText(&dlg), "");
        EXPECT_EQ(dlg.objectName(), QStringLiteral("FRM_HDCOPY"));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ハードコピー"));
        EXPECT_EQ(dlg.size(), QSize(792, 598));
        EXPECT_EQ(dlg.lblState->text(), QStringLiteral("CANCEL"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(dlg.lblDate->text()).hasMatch());
        EXPECT_EQ(dlg.picture().size(), form->size());
        EXPECT_EQ(dlg.cmdPrint->text(), QStringLiteral("この画面を印刷する"));
        EXPECT_EQ(dlg.cmdClip->text(), QStringLiteral("クリップボード内容"));
        EXPECT_EQ(dlg.cmdPrnSel->text(), QStringLiteral("プリンタ選択"));
        EXPECT_EQ(dlg.cmdExit->text(), QStringLiteral("キャンセル"));
        // isVisibleTo asks whether the panel would show if the dialog did, so the answer does not
        // depend on the dialog being on the screen.
        EXPECT_FALSE(dlg.picPrnSel->isVisibleTo(&dlg));
        click(dlg, "cmdExit");
        EXPECT_EQ(dlg.lblState->text(), QStringLiteral("CAN"));
    });
    SP_HardCopyForm(form.get());
    EXPECT_EQ(prints, 0);
    EXPECT_TRUE(steps.empty());
    // "CAN" was the state inside the step; reading another text here shows that the state did not
    // survive the close.
    EXPECT_EQ(hardCopyDialog().lblState->text(), QStringLiteral("Label1")); // unloaded
}

// The whole window with its frame and title bar is taken from the screen
// where the window system gives it; otherwise the window's own drawing.
TEST_F(HardCopy, TheCaptureIsTheWindowsFrameOnTheScreen)
{
    QList<QRect> asked;
    QPixmap onScreen; // what the window system answers
    // onScreen is captured by reference, so the captures below change the window system's answer
    // just by assigning to it.
    hardcopy::setScreenGrabber([&](QScreen *, const QRect &area) {
        asked << area;
        return onScreen;
    });
    QImage captured;
    auto capture = [&] {
        steps.push_back([&](FRM_HDCOPY &dlg) {
            captured = dlg.picture();
            click(dlg, "cmdExit");
        });
        SP_HardCopyForm(form.get());
    };

    capture(); // not on the screen: its own drawing, the screen is not asked
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(captured.size(), form->size());

    form->move(40, 30);
    form->show();
    // The frame belongs to the window system and is known only once the window is on the screen,
    // so frameGeometry() is read after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect frame = form->frameGeometry();
    onScreen = QPixmap(frame.size());
    onScreen.fill(Qt::red); // stands for the title bar and frame drawn by the window system
    capture();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), frame);
    EXPECT_EQ(captured.size(), frame.size());
    EXPECT_EQ(captured.pixelColor(0, 0), QColor(Qt::red));

    // A null pixmap means the grab failed. The count of 2 below proves the screen was asked again
    // before the window's own drawing was used.
    onScreen = QPixmap(); // no pixels from the window system (or a frame partly off the screen)
    capture();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(captured.size(), form->size());
    EXPECT_NE(captured.pixelColor(0, 0), QColor(Qt::red));
    // The grabber refers to this test's local variables and TearDown does not remove it, so it has
    // to go before they do.
    hardcopy::setScreenGrabber({});
    form->hide();
}

TEST_F(HardCopy, EscapeCancels)
{
    steps.push_back([&](FRM_HDCOPY &dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); });
    SP_HardCopyForm(form.get());
    EXPECT_EQ(prints, 0);
}

TEST_F(HardCopy, PrintsALandscapePageWithTheTimeOfPrinting)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        TAV_SKIP_FOR_MISSING_PEER("poppler-utils missing");
    steps.push_back([&](FRM_HDCOPY &dlg) { click(dlg, "cmdPrint"); });
    // One second of slack on either side of the call, since the page gives its time in whole
    // seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    SP_HardCopyForm(form.get());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_EQ(prints, 1);
    // QPdfWriter completes the file when it is destroyed; before that pdfinfo and pdftotext would
    // find it unfinished.
    writer.reset();

    const QString info = run(QStringLiteral("pdfinfo"), {pdfPath()});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << info.toStdString();
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble()) << "landscape";

    const QString text = run(QStringLiteral("pdftotext"), {pdfPath(), QStringLiteral("-")});
    const auto d = QRegularExpression(QStringLiteral("(\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d)")).match(text);
    ASSERT_TRUE(d.hasMatch()) << text.toStdString();
    const QDateTime printed = QDateTime::fromString(d.captured(1), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // The milliseconds are dropped because the printed time has none: started at 12:00:05.700,
    // before is 12:00:04.700 and is compared as 12:00:04.000.
    EXPECT_GE(printed, before.addMSecs(-before.time().msec()));
    EXPECT_LE(printed, after);
}

// Printed to a PDF on a desktop with no program for PDF files: the dialog
// says where the file was saved.
TEST_F(HardCopy, APdfNoViewerCanOpenSaysWhereItWasSaved)
{
    const QString pdf = dir.filePath(QStringLiteral("画面.pdf"));
    msgbox::Recorder boxes;
    {
        QTemporaryDir noPrograms;
        // PATH names an empty folder for the length of this block, so a search along it finds no
        // viewer.
        tavtest::ScopedEnv programs("PATH", QFile::encodeName(noPrograms.path()));
        tavtest::ScopedEnv attended("TAV_PDF_OUTPUT", QByteArray());
        const QString before = printers::currentName();
        // Removes the fixture's writer so that the page goes to the program's current printer,
        // which becomes the PDF one below.
        hardcopy::setPrintTarget({});
        printers::setInstalledSource([] { return QStringList(); });
        ASSERT_TRUE(printers::setCurrentByName(printers::pdfPrinterName()));
        filedialog::Recorder files;
        files.answers = {pdf};
        steps.push_back([&](FRM_HDCOPY &dlg) { click(dlg, "cmdPrint"); });
        SP_HardCopyForm(form.get());
        // The list is filled again first, because setCurrentByName refuses a name it cannot find
        // and the earlier printer would not come back.
        printers::setInstalledSource([] { return QStringList{QStringLiteral("Office A"), QStringLiteral("Label B")}; });
        printers::setCurrentByName(before);
    }
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("PDF ファイルを表示するプログラムが見つかりません。\r"
                                               "ファイルは次の場所に保存されています。\r") + pdf);
}

TEST_F(HardCopy, SecondCopyShowsTheSecondCapture)
{
    QImage first;
    steps.push_back([&](FRM_HDCOPY &dlg) { first = dlg.picture(); click(dlg, "cmdExit"); });
    SP_HardCopyForm(form.get());
    label->setText(QStringLiteral("別の画面になりました"));
    steps.push_back([&](FRM_HDCOPY &dlg) {
        // Both captures are of the same form and only the label's text differs, so a picture kept
        // from the first copy would be caught here.
        EXPECT_NE(dlg.picture(), first);
        click(dlg, "cmdExit");
    });
    SP_HardCopyForm(form.get());
}

TEST_F(HardCopy, ClipboardWithoutPictureEndsWithoutPrinting)
{
    // The clipboard is not empty but holds no picture. Only one step is queued, so a dialog shown
    // again after the message would fail the test.
    QApplication::clipboard()->setText(QStringLiteral("文字だけ"));
    msgbox::Recorder boxes;
    steps.push_back([&](FRM_HDCOPY &dlg) { click(dlg, "cmdClip"); });
    SP_HardCopyForm(form.get());
    EXPECT_EQ(prints, 0);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), hardcopy::clipboardEmptyMessage());
    EXPECT_TRUE(steps.empty());
}

TEST_F(HardCopy, ClipboardPictureIsShownAndPrintedInsteadOfTheScreen)
{
    QImage clip(60, 40, QImage::Format_RGB32);
    clip.fill(Qt::red);
    QApplication::clipboard()->setImage(clip);
    // Pressing cmdClip ends the first display, and the dialog comes back with the clipboard's
    // picture, which takes the second step. The 60 x 40 image cannot be mistaken for the 240 x 120
    // form.
    steps.push_back([&](FRM_HDCOPY &dlg) { click(dlg, "cmdClip"); });
    steps.push_back([&](FRM_HDCOPY &dlg) {
        EXPECT_EQ(dlg.picture().size(), clip.size());
        EXPECT_EQ(dlg.lblState->text(), QStringLiteral("CANCEL"));
        EXPECT_TRUE(dlg.cmdPrint->isVisibleTo(&dlg));
        click(dlg, "cmdPrint");
    });
    SP_HardCopyForm(form.get());
    EXPECT_EQ(prints, 1); // the clipboard's picture only; the screen is not printed afterwards
    EXPECT_TRUE(steps.empty());
}

TEST_F(HardCopy, PrinterPanelChoosesTheProgramsPrinter)
{
    // The current printer lasts from one test to the next, so the starting point is set here.
    printers::setCurrentByName(QStringLiteral("Office A"));
    msgbox::Recorder boxes;
    steps.push_back([&](FRM_HDCOPY &dlg) {
        click(dlg, "cmdPrnSel");
        EXPECT_TRUE(dlg.picPrnSel->isVisibleTo(&dlg));
        // Three installed entries, the double one included, and the PDF printer after them at row
        // 3.
        ASSERT_EQ(dlg.lstPrnSel->count(), 4); // the printers, then PDF output
        EXPECT_EQ(dlg.lstPrnSel->item(3)->text(), printers::pdfPrinterName());
        EXPECT_EQ(dlg.lstPrnSel->currentRow(), -1);
        // "ｷｬﾝｾﾙ" closes the panel only.
        click(dlg, "Command1");
        EXPECT_FALSE(dlg.picPrnSel->isVisibleTo(&dlg));
        // "設定" with nothing selected keeps the printer.
        click(dlg, "cmdPrnSel");
        click(dlg, "Command2");
        EXPECT_EQ(boxes.lastText(), QStringLiteral("に設定しました"));
        EXPECT_EQ(printers::currentName(), QStringLiteral("Office A"));
        click(dlg, "cmdPrnSel");
        // Row 1 is "Label B"; rows 0 and 2 both carry the name the program already uses and would
        // show no change.
        dlg.lstPrnSel->setCurrentRow(1);
        click(dlg, "Command2");
        EXPECT_EQ(boxes.lastText(), QStringLiteral("Label Bに設定しました"));
        EXPECT_FALSE(dlg.picPrnSel->isVisibleTo(&dlg));
        EXPECT_TRUE(dlg.lblState->text() == QStringLiteral("CANCEL")); // the dialog stays open
        click(dlg, "cmdExit");
    });
    SP_HardCopyForm(form.get());
    EXPECT_EQ(printers::currentName(), QStringLiteral("Label B")); // stays for the program's later prints
}

} // namespace
