/*
 * Works on a file of fixed-length records as a ring of numbered slots. Issuing, marking, lookup,
 * listing and maintenance open the file under its lock, work on the in-memory buffer and finish
 * with close(), which writes any changes back. The header's last issued record number drives the
 * ring: issuing steps it forward and wraps to record 2, and the live scan and the list use it to
 * tell newest from oldest. An entry is written as "RT" when issued, "SS" when accepted and "OT"
 * when registered.
 */
#include "data/reception.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/dates.h"
#include "common/filelock.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace reception {

namespace {

// Header fields.
constexpr int H_Last = 0, H_LastW = 5;
// Each field starts where the one before ends: 0+5, 5+14, 19+128 and 147+45 = 192, the record
// length. A changed width moves every later field and misreads files already written.
constexpr int H_Time = 5, H_TimeW = 14;
constexpr int H_Comment = 19, H_CommentW = 128;
constexpr int H_Reserved = 147, H_ReservedW = 45;
// Entry fields.
constexpr int E_Status = 0, E_StatusW = 2;
constexpr int E_Issued = 2, E_Accepted = 16, E_Registered = 30, E_TimeW = 14;
constexpr int E_Member = 44, E_MemberW = 7;
constexpr int E_Address = 51, E_AddressW = 64;
constexpr int E_Reserved = 115, E_ReservedW = 77;

recfile::Record blankRecord() { return recfile::Record(RecordLength, ' '); }

// "YYYYMMDDHHMMSS" of a local time.
QString stampOf(const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMddHHmmss")); }

// Today minus the validity days as "YYYYMMDD".
QString daysBefore(const QDate &today, int days)
{
    // Clamped before the narrowing cast: 40000 days becomes 32767, where a bare cast to 16 bits
    // would give -25536, a negative number of days.
    return SP_DaysBeforeDate(int16_t(qBound(-32768, days, 32767)), today.toString(QStringLiteral("yyyyMMdd")));
}

// Integer value of a digit field as the header stores it (blank counts 0).
int leadingNumber(const QString &text)
{
    // Leading blanks are skipped and reading stops at the first non-digit, so "00013" gives 13,
    // "12a" gives 12, and blank text or "-5" gives 0.
    int i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    qint64 n = 0;
    while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
        n = n * 10 + (text.at(i).unicode() - '0');
        if (n > 1000000000)
            break; // far past any record number
        ++i;
    }
    return int(n);
}

QString fourDigits(int n) { return QString::number(n).rightJustified(4, QLatin1Char('0')); }

int lastIssuedOf(const ReceptionFile &file)
{
    // This is a record number, not a reception number: a stored "00013" means that number 12 was
    // the last one issued.
    return leadingNumber(ReceptionHeaderRecord::fromRecord(file.record(1)).lastIssued);
}

// Record numbers that hold entries a routine may touch: 2 ... 10000.
bool isEntryRecord(int recordNo) { return recordNo >= 2 && recordNo <= LastRecordNo; }

} // namespace

ReceptionHeaderRecord ReceptionHeaderRecord::fromRecord(const recfile::Record &rec)
{
    return {rec.text(H_Last, H_LastW), rec.text(H_Time, H_TimeW), rec.text(H_Comment, H_CommentW),
            rec.text(H_Reserved, H_ReservedW)};
}

recfile::Record ReceptionHeaderRecord::toRecord() const
{
    recfile::Record rec = blankRecord();
    rec.setText(H_Last, H_LastW, lastIssued);
    rec.setText(H_Time, H_TimeW, issuedAt);
    rec.setText(H_Comment, H_CommentW, comment);
    rec.setText(H_Reserved, H_ReservedW, reserved);
    return rec;
}

ReceptionEntryRecord ReceptionEntryRecord::fromRecord(const recfile::Record &rec)
{
    return {rec.text(E_Status, E_StatusW),   rec.text(E_Issued, E_TimeW),
            rec.text(E_Accepted, E_TimeW),   rec.text(E_Registered, E_TimeW),
            rec.text(E_Member, E_MemberW),   rec.text(E_Address, E_AddressW),
            rec.text(E_Reserved, E_ReservedW)};
}

