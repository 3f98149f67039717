#include "email/sendmark.h"
#include "common/textfile.h"
#include "email/sendclock.h"
#include "email/mailcampaign.h"
#include "email/sendlog.h"
#include "email/sendrun.h"
#include "common/context.h"
#include "common/database.h"
#include "common/instance.h"
#include "common/textutil.h"
#include "common/trim.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace email {

namespace {

// Two slots of SlotSize bytes, written in turn. A slot: magic (8), state (1:
// '1' started, '2' data end handed over, '3' accepted, '0' cleared), sequence
// (8, little-endian, from 1; the newest whole slot is the mark), payload length (2,
// little-endian), payload (UTF-8 fields, one a line: mail number, member,
// shop, address, owner, then the accepted ones as "mail member member ...",
// then the time of the mark "yyyyMMddHHmmss", missing in marks of earlier
// versions), zero fill, MD5 of the bytes from the sequence to the sum (16). A
// state change writes the state byte alone.
constexpr int SlotSize = 4096;
constexpr int StateOffset = 8;
constexpr int SequenceOffset = 9;
constexpr int LengthOffset = 17;
constexpr int PayloadOffset = 19;
constexpr int SumOffset = SlotSize - 16;
constexpr int PayloadMax = SumOffset - PayloadOffset;
const QByteArray Magic("TAVSND2\n");
// The earlier layout: one record of 1,024 bytes, no sequence, states '1' and '0'.
namespace old {
constexpr int RecordSize = 1024;
constexpr int LengthOffset = 9;
constexpr int PayloadOffset = 11;
constexpr int SumOffset = RecordSize - 16;
const QByteArray Magic("TAVSND1\n");
} // namespace old

constexpr char StartedByte = '1', DataEndByte = '2', AcceptedByte = '3', ClearedByte = '0';

QByteArray md5(const char *from, const char *to)
{
    return QCryptographicHash::hash(QByteArrayView(from, to - from), QCryptographicHash::Md5);
}

int lengthAt(const char *bytes) { return int(uchar(bytes[0])) | (int(uchar(bytes[1])) << 8); }

// The history group commits at 200 rows: 200 members of seven digits and the
// other fields fit a slot with room to spare; only an absurd address is cut,
// and it is for the log line alone.
const QString MarkTimeFormat = QStringLiteral("yyyyMMddHHmmss");

QByteArray markSlot(const QStringList &fields, char state, quint64 sequence, const QString &acceptedMail,
                    const QStringList &accepted, const QDateTime &time)
{
    QStringList clean;
    for (const QString &f : fields)
        clean << SP_BlankControlCharacters(f); // one field, one line
    while (clean.size() < 5)
        clean << QString();
    clean = clean.mid(0, 5);
    clean << (accepted.isEmpty() ? QString() : SP_BlankControlCharacters(acceptedMail) + QLatin1Char(' ')
                                                   + accepted.join(QLatin1Char(' ')));
    clean << time.toString(MarkTimeFormat);
    QByteArray payload = clean.join(QLatin1Char('\n')).toUtf8();
    if (payload.size() > PayloadMax) {
        QStringList cut = clean;
        const qsizetype room = PayloadMax - (payload.size() - clean[3].toUtf8().size());
        cut[3] = room > 0 ? QString::fromUtf8(clean[3].toUtf8().left(room)) : QString();
        payload = cut.join(QLatin1Char('\n')).toUtf8();
        while (payload.size() > PayloadMax && !cut[3].isEmpty()) { // a character cut in its middle
            cut[3].chop(1);
            payload = cut.join(QLatin1Char('\n')).toUtf8();
        }
        payload = payload.left(PayloadMax);
    }
    QByteArray rec(SlotSize, '\0');
    std::memcpy(rec.data(), Magic.constData(), size_t(Magic.size()));
    rec[StateOffset] = state;
    for (int i = 0; i < 8; ++i)
        rec[SequenceOffset + i] = char((sequence >> (8 * i)) & 0xff);
    rec[LengthOffset] = char(payload.size() & 0xff);
    rec[LengthOffset + 1] = char((payload.size() >> 8) & 0xff);
    std::memcpy(rec.data() + PayloadOffset, payload.constData(), size_t(payload.size()));
    const QByteArray sum = md5(rec.constData() + SequenceOffset, rec.constData() + SumOffset);
    std::memcpy(rec.data() + SumOffset, sum.constData(), 16);
    return rec;
}

struct Slot {
    quint64 sequence = 0;
    SendMarkRecord record;
};

std::optional<SendMarkState> stateOf(char byte)
{
    switch (byte) {
    case StartedByte: return SendMarkState::Started;
    case DataEndByte: return SendMarkState::DataEndHandedOver;
    case AcceptedByte: return SendMarkState::Accepted;
    case ClearedByte: return SendMarkState::Cleared;
    default: return std::nullopt;
    }
}

// A whole slot at bytes; nullopt when torn, cut short or not a mark.
std::optional<Slot> decodeSlot(const QByteArray &file, int at)
{
    if (file.size() < at + SlotSize || QByteArrayView(file.constData() + at, Magic.size()) != Magic)
        return std::nullopt;
    const char *b = file.constData() + at;
    if (QByteArrayView(b + SumOffset, 16) != md5(b + SequenceOffset, b + SumOffset))
        return std::nullopt; // its writing cut off before its mail went out
    const std::optional<SendMarkState> state = stateOf(b[StateOffset]);
    const int length = lengthAt(b + LengthOffset);
    if (!state || length > PayloadMax)
        return std::nullopt;
    Slot s;
    for (int i = 0; i < 8; ++i)
        s.sequence |= quint64(uchar(b[SequenceOffset + i])) << (8 * i);
    QStringList lines = QString::fromUtf8(b + PayloadOffset, length).split(QLatin1Char('\n'));
    const QStringList accepted = lines.value(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    s.record.fields = lines.mid(0, 5);
    s.record.state = *state;
    s.record.acceptedMail = accepted.value(0);
    s.record.accepted = accepted.mid(1);
    s.record.time = QDateTime::fromString(lines.value(6), MarkTimeFormat);
    return s;
}

// A record of the earlier layout, as sequence 0: one that stands cannot tell
// whether its data's end went out, so it is read as if it had.
std::optional<Slot> decodeOldRecord(const QByteArray &file)
{
    if (file.size() < old::RecordSize || !file.startsWith(old::Magic))
        return std::nullopt;
    const char *b = file.constData();
    if (QByteArrayView(b + old::SumOffset, 16) != md5(b + old::LengthOffset, b + old::SumOffset))
        return std::nullopt;
    const int length = lengthAt(b + old::LengthOffset);
    if (length > old::SumOffset - old::PayloadOffset || (b[StateOffset] != '1' && b[StateOffset] != '0'))
        return std::nullopt;
    Slot s;
    s.record.fields = QString::fromUtf8(b + old::PayloadOffset, length).split(QLatin1Char('\n'));
    s.record.state = b[StateOffset] == '1' ? SendMarkState::DataEndHandedOver : SendMarkState::Cleared;
    return s;
}

// The newest whole slot of the file.
std::optional<Slot> newestSlot(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray file = f.read(2 * SlotSize);
    std::optional<Slot> newest = decodeOldRecord(file);
    for (int slot = 0; slot < 2; ++slot) {
        const std::optional<Slot> s = decodeSlot(file, slot * SlotSize);
        if (s && (!newest || s->sequence > newest->sequence))
            newest = s;
    }
    return newest;
}

// Sequence 1 (the first of a file) in the first slot, 2 in the second, and so on.
qint64 slotOffset(quint64 sequence) { return qint64((sequence + 1) % 2) * SlotSize; }

bool writeAll(int fd, const QByteArray &rec, qint64 offset)
{
    return ::pwrite(fd, rec.constData(), size_t(rec.size()), off_t(offset)) == rec.size();
}

} // namespace

// The disk sync of a mark runs beside the server's greeting and the envelope;
// the message's first byte waits for it. The kernel does the sync (an
// asynchronous fdatasync request): no thread of ours is woken per mail. Where
// the kernel takes no such request the sync is done at once instead.
class SendMark::Syncer {
public:
    explicit Syncer(int fd) : m_fd(fd)
    {
        if (::syscall(SYS_io_setup, 1, &m_context) != 0)
            m_context = 0;
    }
    ~Syncer()
    {
        wait();
        if (m_context)
            ::syscall(SYS_io_destroy, m_context);
    }
    void start()
    {
        wait();
        if (m_context) {
            std::memset(&m_request, 0, sizeof m_request);
            m_request.aio_fildes = uint32_t(m_fd);
            m_request.aio_lio_opcode = IOCB_CMD_FDSYNC;
            iocb *request = &m_request;
            if (::syscall(SYS_io_submit, m_context, 1, &request) == 1) {
                m_pending = true;
                return;
            }
        }
        m_ok = ::fdatasync(m_fd) == 0;
    }
    // Whether the last mark written is on disk, once it is.
    bool wait()
    {
        while (m_pending) {
            io_event done{};
            const long n = ::syscall(SYS_io_getevents, m_context, 1, 1, &done, nullptr);
            if (n == 1) {
                m_ok = done.res == 0;
                m_pending = false;
            } else if (n < 0 && errno != EINTR) {
                m_ok = ::fdatasync(m_fd) == 0; // the request is lost to us: sync here
                m_pending = false;
            }
        }
        return m_ok;
    }

private:
    int m_fd;
    aio_context_t m_context = 0;
    iocb m_request{};
    bool m_pending = false, m_ok = true;
};

QString sendMarkPath(const QString &programCode)
{
    return tav::ctx().settings.workFolder + programCode + QStringLiteral(".SND");
}

bool writeSendMarkRecord(const QString &path, const QStringList &fields, SendMarkState state,
                         const QString &acceptedMail, const QStringList &accepted)
{
    static constexpr char bytes[] = {StartedByte, DataEndByte, AcceptedByte, ClearedByte};
    const std::optional<Slot> newest = newestSlot(path);
    const quint64 sequence = newest ? newest->sequence + 1 : 1;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const bool ok = writeAll(f.handle(),
                             markSlot(fields, bytes[int(state)], sequence, acceptedMail, accepted, sendclock::now()),
                             slotOffset(sequence))
                    && ::fdatasync(f.handle()) == 0;
    f.close();
    return ok;
}

std::optional<SendMarkRecord> readSendMark(const QString &path)
{
    const std::optional<Slot> s = newestSlot(path);
    if (!s)
        return std::nullopt;
    return s->record;
}

std::optional<QStringList> readSendMarkRecord(const QString &path)
{
    const std::optional<SendMarkRecord> r = readSendMark(path);
    if (!r || r->state == SendMarkState::Accepted || r->state == SendMarkState::Cleared)
        return std::nullopt; // the outcome is in the log
    return r->fields;
}

QString markUnwritableMessage(const QString &programCode, qint32 sent)
{
    return recordUnwritableMessage(sendMarkPath(programCode), sent);
}

QString recordUnwritableMessage(const QString &path, qint32 sent)
{
    const QString stopped = sent > 0 ? QString::number(sent) + QStringLiteral("件　送信したところで送信を止めました。")
                                     : QStringLiteral("メールを送りませんでした。");
    return QStringLiteral("送信の記録（%1）に書き込めないため、").arg(QDir::toNativeSeparators(path))
           + stopped
           + QStringLiteral("\r作業フォルダに書き込めるか（ディスクの空き、書き込みの許可、同じ名前のフォルダ）を確認してください。");
}

SendMark::SendMark(const QString &programCode)
    : m_path(sendMarkPath(programCode)),
      m_owner(QString::number(QCoreApplication::applicationPid()) + QLatin1Char(' ') + SP_OwnProgramName())
{
}

SendMark::~SendMark()
{
    if (m_fd < 0)
        return;
    m_syncer.reset();
    ::close(m_fd);
    // Every outcome is in the log and every history row committed; a mark
    // still standing stays for the next run.
    if (!m_marked && m_accepted.isEmpty())
        QFile::remove(m_path);
}

bool SendMark::open()
{
    if (m_fd >= 0)
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    const bool existed = QFileInfo::exists(m_path);
    // A mark left standing is replaced as before: the next slot outranks it.
    if (existed)
        if (const std::optional<Slot> s = newestSlot(m_path))
            m_sequence = s->sequence;
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    if (!existed)
        textfile::syncFolderOf(m_path); // a new file's name reaches the disk with its folder's sync
    m_syncer = std::make_unique<Syncer>(m_fd);
    return true;
}

bool SendMark::SP_MarkSendStarting(const QString &mailNumber, const CustomerRecord &customer)
{
    if (!open())
        return false;
    m_syncer->wait();
    const QStringList fields{SP_TrimAll(mailNumber), SP_TrimAll(customer.M1KaiBan), SP_TrimAll(customer.M1MisBan),
                             SP_TrimAll(customer.M1EmaAdr), m_owner};
    m_marked = true;
    ++m_sequence;
    m_slotWritten = writeAll(m_fd, markSlot(fields, StartedByte, m_sequence, m_acceptedMail, m_accepted, sendclock::now()),
                             slotOffset(m_sequence));
    if (!m_slotWritten)
        return false;
    m_syncer->start();
    return true;
}

bool SendMark::onDisk()
{
    return m_syncer && m_syncer->wait();
}

bool SendMark::writeState(char state)
{
    // A slot not written this time may hold an older mark: its state stays.
    if (!m_slotWritten)
        return true;
    return ::pwrite(m_fd, &state, 1, off_t(slotOffset(m_sequence) + StateOffset)) == 1;
}

bool SendMark::SP_MarkDataEndHandedOver()
{
    if (m_fd < 0 || !m_marked)
        return true;
    m_syncer->wait();
    return writeState(DataEndByte) && m_slotWritten && ::fdatasync(m_fd) == 0;
}

void SendMark::SP_MarkAccepted()
{
    if (m_fd >= 0 && m_marked)
        writeState(AcceptedByte);
}

void SendMark::SP_ClearSendMark(bool accepted)
{
    if (m_fd < 0)
        return;
    m_syncer->wait();
    // No sync: a clearing lost to a power cut leaves a mark whose outcome the
    // log already shows, or one the shop is asked to check.
    if (writeState(accepted ? AcceptedByte : ClearedByte))
        m_marked = false;
}

smtp::Transport markedTransport(smtp::Transport transport, SendMark &mark, bool &markLost)
{
    markLost = false;
    transport.beforeData = [&mark, &markLost] {
        markLost = !mark.onDisk();
        return !markLost;
    };
    transport.beforeDataEnd = [&mark, &markLost] {
        markLost = !mark.SP_MarkDataEndHandedOver();
        return !markLost;
    };
    transport.afterDataAccepted = [&mark] { mark.SP_MarkAccepted(); };
    transport.afterDataRefused = [&mark](int) { mark.SP_ClearSendMark(); };
    return transport;
}

void SendMark::SP_NoteAcceptedUncommitted(const QString &mailNumber, const QString &member)
{
    if (m_accepted.isEmpty())
        m_acceptedMail = SP_TrimAll(mailNumber);
    else if (m_acceptedMail != SP_TrimAll(mailNumber))
        return; // one campaign's group at a time: the history of another is committed before its first mail
    m_accepted << SP_TrimAll(member);
}

void SendMark::SP_NoteHistoryCommitted()
{
    m_accepted.clear();
}

namespace {

// The lines a settlement writes stand under a run header of their own,
// naming the mark's campaign and the day of the settlement: under the header
// of the run that settles them they would be taken for that run's campaign,
// whose next run would then pass over customers it never mailed.
class Settlement {
public:
    // went: when the mails of the mark went out.
    Settlement(Database &db, SendLog &log, const QString &program,
               const std::function<bool(const QString &)> &runHeader, const QDateTime &went)
        : m_db(db), m_log(log), m_program(program), m_runHeader(runHeader), m_went(went)
    {
    }

