/*
 * Takes a picture of a window or of the clipboard, shows it in one shared dialog and prints it on
 * a landscape page. SP_HardCopyForm and SP_PrintClipboardPicture both lead to runDialog, which
 * fills the dialog, shows it modally and then reads the answer its buttons left in lblState and
 * clipboardRequested. printPicture then picks the device, composes a white page and lets printPage
 * paint it. The print target, page area, screen grabber and dialog runner sit in function-local
 * statics, so a replacement stays in force for later prints as well.
 */
#include "printing/hardcopy.h"
#include <QMouseEvent>
#include "common/frame.h"

#include "common/msgbox.h"
#include "common/widgets.h"
#include "common/window.h"
#include "printing/pdfprinter.h"
#include "printing/printersettings.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace printing {

using widgets::twips;

namespace hardcopy {

namespace {
// Empty until setPrintTarget is called; printPicture then takes the program's current printer.
PrintTarget &printTarget()
{
    static PrintTarget t;
    return t;
}
// An empty size makes printedArea() ask the primary screen instead.
QSize &pageArea()
{
    static QSize s;
    return s;
}
// Where the date line stands on the dialog.
constexpr int DateLeft = 9240 / 15;
// Twips at 15 to the pixel (1440 per inch / 96 dpi): 9240 gives 616 and 105 gives 7. The
// constructor places lblDate with the same twip values, so change both together or paper and
// dialog disagree.
constexpr int DateTop = 105 / 15;

QFont dateFont() { return widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 12); }
} // namespace

