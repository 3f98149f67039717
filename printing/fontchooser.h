#pragma once
// The font chooser FRM_FontGet: the user picks the font the addresses are
// printed in from the printer's fonts with Japanese (or at least not plain
// Latin) names; vertical-writing variants are never offered.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace printing {

// The names offered, in the printer's order (the list sorts them): names that
// start with "@", "$", "&" or "%" are left out, and so are names of capitals,
// digits and spaces only (letters compared upper-cased) unless the font is
// among japaneseFonts: the desktop gives Japanese fonts their Latin names
// under a locale other than Japanese, and they are offered all the same.
QStringList offeredFontNames(const QStringList &printerFonts, const QStringList &japaneseFonts = {});

// The fonts of the current printer, in its order, and those of them that
// write Japanese; replaceable for tests.
QStringList printerFontNames();
QStringList japaneseFontNames();
void setPrinterFontSource(std::function<QStringList()> source, std::function<QStringList()> japanese = {});

// The dialog's answer, program-wide: "SEN" chosen, "CAN" cancelled. Nobody clears it.
extern QString FontChoiceStatus;

class FRM_FontGet : public QDialog {
    Q_OBJECT
public:
    explicit FRM_FontGet(QWidget *parent = nullptr);
    QLabel *lbl1;
    QListWidget *list1;
    QWidget *picExit;
    QPushButton *cmdSen;
    QPushButton *cmdCan;

    // The message when "選択" is pressed with nothing selected.
    static QString noFontMessage() { return QStringLiteral("フォントが選択されていません"); }

protected:
    void reject() override; // a close by other means counts as "ESC:キャンセル"
};

// Lists the offered fonts, preselects the current one, shows FRM_FontGet and
// returns the chosen font, or the current font unchanged when cancelled.
QString SP_ChooseFont(const QString &currentFont, QWidget *parent = nullptr);
// The dialog's modal display, replaceable for tests (default: exec()).
void setFontChooserRunner(std::function<void(FRM_FontGet &)> runner);

} // namespace printing
