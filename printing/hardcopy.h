#pragma once
// Screen hard copy: every screen can print a picture of itself. The picture is
// taken at the click, shown in FRM_HDCOPY, and on "この画面を印刷する" printed
// on one landscape page of the program's current printer with the time of
// printing. The dialog also prints a picture the user has put on the clipboard
// and changes the program's printer.
#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>

class QLabel;
class QListWidget;
class QPagedPaintDevice;
class QPixmap;
class QRect;
class QScreen;
class QPushButton;
class QWidget;

namespace printing {

namespace hardcopy {

// "YYYY/MM/DD HH:MM:SS".
QString dateText(const QDateTime &when);
// The message when the clipboard holds no picture.
QString clipboardEmptyMessage();
// The message after a printer was chosen in the panel ("" name: none chosen).
QString printerSetMessage(const QString &name);

// The printed page as it stands on the maximised dialog: white client area of
// `area` pixels with the picture unscaled at the top left.
QImage composePage(const QImage &picture, const QSize &area);
// Paints the composed page on the device from the top left of its printable
// area, one screen pixel per 1/96 inch, and the date line over it at its
// design place. Returns the failure's text, "" when done.
QString printPage(QPagedPaintDevice &device, const QImage &page, const QString &date);

// Where hard copies print: by default the program's current printer. Tests
// give a PDF writer. The device must stay alive until the next call.
using PrintTarget = std::function<QPagedPaintDevice *()>;
void setPrintTarget(PrintTarget target);
// Size of the printed client area; default the screen's available area.
void setPageArea(QSize area);

// The picture of a screen's whole window, frame and title bar included: the
// screen area of the window's frame where the window system gives it, else
// the window's own drawing (a window not on the screen, no frame to be had).
QImage captureFormPicture(QWidget *form);
// Grabs a rectangle of a screen (coordinates of the virtual desktop); a null
// picture where the window system gives none. Replaceable for tests.
using ScreenGrabber = std::function<QPixmap(QScreen *screen, const QRect &area)>;
void setScreenGrabber(ScreenGrabber grabber);

} // namespace hardcopy

// FRM_HDCOPY "ハードコピー".
class FRM_HDCOPY : public QDialog {
    Q_OBJECT
public:
    explicit FRM_HDCOPY(QWidget *parent = nullptr);

    QPushButton *cmdExit;
    QPushButton *cmdPrint;
    QPushButton *cmdClip;
    QPushButton *cmdPrnSel;
    QLabel *lblDate;
    QLabel *lblState;
    QLabel *imgPRE;
    QWidget *picPrnSel;
    QListWidget *lstPrnSel;
    QPushButton *Command1;
    QPushButton *Command2;

    // Back to the design state, as a freshly loaded dialog ("unload").
    void resetToDesign();
    void setPicture(const QImage &picture);
    QImage picture() const { return m_picture; }
    // Set by "クリップボード内容"; the caller then runs the clipboard print.
    bool clipboardRequested = false;

protected:
    void reject() override; // Esc = "キャンセル"

private:
    QImage m_picture;
};

// The one hard-copy dialog of the program (made on first use).
FRM_HDCOPY &hardCopyDialog();
// The dialog's modal display, replaceable for tests (default: exec()).
void setHardCopyRunner(std::function<void(FRM_HDCOPY &)> runner);

// The whole hard copy of a screen.
void SP_HardCopyForm(QWidget *form);
// The hard-copy symbol imgHDCopy of a screen, on parent: a click prints a hard
// copy of form.
QLabel *addHardCopyImage(QWidget *parent, QWidget *form, const QRect &geometry);

// Prints the clipboard's picture through the same dialog.
void SP_PrintClipboardPicture();
// The printer panel of the dialog.
void SP_ShowHardCopyPrinterList();
void SP_SetHardCopyPrinter();

} // namespace printing
