#pragma once
// The list windows of the pickers (FRM_TBLBRSM1, 3, 4, 6) and of the customer
// search result (FRM_TBLBRSMJ2), the notice "一覧準備中" shown while a list is
// prepared, and the picker entries the screens call from F2 or a button.
#include "data/pickers.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace pickers {

// Screen hard copy of a window, started by a double click on the background of
// the search windows. Empty (nothing happens) until printing is in place.
extern std::function<void(QWidget *)> hardCopyHook;
void hardCopy(QWidget *form);

// The notice window ItiJyunB, made once and only hidden afterwards.
QWidget *noticeWindow();

struct ListLayout {
    QString formName;
    int pageSize = 16;
    double pointSize = 12;
    QStringList headings;     // above the list, from the left: "SEQ", date headings
    QList<int> columns;       // character column of each heading in a list line
    QString dateHeading;      // caption of lblSyoriTuki
    int dateColumn = 0;       // its character column
    bool hardCopyOnBackground = false;
};

// One list window: paging, select and cancel over a pager.
class ListWindow : public QDialog {
    Q_OBJECT
public:
    ListWindow(const ListLayout &layout, QWidget *parent = nullptr);
    ~ListWindow() override;

    // Reads page 1 under the notice window; false (after "該当データはありません")
    // when there is nothing to list.
    bool start(Database &db, PagedQuery query, const QString &caption);

    void nextPage();
    void previousPage();
    void select();
    void cancel();

    QString result() const { return m_result; }  // "SEN" or "CAN"
    QString chosenKey() const { return m_chosenKey; }
    Pager *pager() const { return m_pager.get(); }

    QListWidget *lstITIRAN;
    QLabel *lblSyoriTuki;
    QLabel *lblPage;
    QPushButton *cmdCAN, *cmdLEFT, *cmdRIGHT, *cmdSen;

    void reject() override { cancel(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showPage();
    ListLayout m_layout;
    std::unique_ptr<Pager> m_pager;
    QString m_result = QStringLiteral("CAN");
    QString m_chosenKey;
    bool m_placed = false;
};

// The layout of a picker's window.
ListLayout pickerLayout(Kind kind);

// Shows the picker's list and waits for a choice. The request comes back with
// result "SEN" and the chosen key, or "CAN" with the chosen key it had.
PickerRequest pickFromList(Kind kind, Database &db, const PickerRequest &request, QWidget *parent = nullptr);

} // namespace pickers

// The pickers over the program's open database.
PickerRequest SP_PickFromCustomerList(const PickerRequest &request, QWidget *parent = nullptr);
PickerRequest SP_PickFromShopList(const PickerRequest &request, QWidget *parent = nullptr);
PickerRequest SP_PickFromDmList(const PickerRequest &request, QWidget *parent = nullptr);
PickerRequest SP_PickFromMailList(const PickerRequest &request, QWidget *parent = nullptr);