recfile::Record ReceptionEntryRecord::toRecord() const
{
    recfile::Record rec = blankRecord();
    rec.setText(E_Status, E_StatusW, status);
    rec.setText(E_Issued, E_TimeW, issued);
    rec.setText(E_Accepted, E_TimeW, accepted);
    rec.setText(E_Registered, E_TimeW, registered);
    rec.setText(E_Member, E_MemberW, member);
    rec.setText(E_Address, E_AddressW, address);
    rec.setText(E_Reserved, E_ReservedW, reserved);
    return rec;
}

QString SP_ReceptionFileName(const QString &id)
{
    return tav::ctx().paths.dataSubfolder + QStringLiteral("DMLHA_") + id + QStringLiteral(".QXS");
}

// "0012" gives record 13. Text without a leading number gives 1, the header, which isEntryRecord()
// turns away before a routine can write over it.
int receptionRecordNo(const QString &number) { return leadingNumber(number) + 1; }

// ---------------------------------------------------------------- the open file

ReceptionFile::~ReceptionFile() = default;
// Defined here because destroying or moving the unique_ptr needs the full FileLock type, which the
// header only declares. Destruction does not save: changes not passed through close() are lost.
ReceptionFile::ReceptionFile(ReceptionFile &&) noexcept = default;
ReceptionFile &ReceptionFile::operator=(ReceptionFile &&) noexcept = default;

recfile::Record ReceptionFile::record(int recordNo) const
{
    const qint64 start = qint64(recordNo - 1) * RecordLength;
    if (recordNo < 1 || start + RecordLength > m_bytes.size()) {
        recfile::Record rec = blankRecord();
        // A file that ends inside the record still yields its bytes: with 200 bytes, record 2 is
        // the last 8 bytes laid over blanks.
        if (recordNo >= 1 && start < m_bytes.size())
            rec.setRaw(0, m_bytes.mid(start));
        return rec;
    }
    return recfile::Record(m_bytes.mid(start, RecordLength));
}

void ReceptionFile::setRecord(int recordNo, const recfile::Record &rec)
{
    if (recordNo < 1)
        return;
    const qint64 start = qint64(recordNo - 1) * RecordLength;
    const qint64 end = start + RecordLength;
    if (m_bytes.size() < end)
        m_bytes.append(QByteArray(end - m_bytes.size(), ' ')); // records in between stay blank
    // Forced to exactly 192 bytes, since a shorter or longer replacement would shift every record
    // after it.
    QByteArray bytes = rec.bytes().left(RecordLength);
    if (bytes.size() < RecordLength)
        bytes.append(QByteArray(RecordLength - bytes.size(), ' '));
    m_bytes.replace(start, RecordLength, bytes);
    m_dirty = true;
}

int ReceptionFile::recordCount() const { return int(m_bytes.size() / RecordLength); }

bool ReceptionFile::close()
{
    // The write comes before the lock is released, so the next holder of the lock does not read
    // the old content. The change flag is cleared even when the write fails: a second close() does
    // nothing and returns true, so the failure shows only in the first result.
    bool ok = true;
    if (m_dirty && m_lock)
        ok = textfile::writeFileAtomic(m_path, m_bytes);
    m_dirty = false;
    m_lock.reset();
    return ok;
}

namespace {
int g_lockWait = 0;
}

int lockWaitMilliseconds() { return g_lockWait > 0 ? g_lockWait : 10000; }
void setLockWaitMilliseconds(int ms) { g_lockWait = ms; }