    // A mail a mark names as accepted: its history row, and its log line
    // when the log lost it. The row's transaction is the caller's.
    void asSent(const QString &mail, const QString &member)
    {
        if (mail.isEmpty() || member.isEmpty() || (exists(mail) && hasSentHistory(m_db, mail, member)))
            return;
        if (!logged(mail).sent.contains(member)) {
            const ReadCustomerResult c = SP_ReadCustomer(m_db, member);
            line(mail, QStringLiteral("OK"), member, SP_TrimAll(c.record.M1EmaAdr), SP_TrimAll(c.record.M1MisBan));
        }
        record(mail, member);
    }
    // A mail whose data end was handed over and whose answer never came: one
    // "ST-UK" line (a settlement cut off after it leaves it standing) and its
    // history row. True when the shop is to be told.
    bool asUnconfirmed(const QString &mail, const QString &member, const QString &address, const QString &shop)
    {
        if (mail.isEmpty() || member.isEmpty() || (exists(mail) && hasSentHistory(m_db, mail, member)))
            return false;
        const LoggedMembers &l = logged(mail);
        if (l.sent.contains(member)) {
            record(mail, member);
            return false;
        }
        if (!l.unconfirmed.contains(member))
            line(mail, QStringLiteral("UK"), member, address, shop);
        record(mail, member);
        return true;
    }

private:
    // The history rows of a campaign since deleted have nothing left to
    // belong to: its mails are told in the log only.
    bool exists(const QString &mail)
    {
        auto it = m_exists.find(mail);
        if (it == m_exists.end())
            it = m_exists.insert(mail, readMailCampaignRow(m_db, mail).status == QLatin1String("OK"));
        return *it;
    }
    const LoggedMembers &logged(const QString &mail)
    {
        auto it = m_logged.find(mail);
        if (it == m_logged.end())
            it = m_logged.insert(mail, membersLogged(mail));
        return *it;
    }
    void record(const QString &mail, const QString &member)
    {
        if (exists(mail))
            SP_RecordMailHistory(m_db, mail, member, m_went);
    }
    void line(const QString &mail, const QString &result, const QString &member, const QString &address,
              const QString &shop)
    {
        if (m_section != mail && !(m_runHeader && m_runHeader(mail))) {
            const MailCampaignRow row = readMailCampaignRow(m_db, mail);
            const QString subject = SP_TrimAll(row.record.M6KihMem);
            m_log.SP_WriteSendLogHeader(subject.isEmpty() ? mail : mail + QLatin1Char(' ') + subject,
                                        QStringLiteral("前回の送信（途中で終わったもの）の記録"), m_program);
        }
        m_section = mail;
        m_log.SP_WriteRecipientResult(result, member, address, shop);
        LoggedMembers &l = m_logged[mail];
        (result == QLatin1String("UK") ? l.unconfirmed : l.sent).insert(member);
    }

