#pragma once
// Member lists: the result of a selection, one 48-byte CP932 record per chosen
// customer (member number 7, flag 1, time stamp 14, filler 26), no header.
// <program>.KEY in the work folder, DMDT/DM<number>.DAT and ELDT/EM<number>.DAT
// in the data folder.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class Database;

namespace selection {

inline constexpr int MemberListRecordLength = 48;

struct MemberListRecord {
    QString memberNumber; // left-aligned in 7
    QString flag = QStringLiteral(" ");
    QString timeStamp;    // "YYYYMMDDHHMMSS"
};

class MemberListError : public std::runtime_error {
public:
    explicit MemberListError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The clock of the time stamps (tests fix it).
using Clock = std::function<QDateTime()>;

// The 48 bytes of one record: the number cut or padded to 7, the flag, the
// stamp, 26 spaces.
QByteArray packMemberListRecord(const MemberListRecord &record);
MemberListRecord unpackMemberListRecord(const QByteArray &bytes);

// The list file of member numbers in the given order, each stamped when its
// record is made.
QByteArray memberListBytes(const QStringList &memberNumbers, const Clock &clock = {});
// The same for count numbers given as their UTF-8 bytes, number i by numberAt(i):
// for a list made straight from a table, without a text per member.
QByteArray memberListBytes(qsizetype count, const std::function<QByteArrayView(qsizetype)> &numberAt,
                           const Clock &clock = {});

// Replaces the file at the path with one record per row of the table, in
// member-number order (written whole to a temporary name, then renamed).
// Throws MemberListError when it cannot be written, DbError on the table.
void WriteMemberList(Database &db, const QString &table, const QString &path, const Clock &clock = {});

// Opens the list (a missing file is created empty) and gives its record count:
// the length / 48, rounded to the nearest whole number. Throws MemberListError
// when the file cannot be opened.
qint32 SP_OpenMemberList(const QString &path);
// The records of the list, in file order; the member numbers without the
// padding spaces.
QList<MemberListRecord> readMemberList(const QString &path);

// Record count of the e-mail campaign's target list (created empty when missing).
qint32 SP_CountMailTargetList(const QString &campaignNumber);

// (Re)creates the member table (TmpKaiBan CHAR(7), primary key) and fills it
// with the list's member numbers, in one transaction; gives the record count.
// A member listed twice fails on the key (DbError) and leaves no half table.
qint32 SP_LoadMemberListTable(Database &db, const QString &path, const QString &memberTable);

// (Re)creates the customer table with the customer-master rows of the listed members.
void SP_JoinMemberListWithCustomers(Database &db, const QString &memberTable, const QString &customerTable);
// The FROM clause of that copy (customers as c, members as m): a query with it
// meets the rows in the order the copy holds them.
QString memberCustomersFrom(const QString &memberTable);

// <work folder><program code>.KEY: the member list of the program's last selection.
QString programMemberListPath(const QString &programCode);

} // namespace selection