std::optional<ReceptionFile> SP_OpenReceptionFile(const QString &id, QString *error)
{
    ReceptionFile file;
    file.m_path = SP_ReceptionFileName(id);
    auto fail = [&](const QString &what) {
        if (error)
            *error = what + QLatin1Char('\r') + file.m_path;
        return std::nullopt;
    };
    file.m_lock = std::make_unique<FileLock>(file.m_path);
    QElapsedTimer waited;
    waited.start();
    // The lock is tried before the clock is read, so even a very short wait gets one attempt. A
    // missing folder fails at once instead of after the full wait.
    while (!file.m_lock->tryLock()) {
        if (!QFileInfo(QFileInfo(file.m_path).absolutePath()).isDir())
            return fail(QStringLiteral("受付番号ファイルのフォルダがありません"));
        if (waited.elapsed() >= lockWaitMilliseconds())
            return fail(QStringLiteral("受付番号ファイルを他のプログラムが使用中です。"
                                       "しばらくしてからもう一度実行してください"));
        QThread::msleep(50);
    }
    // Looked at only once the lock is held, so two programs using this routine cannot both find
    // the file missing and create it. A new file leaves the buffer empty, and every record then
    // reads as blank.
    QFile f(file.m_path);
    if (!f.exists()) {
        if (!f.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("受付番号ファイルを作成できません"));
        f.close();
    } else {
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("受付番号ファイルを読み込めません"));
        file.m_bytes = f.readAll();
    }
    return file;
}

// ---------------------------------------------------------------- routines

MatchResult SP_MatchLiveReceptionEntry(const QString &cutoff, const QString &address,
                                       const ReceptionEntryRecord &entry, int recordNo)
{
    MatchResult m;
    // Equal-width digit stamps compare as text in date order. A blank issue time sorts before any
    // date, so the first unused record also stops the scan.
    if (entry.issued.left(8) < cutoff)
        m.stop = true; // older entries follow; this one still counts
    if (SP_TrimAll(entry.address) != address)
        return m;
    const QString status = entry.status;
    if (status != QLatin1String("SS") && status != QLatin1String("OT"))
        return m;
    m.found = QStringLiteral("ARI");
    m.text = SP_FormatTimestamp(entry.accepted) + QStringLiteral(" ") + QString::fromUtf8("受付番号 ")
           + fourDigits(recordNo - 1);
    return m;
}

LiveResult SP_HasLiveReceptionNumber(const ReceptionFile &file, const QString &address,
                                     int validityDays, const QDate &today)
{
    LiveResult live;
    const QString cutoff = daysBefore(today, validityDays);
    const int last = qMin(lastIssuedOf(file), LastRecordNo);
    if (last <= 1)
        return live;
    // Returns true when the search is settled, by a match or by an entry older than the cutoff,
    // and false when the range ran out. Only then is the second range read: with last at 13,
    // records 13 to 2 come first, then 10000 down to 14. With last at 10000 the second range is
    // empty.
    auto scan = [&](int from, int to) {
        for (int r = from; r >= to; --r) {
            MatchResult m = SP_MatchLiveReceptionEntry(
                cutoff, address, ReceptionEntryRecord::fromRecord(file.record(r)), r);
            if (m.found == QLatin1String("ARI")) {
                live.found = m.found;
                live.text = m.text;
                return true;
            }
            if (m.stop)
                return true;
        }
        return false;
    };
    // Newest first; then the numbers issued before the last wrap.
    if (!scan(last, 2))
        scan(LastRecordNo, last + 1);
    return live;
}

IssueResult SP_IssueReceptionNumber(const QString &id, const QString &address, int validityDays,
                                    const QString &repeatOption, const QDateTime &now)
{
    IssueResult out;
    out.result = QStringLiteral("OK");
    // The check for a live number and the issue share one lock, so two programs cannot be given
    // the same number. An "NG" with previous empty means the file failed; with previous filled it
    // means a refusal.
    std::optional<ReceptionFile> file = SP_OpenReceptionFile(id);
    if (!file) {
        out.result = QStringLiteral("NG");
        return out;
    }
    if (repeatOption == QLatin1String("1")) {
        LiveResult live = SP_HasLiveReceptionNumber(*file, address, validityDays, now.date());
        if (live.found == QLatin1String("ARI")) {
            out.result = QStringLiteral("NG");
            out.previous = live.text;
            file->close();
            return out;
        }
    }
    recfile::Record header = file->record(1); // the comment and reserved bytes stay as read
    int last = leadingNumber(header.text(H_Last, H_LastW));
    // An unused header holds no number. Starting from 1 makes the first record 2, number "0001";
    // from 0 it would be record 1, the header itself.
    if (last == 0)
        last = 1;
    int next = last + 1;
    // After record 10000 (number "9999") the ring starts over at record 2 and reuses the oldest
    // entry.
    if (next > LastRecordNo)
        next = 2;
    const QString stamp = stampOf(now);
    header.setText(H_Last, H_LastW, QString::number(next).rightJustified(5, QLatin1Char('0')));
    header.setText(H_Time, H_TimeW, stamp);
    file->setRecord(1, header);

    // A fresh entry, not the record read back, so a reused slot loses its former holder's times,
    // member and address. The new address is not stored here; SP_MarkReceptionAccepted() writes
    // it.
    ReceptionEntryRecord entry;
    entry.status = QStringLiteral("RT");
    entry.issued = stamp;
    file->setRecord(next, entry.toRecord());
    if (!file->close()) {
        out.result = QStringLiteral("NG"); // the number was not kept: do not hand it out
        return out;
    }
    out.number = fourDigits(next - 1);
    return out;
}

