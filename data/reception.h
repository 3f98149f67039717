#pragma once
// The reception-number file DMLHA_<id>.QXS: a customer who sends an empty mail
// to the shop's collection mailbox gets a four-digit reception number by reply;
// at the counter the staff take the collected address into the customer record
// by that number.
//
// Record 1 is the header (last issued record number, its time, a comment);
// reception number n lives in record n + 1 (n = 1 ... 9999). Records are 192
// bytes of CP932 text, left-aligned and space-filled; times are
// "YYYYMMDDHHMMSS" local time.
//
// The collector issues and accepts numbers while customer registration looks
// them up and registers them, so every routine reads and writes the file under
// its exclusive lock, between its own open and close.
#include "common/recordfile.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class FileLock;

namespace reception {

inline constexpr int RecordLength = 192;
inline constexpr int LastRecordNo = 10000; // number 9999

struct ReceptionHeaderRecord {
    QString lastIssued; // 5 digits, "00000" form; blank when none issued
    QString issuedAt;   // 14
    QString comment;    // 128
    QString reserved;   // 45

    static ReceptionHeaderRecord fromRecord(const recfile::Record &rec);
    recfile::Record toRecord() const;
};

struct ReceptionEntryRecord {
    QString status;     // "RT", "SS", "OT" or blank
    QString issued;     // 14
    QString accepted;   // 14
    QString registered; // 14
    QString member;     // 7, M1KaiBan
    QString address;    // 64
    QString reserved;   // 77

    static ReceptionEntryRecord fromRecord(const recfile::Record &rec);
    recfile::Record toRecord() const;
};

// Data folder & "DATA/DMLHA_" & id & ".QXS".
QString SP_ReceptionFileName(const QString &id);

// The record number of a number text: the number at the start of the text
// (0 when it does not start with one) plus 1. 1 means "no number".
int receptionRecordNo(const QString &number);

// One open reception file: the lock is held and the content is in memory
// until close(), which writes the changes back (temporary file and rename).
class ReceptionFile {
public:
    ~ReceptionFile();
    ReceptionFile(ReceptionFile &&) noexcept;
    ReceptionFile &operator=(ReceptionFile &&) noexcept;

    // Record recordNo; beyond the end of the file it reads as blank.
    recfile::Record record(int recordNo) const;
    void setRecord(int recordNo, const recfile::Record &rec);
    int recordCount() const;
    // Writes the changes, if any, and releases the lock. False when they could
    // not be written (the file then stays as it was).
    bool close();

    friend std::optional<ReceptionFile> SP_OpenReceptionFile(const QString &id, QString *error);

private:
    ReceptionFile() = default;
    QString m_path;
    QByteArray m_bytes;
    bool m_dirty = false;
    std::unique_ptr<FileLock> m_lock;
};

// How long a routine waits for another program's hold on the file (the
// collector holds it only for a moment): 10 seconds unless a test sets it.
int lockWaitMilliseconds();
void setLockWaitMilliseconds(int ms); // 0: the default again

// Opens the file of the collection ID under its lock; a missing file is created
// empty. nullopt when it cannot be locked within the wait, made or read; error
// then holds the message for the user, naming the file.
std::optional<ReceptionFile> SP_OpenReceptionFile(const QString &id, QString *error = nullptr);

struct IssueResult {
    QString result;   // "OK" or "NG"
    QString number;   // "0001" ... "9999" when "OK"
    QString previous; // the address's live number when refused
};
// Issues the next number to an address. With repeatOption "1" an address that
// still holds an accepted or registered number issued within validityDays is refused.
IssueResult SP_IssueReceptionNumber(const QString &id, const QString &address, int validityDays,
                                    const QString &repeatOption,
                                    const QDateTime &now = QDateTime::currentDateTime());

struct LiveResult {
    QString found = QStringLiteral("NAS"); // "ARI" or "NAS"
    QString text; // accepted time, " ", "受付番号 " and the number
};
LiveResult SP_HasLiveReceptionNumber(const ReceptionFile &file, const QString &address,
                                     int validityDays, const QDate &today = QDate::currentDate());

struct MatchResult {
    bool stop = false; // the entry was issued before the cutoff
    QString found = QStringLiteral("NAS");
    QString text;
};
// Examines one entry of the live-number scan (recordNo = number + 1).
MatchResult SP_MatchLiveReceptionEntry(const QString &cutoff, const QString &address,
                                       const ReceptionEntryRecord &entry, int recordNo);

// The reply with the number was sent: "OK" or "NG".
QString SP_MarkReceptionAccepted(const QString &id, const QString &number, const QString &address,
                                 const QDateTime &now = QDateTime::currentDateTime());

struct LookupResult {
    QString address;
    QString result; // "OK" or "NG"
    QString code;   // "" with "OK"; "RE", "RT", "OT" or "TE" with "NG"; "FE" when the file failed
    QString message; // with "FE": what went wrong, naming the file
    QString time;   // registered time ("OT") or accepted time ("TE")
    QString member; // with "OT" and "TE"
};
LookupResult SP_LookupReceptionNumber(const QString &id, const QString &number, int validityDays,
                                      const QDate &today = QDate::currentDate());

// The number was used for a member: "OK", or "NG" for no number or a failed write.
QString SP_MarkReceptionRegistered(const QString &id, const QString &number, const QString &member,
                                   const QDateTime &now = QDateTime::currentDateTime());

// Lines of the reception list, oldest first ("ASC") or newest first ("DESC").
// flags: three characters for "RT", "SS", "OT"; "0" leaves that status out.
// error (when given) gets the message when the file could not be read; the
// list is then empty without meaning that no mail came.
QStringList SP_ListReceptionNumbers(const QString &id, const QString &flags, const QString &issuedFrom,
                                    const QString &issuedTo, const QString &order, QString *error = nullptr);
bool SP_ReceptionEntryShown(const ReceptionEntryRecord &entry, const QString &flags,
                            const QString &issuedFrom, const QString &issuedTo);
QString SP_AddReceptionListLine(const ReceptionEntryRecord &entry, int recordNo);
// The list label of a status ("無　効", "受付済", "登録済", three full-width spaces).
QString receptionStatusLabel(const QString &status);

// "CMT" sets the header comment; "CLR" blanks the numbering and every entry.
bool SP_MaintainReceptionFile(const QString &id, const QString &action, const QString &comment);

} // namespace reception