QString dateText(const QDateTime &when) { return when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")); }

QString clipboardEmptyMessage()
{
    return QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞに画面がありません\r印刷したい画面を指定するのは、\rAlt を押しながら print を押します\r");
}

QString printerSetMessage(const QString &name) { return name + QStringLiteral("に設定しました"); }

// The picture keeps its size: what is larger than the area is cut off at the right and bottom,
// what is smaller leaves white. A null picture gives a blank page.
QImage composePage(const QImage &picture, const QSize &area)
{
    QSize size = area;
    // With no usable area the page grows to hold both the whole picture and the dialog's design
    // size.
    if (size.isEmpty())
        size = picture.size().expandedTo(QSize(twips(11880), twips(8970)));
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    if (!picture.isNull())
        p.drawImage(0, 0, picture);
    return page;
}

QString printPage(QPagedPaintDevice &device, const QImage &page, const QString &date)
{
    QPainter p;
    if (!p.begin(&device))
        return QStringLiteral("プリンタに出力できません");
    // One screen pixel is 1/96 inch on paper, from the top left of the printable
    // area; a screen wider or taller than the paper is shrunk to fit rather than cut.
    double sx = device.logicalDpiX() / 96.0;
    // Device dots per screen pixel: a 600 dpi printer gives 600 / 96 = 6.25.
    double sy = device.logicalDpiY() / 96.0;
    const QSize paint(device.width(), device.height());
    // A null page has zero width and height, which would be divisors here.
    if (!page.isNull()) {
        // The smallest ratio serves both axes, so proportions hold, and the 1.0 keeps small pages
        // from being enlarged. Example at 6.25: a 1920 x 1080 page needs 12000 x 6750 dots; on
        // 6600 x 4800 the ratios are 0.55 and 0.71, so 0.55 is used.
        const double fit = std::min({1.0, paint.width() / (page.width() * sx), paint.height() / (page.height() * sy)});
        sx *= fit;
        sy *= fit;
    }
    // From here on coordinates are screen pixels, the date position included.
    p.scale(sx, sy);
    p.drawImage(0, 0, page);
    // The date line is text over the picture with a transparent background.
    QFont f = dateFont();
    // A point size would be resolved against the printer's resolution and then enlarged again by
    // the painter's scale; a pixel size is scaled just once.
    f.setPixelSize(16); // 12 pt on the 96 dpi screen
    p.setFont(f);
    p.setPen(Qt::black);
    // drawText wants the baseline, so the ascent is added to bring the top of the text to DateTop.
    p.drawText(DateLeft, DateTop + QFontMetrics(f).ascent(), date);
    // Ending is checked as well as beginning, since a device can still fail when the page is
    // finished.
    if (!p.end())
        return QStringLiteral("プリンタに出力できません");
    return QString();
}

namespace {
ScreenGrabber &screenGrabber()
{
    static ScreenGrabber g;
    return g;
}
} // namespace

void setScreenGrabber(ScreenGrabber grabber) { screenGrabber() = std::move(grabber); }

QImage captureFormPicture(QWidget *form)
{
    // A null picture is accepted further on: the dialog shows an empty preview.
    if (!form)
        return QImage();
    // form may be a child widget; the picture is of the top-level window that holds it.
    QWidget *window = form->window();
    if (window->isVisible() && !window->isMinimized()) {
        const QRect frame = window->frameGeometry();
        if (QScreen *screen = window->screen()) {
            // grabWindow counts from the screen's own corner, a replaced grabber from the virtual
            // desktop's. With a second screen starting at x = 1920, a frame at 2020 is grabbed at
            // 100. The size check below uses device-independent pixels, so a 1600 x 1200 shot at
            // ratio 2 matches an 800 x 600 frame.
            const QPixmap shot = screenGrabber()
                                     ? screenGrabber()(screen, frame)
                                     : screen->grabWindow(0, frame.x() - screen->geometry().x(),
                                                          frame.y() - screen->geometry().y(), frame.width(), frame.height());
            // Only a picture of the whole frame will do (a frame partly off the
            // screen, or a window system that gives no pixels, falls back).
            if (!shot.isNull() && shot.deviceIndependentSize().toSize() == frame.size())
                return shot.toImage();
        }
    }
    // grab() renders the widget itself, so it also works for a hidden or minimised window, but
    // without title bar and frame.
    return window->grab().toImage();
}

// An empty function, or an empty size for setPageArea, brings the default back.
void setPrintTarget(PrintTarget target) { printTarget() = std::move(target); }
void setPageArea(QSize area) { pageArea() = area; }

// The client area of the maximised dialog.
QSize printedArea()
{
    if (!pageArea().isEmpty())
        return pageArea();
    if (QScreen *s = QGuiApplication::primaryScreen())
        return s->availableGeometry().size();
    // Without a screen the empty size sends composePage to its own fallback.
    return QSize();
}

// Prints one picture landscape with the time of printing. The orientation
// stays landscape for the program's later prints, as the printer is shared.
// Returns what the screen says: why nothing was printed, or where a PDF no
// viewer could show was saved; empty otherwise.
QString printPicture(const QImage &picture)
{
    QPagedPaintDevice *device = printTarget() ? printTarget()() : &printers::current();
    if (!device)
        return QStringLiteral("プリンタに出力できません");
    QString pdfFile;
    // Format, file and printer name are set only on the program's own printer; a replaced target
    // is used as it comes, apart from the orientation.
    if (!printTarget()) {
        QPrinter &printer = printers::current();
        if (printers::isPdfPrinter(printers::currentName())) {
            pdfFile = printers::choosePdfFile(QStringLiteral("ハードコピー"));
            if (pdfFile.isEmpty())
                return QString(); // no file named: nothing printed
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfFile);
        } else {
            // The printer object is shared, so a PDF format left by an earlier print has to be
            // undone here.
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setPrinterName(printers::currentName());
        }
    }
    // Must come before painting begins, and before printPage measures the device's width and
    // height for its fit.
    device->setPageOrientation(QPageLayout::Landscape);
    const QImage page = composePage(picture, printedArea());
    const QString failure = printPage(*device, page, dateText(QDateTime::currentDateTime()));
    // A PDF is opened only after printPage has reported success; otherwise its failure text is
    // returned.
    if (failure.isEmpty() && !pdfFile.isEmpty())
        return printers::openFinishedPdf(pdfFile);
    return failure;
}

} // namespace hardcopy