QString SP_MarkReceptionAccepted(const QString &id, const QString &number, const QString &address,
                                 const QDateTime &now)
{
    const int r = receptionRecordNo(number);
    if (!isEntryRecord(r))
        return QStringLiteral("NG");
    std::optional<ReceptionFile> file = SP_OpenReceptionFile(id);
    if (!file)
        return QStringLiteral("NG");
    // The record is read first so that the issue time survives; the live scan and the list select
    // by it.
    recfile::Record entry = file->record(r);
    entry.setText(E_Status, E_StatusW, QStringLiteral("SS"));
    entry.setText(E_Accepted, E_TimeW, stampOf(now));
    entry.setText(E_Address, E_AddressW, address); // cut to the field's 64 bytes
    file->setRecord(r, entry);
    return file->close() ? QStringLiteral("OK") : QStringLiteral("NG");
}

LookupResult SP_LookupReceptionNumber(const QString &id, const QString &number, int validityDays,
                                      const QDate &today)
{
    LookupResult out;
    const int r = receptionRecordNo(number);
    // These defaults are the answer for a number out of range and for an entry with a blank or
    // unknown status.
    out.result = QStringLiteral("NG");
    out.code = QStringLiteral("RE");
    if (!isEntryRecord(r))
        return out;
    std::optional<ReceptionFile> file = SP_OpenReceptionFile(id, &out.message);
    if (!file) {
        out.code = QStringLiteral("FE");
        return out;
    }
    const ReceptionEntryRecord entry = ReceptionEntryRecord::fromRecord(file->record(r));
    file->close();
    if (entry.status == QLatin1String("RT")) {
        out.code = QStringLiteral("RT");
    } else if (entry.status == QLatin1String("SS")) {
        out.result = QStringLiteral("OK");
        out.code.clear();
    } else if (entry.status == QLatin1String("OT")) {
        out.code = QStringLiteral("OT");
        out.time = entry.registered;
        out.member = entry.member;
    }
    out.address = SP_TrimAll(entry.address);
    // Validity is counted from the acceptance, not the issue, and a return of 2 is taken as
    // expired. Testing for "OK" first lets an "OT" entry keep its own code and time.
    if (out.result == QLatin1String("OK") && SP_IsWithinDays(int16_t(qBound(-32768, validityDays, 32767)), entry.accepted.left(8), today) == 2) {
        out.result = QStringLiteral("NG");
        out.code = QStringLiteral("TE");
        out.time = entry.accepted;
        out.member = entry.member;
    }
    return out;
}

QString SP_MarkReceptionRegistered(const QString &id, const QString &number, const QString &member,
                                   const QDateTime &now)
{
    const int r = receptionRecordNo(number);
    if (!isEntryRecord(r))
        return QStringLiteral("NG");
    std::optional<ReceptionFile> file = SP_OpenReceptionFile(id);
    if (!file)
        return QStringLiteral("NG");
    recfile::Record entry = file->record(r); // the accepted time and the address stay
    entry.setText(E_Status, E_StatusW, QStringLiteral("OT"));
    entry.setText(E_Registered, E_TimeW, stampOf(now));
    entry.setText(E_Member, E_MemberW, member);
    file->setRecord(r, entry);
    return file->close() ? QStringLiteral("OK") : QStringLiteral("NG");
}

