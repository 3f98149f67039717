#pragma once
// The screens of the four workbook tools and their program starts. Each tool
// serves one use of its screen: input, F12, the run in the spreadsheet, and
// the return to the program that started it.
#include <QDialog>
#include <QList>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace widgets {
class KeyPreview;
class MaskedText;
} // namespace widgets

namespace excel {

// The parts every tool screen shares: title band, panels, hard copy, the
// function keys on their buttons, Esc on cmdEsc, and (for the tools that take
// several books) the book list with its buttons.
class ToolScreen : public QWidget {
    Q_OBJECT
public:
    ToolScreen(const QString &code, const QString &formCode, const QString &title, bool withBookList);
    QPushButton *cmdEsc, *cmdF12;
    QPushButton *cmdF6 = nullptr, *cmdF9 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QListWidget *List1 = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr;
    QString lastFolder;
    QStringList books() const;
    void setBooks(const QStringList &books);
    // The common checks of the list; shows the message and selects the entry.
    bool checkBooks();

protected:
    QPushButton *functionButton(const QString &name, const QString &caption, const QRect &g, int key);
    void showEvent(QShowEvent *e) override;
    widgets::KeyPreview *keys;
    QString code;

private:
    bool m_placed = false;
};

class FRM_TAVYS011 : public ToolScreen {
    Q_OBJECT
public:
    FRM_TAVYS011();
    widgets::MaskedText *txtOtFname, *txtJgy_1, *txtJgy_2;
    QRadioButton *optStIti1, *optStIti2;
    QPushButton *Command3, *Command4;
    QString lastOutputFolder;
    void load();
    void save();
    void run();
};

class FRM_TAVYS021 : public ToolScreen {
    Q_OBJECT
public:
    FRM_TAVYS021();
    QRadioButton *optHF_1, *optHF_2, *optHF_3;
    void load();
    void save();
    void run();
};

class FRM_TAVYS031 : public ToolScreen {
    Q_OBJECT
public:
    FRM_TAVYS031();
    widgets::MaskedText *txtOtFname;
    void load();
    void save();
    void run();
};

class FRM_TAVYS041 : public ToolScreen {
    Q_OBJECT
public:
    FRM_TAVYS041();
    QCheckBox *chkP1, *chkP2, *chkP3, *chkP4;
    QString marker;
    QList<QVariant> values; // the page setup of the last run
    void load();
    void save();
    void run();
};

// The page setup screen of the page-setup tool: what the tool carries over,
// on four pages as the spreadsheet's own dialog has them.
class FRM_TAVYS042 : public QDialog {
    Q_OBJECT
public:
    explicit FRM_TAVYS042(QWidget *parent = nullptr);
    // Shows the values (in the order of pageSetupProperties()) and reads them back.
    void setValues(const QList<QVariant> &values);
    QList<QVariant> values() const;
    QRadioButton *optPortrait, *optLandscape;
    QComboBox *cmbPaper, *cmbQuality, *cmbOrder, *cmbComments;
    QSpinBox *spnZoom, *spnFirstPage;
    QCheckBox *chkDraft, *chkCenterH, *chkCenterV, *chkGrid, *chkHeadings, *chkBlackWhite;
    QDoubleSpinBox *spnMargin[6]; // left, right, top, bottom, header, footer (cm)
    QLineEdit *txtHeader[3], *txtFooter[3], *txtTitleRows, *txtTitleColumns;
    QPushButton *cmdOK, *cmdCancel;

private:
    // What the controls say, as the values they stand for.
    QList<QVariant> shownValues() const;
    QList<QVariant> m_values, m_shown;
};

// The explanation screen of the combine tool.
class FRM_TAVYS011_HELP : public QWidget {
    Q_OBJECT
public:
    FRM_TAVYS011_HELP();
};

// Program starts (the frame has loaded the settings).
void SP_MainTAVYS01();
void SP_MainTAVYS02();
void SP_MainTAVYS03();
void SP_MainTAVYS04();

// For tests: how the page setup screen is shown (modally by default).
void setPageSetupScreenRunner(std::function<bool(FRM_TAVYS042 &)> runner);
// For tests: the printer of the print tool (default: the system's default
// printer, or a PDF per book in the documents folder when there is none).
void setToolPrinter(const QString &printer);

} // namespace excel
