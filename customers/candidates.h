#pragma once
// The member-number pick list FRM_TBLBMIM1: when a shop-prefixed member number
// is typed with the wrong shop prefix, the customers whose number ends with
// the same five digits are offered instead.
#include "data/records.h"

#include <QDialog>
#include <QStringList>

class Database;
class QListWidget;
class QPushButton;

namespace customers {

struct MemberCandidateRequest {
    QString key;          // characters 3 to 7 of the typed member number
    QString result;       // "SEN" or "CAN"
    QString chosenMember; // with "SEN"
};

// "0123456 0001 男 03-1234-5678   山田太郎      ": number, shop, sex mark,
// telephone and kanji name fitted to 14 bytes.
QString memberCandidateLine(const CustomerRecord &rec);
// The lines of every customer whose member number ends with the key, by number.
QStringList memberCandidateLines(Database &db, const QString &key);

class MemberCandidateWindow : public QDialog {
    Q_OBJECT
public:
    explicit MemberCandidateWindow(QWidget *parent = nullptr);
    QListWidget *lstITIRAN;
    QPushButton *cmdSen, *cmdCAN;
    QString result = QStringLiteral("CAN");
    QString chosenMember;
    void choose(); // SP_ChooseMemberCandidate
    void cancel(); // SP_CancelMemberCandidates

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override { cancel(); }

private:
    bool m_placed = false;
};

// Shows the list modal when any customer matches; the request comes back with
// its result (and chosen number).
MemberCandidateRequest SP_PickFromMemberCandidates(const MemberCandidateRequest &request, QWidget *parent = nullptr);

} // namespace customers