QString receptionStatusLabel(const QString &status)
{
    if (status == QLatin1String("RT"))
        return QString::fromUtf8("無　効");
    if (status == QLatin1String("SS"))
        return QString::fromUtf8("受付済");
    if (status == QLatin1String("OT"))
        return QString::fromUtf8("登録済");
    return QString(3, QChar(0x3000));
}

bool SP_ReceptionEntryShown(const ReceptionEntryRecord &entry, const QString &flags,
                            const QString &issuedFrom, const QString &issuedTo)
{
    // Both ends of the range are included. A blank issue time sorts before any date, which keeps
    // unused records out when issuedFrom is a date.
    const QString d = entry.issued.left(8);
    if (!(issuedFrom <= d && d <= issuedTo))
        return false;
    // Text past the end of flags is empty, not "0", so a missing flag shows the status. Flags
    // "110" hide just "OT".
    auto off = [&](int i) { return flags.mid(i, 1) == QLatin1String("0"); };
    if (entry.status == QLatin1String("RT") && off(0))
        return false;
    if (entry.status == QLatin1String("SS") && off(1))
        return false;
    if (entry.status == QLatin1String("OT") && off(2))
        return false;
    return true;
}

QString SP_AddReceptionListLine(const ReceptionEntryRecord &entry, int recordNo)
{
    // receptionpick::takeLine() cuts these lines apart by position: the number and status must
    // stay the first two fields, and the address must stay last, after seven commas.
    const QStringList fields{fourDigits(recordNo - 1),
                             entry.status,
                             receptionStatusLabel(entry.status),
                             SP_FormatTimestamp(entry.issued),
                             SP_FormatTimestamp(entry.accepted),
                             SP_FormatTimestamp(entry.registered),
                             entry.member,
                             SP_TrimAll(entry.address)};
    return fields.join(QLatin1Char(','));
}

QStringList SP_ListReceptionNumbers(const QString &id, const QString &flags, const QString &issuedFrom,
                                    const QString &issuedTo, const QString &order, QString *error)
{
    QStringList lines;
    std::optional<ReceptionFile> file = SP_OpenReceptionFile(id, error);
    if (!file)
        return lines;
    const int last = qMin(lastIssuedOf(*file), LastRecordNo);
    QList<int> records;
    if (last > 1) {
        if (order == QLatin1String("ASC")) {
            // Records above last date from before the wrap, so they are the oldest: with last at
            // 13 the order is 14 to 10000, then 2 to 13. Before the first wrap they are blank, and
            // the date filter drops them. An order other than "ASC" or "DESC" gives an empty list.
            for (int r = last + 1; r <= LastRecordNo; ++r)
                records << r;
            for (int r = 2; r <= last; ++r)
                records << r;
        } else if (order == QLatin1String("DESC")) {
            for (int r = last; r >= 2; --r)
                records << r;
            for (int r = LastRecordNo; r > last; --r)
                records << r;
        }
    }
    for (int r : records) {
        const ReceptionEntryRecord entry = ReceptionEntryRecord::fromRecord(file->record(r));
        if (SP_ReceptionEntryShown(entry, flags, issuedFrom, issuedTo))
            lines << SP_AddReceptionListLine(entry, r);
    }
    file->close();
    return lines;
}

bool SP_MaintainReceptionFile(const QString &id, const QString &action, const QString &comment)
{
    std::optional<ReceptionFile> file = SP_OpenReceptionFile(id);
    if (!file)
        return false;
    recfile::Record header = file->record(1);
    if (action == QLatin1String("CMT")) {
        header.setText(H_Comment, H_CommentW, comment);
    } else if (action == QLatin1String("CLR")) {
        // With the last number blank, the next issue starts again at "0001". The comment is kept.
        header.setText(H_Last, H_LastW, QString());
        header.setText(H_Time, H_TimeW, QString());
    }
    file->setRecord(1, header);
    if (action == QLatin1String("CLR")) {
        const recfile::Record blank = blankRecord();
        // Old entries left behind would still answer lookups. A shorter file grows to its full
        // 10000 * 192 = 1,920,000 bytes.
        for (int r = 2; r <= LastRecordNo; ++r)
            file->setRecord(r, blank);
    }
    return file->close();
}

} // namespace reception