// Builds the dialog from twip positions. Its buttons do no printing themselves: they leave a word
// in the hidden lblState and hide the dialog, which ends the modal display and lets runDialog act
// on the answer.
FRM_HDCOPY::FRM_HDCOPY(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_HDCOPY"));
    new widgets::KeyPreview(this); // Enter on a focused button clicks it
    setWindowTitle(QStringLiteral("ハードコピー"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twips(11880), twips(8970));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 12));

    QFont bf = widgets::screenFont(QStringLiteral("ＭＳ 明朝"), 11);
    bf.setPointSizeF(11.25);
    // Takes positions in twips relative to the given parent, which also owns the button. bf is
    // captured by reference, so the helper must not outlive the constructor.
    auto button = [this, &bf](QWidget *in, const char *name, const QString &caption, int l, int t, int w, int h) {
        auto *b = new QPushButton(caption, in);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twips(l), twips(t), twips(w), twips(h));
        b->setFont(bf);
        // Otherwise QDialog would make one of the buttons the default that Enter presses from
        // elsewhere.
        b->setAutoDefault(false);
        return b;
    };
    cmdExit = button(this, "cmdExit", QStringLiteral("キャンセル"), 90, 60, 1455, 345);
    cmdPrint = button(this, "cmdPrint", QStringLiteral("この画面を印刷する"), 1605, 60, 2430, 345);
    cmdClip = button(this, "cmdClip", QStringLiteral("クリップボード内容"), 4080, 60, 2430, 345);
    cmdPrnSel = button(this, "cmdPrnSel", QStringLiteral("プリンタ選択"), 6540, 60, 1770, 345);

    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblDate->move(twips(9240), twips(105));
    lblDate->setAttribute(Qt::WA_TranslucentBackground);
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->move(twips(10380), twips(60));
    lblState->setVisible(false);

    imgPRE = new QLabel(this);
    imgPRE->setObjectName(QStringLiteral("imgPRE"));
    imgPRE->setGeometry(twips(60), twips(420), twips(11745), twips(8475));
    imgPRE->setFrameShape(QFrame::Box);
    // The preview is stretched to the label; the print works from the unscaled image.
    imgPRE->setScaledContents(true);

    picPrnSel = new QWidget(this);
    picPrnSel->setObjectName(QStringLiteral("picPrnSel"));
    picPrnSel->setGeometry(twips(2400), twips(2280), twips(6915), twips(3075));
    picPrnSel->setAutoFillBackground(true);
    lstPrnSel = new QListWidget(picPrnSel);
    lstPrnSel->setObjectName(QStringLiteral("lstPrnSel"));
    lstPrnSel->setGeometry(0, 0, twips(6855), twips(2700));
    Command1 = button(picPrnSel, "Command1", QStringLiteral("ｷｬﾝｾﾙ"), 0, 2700, 795, 315);
    Command2 = button(picPrnSel, "Command2", QStringLiteral("設定"), 6060, 2700, 795, 315);

    connect(cmdExit, &QPushButton::clicked, this, [this] {
        lblState->setText(QStringLiteral("CAN"));
        hide();
    });
    connect(cmdPrint, &QPushButton::clicked, this, [this] {
        lblState->setText(QStringLiteral("OK"));
        hide();
    });
    connect(cmdClip, &QPushButton::clicked, this, [this] {
        lblState->setText(QStringLiteral("CANCEL"));
        // The clipboard print runs once this display has ended (see SP_HardCopyForm).
        clipboardRequested = true;
        hide();
    });
    connect(cmdPrnSel, &QPushButton::clicked, this, [] { SP_ShowHardCopyPrinterList(); });
    // Closing the panel this way leaves the current printer as it was.
    connect(Command1, &QPushButton::clicked, picPrnSel, &QWidget::hide);
    connect(Command2, &QPushButton::clicked, this, [] { SP_SetHardCopyPrinter(); });
    connect(lstPrnSel, &QListWidget::itemDoubleClicked, this, [] { SP_SetHardCopyPrinter(); });

    // A new dialog and a reused one thus start from the same state.
    resetToDesign();
}

