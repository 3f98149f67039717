#pragma once
// Screen parts the preparation and send programs share: the mail number with
// its subject label, the picker's list order with its two click labels and
// hint, and the two mobile-screen previews of a body.
#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRect;
class QWidget;
namespace widgets { class MaskedText; }

namespace email {

// A screen of the mail programs: the printer and debug panels at its top
// right, the hard copy icon, placed and titled on load; a click on its
// background hides or shows the panels.
class MailForm : public QWidget {
public:
    MailForm(const QString &objectName, const QString &caption, int width, int height);
    // Centres, places on the screen half, titles and sets the panels.
    void place();

protected:
};

// The body of a text box with CR LF line ends, and back.
QString boxText(const class QPlainTextEdit *box);
void setBoxText(class QPlainTextEdit *box, const QString &crlfText);
// Opens an exported file with the program associated with its type; says so
// when nothing can open it. True when it was opened.
bool openExportedFile(QWidget *owner, const QString &path);
// The label "OnLineでＦＡＱをみる" of the sending screens: a click opens the
// maker's online help page while the label reads "準備中".
QLabel *faqLabel(QWidget *form, const QRect &at);
QString faqPageAddress();

// The information-background colour of read-only boxes.
void paintInfoBackground(QWidget *w);

struct MailNumberRow {
    widgets::MaskedText *number = nullptr; // 5 characters; five digits on leaving
    QLabel *subject = nullptr;             // lblFrmmemo
    widgets::MaskedText *order = nullptr;  // txtJyunb
    QWidget *orderHelp = nullptr;          // picHELP1, shown while txtJyunb has the focus
    QPushButton *pick = nullptr;           // cmdF2
};
// Builds the row at (left, top) in pixels; numberName is txtEmlBan or txtMailBan.
MailNumberRow addMailNumberRow(QWidget *form, const QString &numberName, int left, int top);
// F2: checks the order and runs the mail picker; true when a number was chosen.
bool pickMailNumber(QWidget *form, const MailNumberRow &row);
// Shows the trimmed subject of the number ("未登録" when not in the master).
void showMailSubject(const MailNumberRow &row);

struct MobilePreviews {
    QPlainTextEdit *medium = nullptr; // txtKeitai01, 13 lines
    QPlainTextEdit *small = nullptr;  // txtKeitai02, 16 lines
};
// The two previews below each other from (left, top) in pixels, following body.
MobilePreviews addMobilePreviews(QWidget *form, QPlainTextEdit *body, int left, int top);

} // namespace email