    Database &m_db;
    SendLog &m_log;
    QString m_program;
    const std::function<bool(const QString &)> &m_runHeader;
    QDateTime m_went;
    QString m_section; // the campaign of the last header written
    QHash<QString, bool> m_exists;
    QHash<QString, LoggedMembers> m_logged;
};

// Whether the sender that left the mark may still be at work on it: its
// process is alive, runs the sender's program and had started by the mark's
// last write. A process given the same id later (after a restart of the
// computer), or this very process, which settles before it sends, is not it.
bool senderStillAtWork(const QString &owner, const QString &path)
{
    bool number = false;
    const qint64 pid = owner.section(QLatin1Char(' '), 0, 0).toLongLong(&number);
    if (!number || pid == QCoreApplication::applicationPid())
        return false;
    return SP_ProcessRunsProgram(pid, owner.section(QLatin1Char(' '), 1).trimmed())
           && SP_ProcessMayHaveWritten(pid, QFileInfo(path).lastModified());
}

} // namespace

QStringList SP_SettleUnconfirmedSends(Database &db, SendLog &log,
                                      const std::function<bool(const QString &mail)> &runHeader)
{
    QStringList settled;
    for (const QString &program : {QStringLiteral("TAVL020"), QStringLiteral("TAVL200")}) {
        const QString path = sendMarkPath(program);
        if (!QFileInfo::exists(path))
            continue;
        const std::optional<SendMarkRecord> mark = readSendMark(path);
        // Not readable: a record being written this moment, or one whose writing
        // was cut off before its mail went out. Its program's next run replaces it.
        if (!mark)
            continue;
        const QStringList &fields = mark->fields;
        if (senderStillAtWork(fields.value(4), path))
            continue;
        const QString mail = fields.value(0), member = fields.value(1);
        const bool uncertain = mark->state == SendMarkState::DataEndHandedOver;
        const bool accepted = mark->state == SendMarkState::Accepted;
        if (!mark->accepted.isEmpty() || accepted || uncertain) {
            // A mark of an earlier version tells its time by its file's.
            const QDateTime went = mark->time.isValid() ? mark->time : QFileInfo(path).lastModified();
            Settlement settle(db, log, program, runHeader, went);
            Transaction t(db);
            for (const QString &m : mark->accepted)
                settle.asSent(mark->acceptedMail, m);
            if (accepted)
                settle.asSent(mail, member);
            if (uncertain && settle.asUnconfirmed(mail, member, fields.value(3), fields.value(2)))
                settled << mail + QLatin1Char(' ') + member;
            t.commit();
        }
        // A mark that only started: its data never went out, the customer stays unsent.
        QFile::remove(path);
    }
    return settled;
}

} // namespace email