// Undoes what one display leaves behind, so the shared dialog carries no picture, answer or
// printer list into the next. It overwrites lblState and clipboardRequested, so read both first.
void FRM_HDCOPY::resetToDesign()
{
    lblState->setText(QStringLiteral("Label1"));
    lblDate->clear();
    setPicture(QImage());
    for (QWidget *w : {static_cast<QWidget *>(cmdExit), static_cast<QWidget *>(cmdPrint),
                       static_cast<QWidget *>(cmdClip), static_cast<QWidget *>(cmdPrnSel),
                       static_cast<QWidget *>(imgPRE)})
        w->setVisible(true);
    picPrnSel->setVisible(false);
    lstPrnSel->clear();
    clipboardRequested = false;
    move(0, 0);
}

void FRM_HDCOPY::setPicture(const QImage &picture)
{
    m_picture = picture;
    imgPRE->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

// Goes through the button so that Esc leaves "CAN" in lblState too; the click handler hides the
// dialog, which ends exec().
void FRM_HDCOPY::reject() { cmdExit->click(); }

namespace {
std::function<void(FRM_HDCOPY &)> &hardCopyRunner()
{
    static std::function<void(FRM_HDCOPY &)> r;
    return r;
}

// The runner, when set, stands in for exec() and has to leave its answer in the dialog as the
// buttons would.
void showModal(FRM_HDCOPY &dlg)
{
    tav::SP_MakeTopmost(&dlg);
    dlg.hide();
    if (hardCopyRunner())
        hardCopyRunner()(dlg);
    else
        dlg.exec();
}

// Shows the dialog with a picture; prints it on "OK". Then the dialog is
// unloaded. A press of the clipboard button goes on with the clipboard's picture.
void runDialog(const QImage &picture, bool fromClipboard)
{
    FRM_HDCOPY &dlg = hardCopyDialog();
    // Preset so that only a press of cmdPrint, which writes "OK", leads to a print.
    dlg.lblState->setText(QStringLiteral("CANCEL"));
    dlg.lblDate->setText(hardcopy::dateText(QDateTime::currentDateTime()));
    dlg.lblDate->adjustSize();
    dlg.setPicture(picture);
    dlg.clipboardRequested = false;
    for (QWidget *w : {static_cast<QWidget *>(dlg.imgPRE), static_cast<QWidget *>(dlg.cmdExit),
                       static_cast<QWidget *>(dlg.cmdPrint), static_cast<QWidget *>(dlg.cmdPrnSel)})
        w->setVisible(true);
    showModal(dlg);
    // Both answers are saved here because resetToDesign() below wipes them.
    const bool print = dlg.lblState->text() == QLatin1String("OK");
    const bool clip = dlg.clipboardRequested;
    if (print) {
        // The clipboard is read again at the moment of printing.
        const QImage toPrint = fromClipboard ? QApplication::clipboard()->image() : picture;
        const QString said = hardcopy::printPicture(toPrint);
        if (!said.isEmpty())
            msgbox::show(said, msgbox::Icon::None, msgbox::Buttons::Ok);
    }
    dlg.resetToDesign();
    // Runs after the reset because it enters runDialog again on the same dialog.
    if (clip)
        SP_PrintClipboardPicture();
}
} // namespace

// The dialog has no parent, so closing a form doesn't delete it. Should it be deleted all the
// same, the QPointer turns null and the next call makes a new one.
FRM_HDCOPY &hardCopyDialog()
{
    static QPointer<FRM_HDCOPY> dlg;
    if (!dlg)
        dlg = new FRM_HDCOPY;
    return *dlg;
}

void setHardCopyRunner(std::function<void(FRM_HDCOPY &)> runner) { hardCopyRunner() = std::move(runner); }

void SP_HardCopyForm(QWidget *form)
{
    // Taken before the dialog shows, so the picture is the screen as it was at the click.
    const QImage picture = hardcopy::captureFormPicture(form);
    runDialog(picture, false);
}

void SP_PrintClipboardPicture()
{
    // This image is for the check and the preview; runDialog fetches its own when it prints.
    const QImage picture = QApplication::clipboard()->image();
    if (picture.isNull()) {
        msgbox::show(hardcopy::clipboardEmptyMessage(), msgbox::Icon::None, msgbox::Buttons::Ok);
        return;
    }
    runDialog(picture, true);
}

void SP_ShowHardCopyPrinterList()
{
    FRM_HDCOPY &dlg = hardCopyDialog();
    dlg.picPrnSel->setVisible(true);
    dlg.picPrnSel->raise();
    // The panel can be opened repeatedly during one display; without clearing, the names would
    // pile up.
    dlg.lstPrnSel->clear();
    dlg.lstPrnSel->addItems(printers::installedNames());
    // No row is preselected, so a printer has to be picked deliberately.
    dlg.lstPrnSel->setCurrentRow(-1);
}

void SP_SetHardCopyPrinter()
{
    FRM_HDCOPY &dlg = hardCopyDialog();
    QListWidgetItem *item = dlg.lstPrnSel->currentItem();
    // The current item counts only while it is selected; otherwise the name is empty.
    const QString name = (item && item->isSelected()) ? item->text() : QString();
    printers::setCurrentByName(name);
    dlg.picPrnSel->setVisible(false);
    printers::abortCurrentDocument();
    msgbox::show(hardcopy::printerSetMessage(name), msgbox::Icon::None, msgbox::Buttons::Ok);
}

namespace {

// A small printer drawn in place of a picture file.
QPixmap hardCopySymbol(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are fractions of the size, so the symbol scales. Drawing order matters: the body
    // covers the foot of the upper sheet, and the printed sheet lies over the body.
    const qreal w = size.width(), h = size.height();
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(w * 0.28, h * 0.1, w * 0.44, h * 0.35));  // sheet
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(w * 0.1, h * 0.4, w * 0.8, h * 0.35), 3, 3); // body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(w * 0.28, h * 0.62, w * 0.44, h * 0.28)); // printed sheet
    return pm;
}

