#pragma once
// The menus of the three packs: TAVZM10 (e-mail address collection), TAVYM10
// (Excel output) and TAVFM20 (analysis). One design built three times: a
// picture menu (items as labels on one of six backgrounds) or a classic menu
// (items as buttons in boxes), the last item and the form kept in the menu's
// parameter file, the launch through the return table, Esc back to the caller.
// The collector item of TAVZM10 starts the resident collector and the menu
// stays open.
#include "menus/packextras.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace packmenu {

struct PackItem {
    QString name;    // objectName, "cmd..."
    QString caption;
    QString group;   // group title; empty for none
    QString program; // program started; empty for the "保守" items
    int tabIndex = 0;
};

struct PackDefinition {
    QString code;          // "TAVZM10"
    QString title;         // title on the menu, "ルモ メール収集パック"
    QString pictureForm;   // "FRM_TAVZM101"
    QString classicForm;   // "FRM_TAVZM103"
    QList<PackItem> items; // in screen order
    packextras::PackDocuments docs;
};
const PackDefinition &mailPack();
const PackDefinition &excelPack();
const PackDefinition &analysisPack();

// "すでに稼働中です。"
QString collectorRunningNotice();

// One of the two menu forms of a pack.
class PackMenuForm : public QWidget {
    Q_OBJECT
public:
    PackMenuForm(const PackDefinition &pack, bool classic, QWidget *parent = nullptr);
    bool isClassic() const { return m_classic; }
    // The picture menu's background 1 to 6.
    void setBackground(int index);
    int background() const { return m_background; }
    QWidget *item(const QString &name) const;
    const PackDefinition &pack() const { return m_pack; }

signals:
    void itemChosen(const QString &name);
    void thumbnailClicked(int index);
    void escape();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override; // over the background: the guide goes

private:
    void buildPicture();
    void buildClassic();
    void paintBackground();
    const PackDefinition &m_pack;
    bool m_classic;
    int m_background = 2;
};

// FRM_TAVZM105: the collector runs already.
class CollectorNotice : public QDialog {
    Q_OBJECT
public:
    explicit CollectorNotice(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

// A running pack menu: its state of the run and the current menu form.
class PackMenu : public QObject {
    Q_OBJECT
public:
    // collectorRunning: the collector's running flag (TAVZM10 only).
    explicit PackMenu(const PackDefinition &pack, std::function<qint16()> collectorRunning = {});
    ~PackMenu() override;

    // The start routine: the parameter file read, the picture or classic menu shown.
    void start();
    PackMenuForm *current() const { return m_form; }
    qint16 lastItem() const { return m_lastItem; }
    qint16 menuKind() const { return m_menuKind; }
    QString parameterPath() const;

    // A click on an item of the current form.
    void choose(const QString &name);
    // Save the parameter record, record the menu as caller, write the token,
    // start the program; ends the program, but for a program that could not
    // be run, after which the menu is in use again.
    void launch(const QString &programCode);
    // The collector item: started, the menu stays; the notice when it ran already.
    void startCollector(const QString &name);
    // The exit routine: the menu kind saved, the caller started; ends the program.
    [[noreturn]] void exitMenu();

    // SP_SetPackMenuBackground: thumbnail k (7: the classic menu).
    void setPackMenuBackground(int kind);
    // SP_ShowClassicPackMenu and SP_ShowPicturePackMenu.
    void showClassic();
    void showPicture();
    // The notice of the last collector start (nullptr when none was shown).
    CollectorNotice *lastNotice() const { return m_notice; }

private:
    PackMenuForm *makeForm(bool classic);
    void replaceForm(PackMenuForm *next);
    const PackDefinition &m_pack;
    std::function<qint16()> m_collectorRunning;
    QPointer<PackMenuForm> m_form;
    QPointer<CollectorNotice> m_notice;
    qint16 m_lastItem = 0;
    qint16 m_menuKind = 0;
};

// The pack menu of the running program (set by the start routines).
PackMenu *currentPackMenu();

// The start routines of the three programs.
void StartMailPackMenu(std::function<qint16()> collectorRunning);
void StartExcelPackMenu();
void StartAnalysisMenu();

// The pack menus' launch and exit routines.
void SP_LaunchFromMailPackMenu(const QString &programCode);
void SP_LaunchFromExcelPackMenu(const QString &programCode);
void SP_LaunchFromAnalysisPackMenu(const QString &programCode);
[[noreturn]] void SP_ExitTAVZM10();
[[noreturn]] void SP_ExitTAVYM10();
[[noreturn]] void SP_ExitTAVFM20();

// The "保守" items on the current menu form.
bool SP_OpenMailPackManual(QWidget *menuForm);
bool SP_OpenExcelPackManual(QWidget *menuForm);
bool SP_OpenAnalysisPackManual(QWidget *menuForm);
bool SP_OpenExcelPackSample(QWidget *menuForm);
bool SP_OpenAnalysisPackSample(QWidget *menuForm);

} // namespace packmenu