// Starts the hard copy on the press of the left button; other buttons get QLabel's usual handling.
class HardCopyImage : public QLabel {
public:
    HardCopyImage(QWidget *parent, QWidget *form) : QLabel(parent), m_form(form) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            // The lambda holds its own guarded pointer and doesn't reach through this label. If
            // the form is gone, the click does nothing.
            QPointer<QWidget> form = m_form;
            tav::guarded([form] {
                if (form)
                    SP_HardCopyForm(form);
            });
            event->accept();
            return;
        }
        QLabel::mousePressEvent(event);
    }

private:
    QPointer<QWidget> m_form;
};

} // namespace

// The label belongs to parent, while form is only watched and may be destroyed earlier.
QLabel *addHardCopyImage(QWidget *parent, QWidget *form, const QRect &geometry)
{
    auto *l = new HardCopyImage(parent, form);
    l->setObjectName(QStringLiteral("imgHDCopy"));
    l->setGeometry(geometry);
    // The shorter side gives a square symbol: a 40 x 32 area gets 32 x 32.
    const int side = qMin(geometry.width(), geometry.height());
    l->setPixmap(hardCopySymbol(QSize(side, side)));
    l->setCursor(Qt::PointingHandCursor);
    l->setToolTip(QStringLiteral("画面のハードコピー"));
    return l;
}

} // namespace printing
