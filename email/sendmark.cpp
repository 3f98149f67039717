#include "email/sendmark.h"
#include "email/sendclock.h"
#include "email/sendlog.h"
#include "email/sendrun.h"
#include "common/context.h"
#include "common/instance.h"
#include "common/textutil.h"
#include "common/trim.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace email {

namespace {

// magic (8), state (1: "1" marked, "0" cleared), payload length (2,
// little-endian), payload (UTF-8 fields, one a line), zero fill, MD5 of the
// bytes from the length to the sum (16). Clearing writes the state byte alone.
constexpr int RecordSize = 1024;
constexpr int StateOffset = 8;
constexpr int LengthOffset = 9;
constexpr int PayloadOffset = 11;
constexpr int SumOffset = RecordSize - 16;
constexpr int PayloadMax = SumOffset - PayloadOffset;
const QByteArray Magic("TAVSND1\n");

QByteArray sumOf(const char *bytes)
{
    return QCryptographicHash::hash(QByteArrayView(bytes + LengthOffset, SumOffset - LengthOffset),
                                    QCryptographicHash::Md5);
}

QByteArray markRecord(const QStringList &fields)
{
    QStringList clean;
    for (const QString &f : fields)
        clean << SP_BlankControlCharacters(f); // one field, one line
    QByteArray payload = clean.join(QLatin1Char('\n')).toUtf8();
    if (payload.size() > PayloadMax) // only an absurd address gets here; it is for the log line alone
        payload = QString::fromUtf8(payload.left(PayloadMax)).toUtf8().left(PayloadMax);
    QByteArray rec(RecordSize, '\0');
    std::memcpy(rec.data(), Magic.constData(), size_t(Magic.size()));
    rec[StateOffset] = '1';
    rec[LengthOffset] = char(payload.size() & 0xff);
    rec[LengthOffset + 1] = char((payload.size() >> 8) & 0xff);
    std::memcpy(rec.data() + PayloadOffset, payload.constData(), size_t(payload.size()));
    const QByteArray sum = sumOf(rec.constData());
    std::memcpy(rec.data() + SumOffset, sum.constData(), 16);
    return rec;
}

bool writeAll(int fd, const QByteArray &rec)
{
    return ::pwrite(fd, rec.constData(), size_t(rec.size()), 0) == rec.size();
}

// A new file's name reaches the disk with its folder.
void syncFolderOf(const QString &path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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

bool writeSendMarkRecord(const QString &path, const QStringList &fields)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const bool ok = writeAll(f.handle(), markRecord(fields)) && ::fdatasync(f.handle()) == 0;
    f.close();
    return ok;
}

std::optional<QStringList> readSendMarkRecord(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray rec = f.read(RecordSize);
    if (rec.size() != RecordSize || !rec.startsWith(Magic) || rec.mid(SumOffset, 16) != sumOf(rec.constData()))
        return std::nullopt; // its writing cut off before its mail went out
    if (rec[StateOffset] != '1')
        return std::nullopt; // cleared: the outcome is in the log
    const int length = int(uchar(rec[LengthOffset])) | (int(uchar(rec[LengthOffset + 1])) << 8);
    if (length > PayloadMax)
        return std::nullopt;
    return QString::fromUtf8(rec.mid(PayloadOffset, length)).split(QLatin1Char('\n'));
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
    if (!m_marked) // every outcome is in the log; a mark still standing stays for the next run
        QFile::remove(m_path);
}

bool SendMark::open()
{
    if (m_fd >= 0)
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    const bool existed = QFileInfo::exists(m_path);
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return false;
    if (!existed)
        syncFolderOf(m_path);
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
    if (!writeAll(m_fd, markRecord(fields)))
        return false;
    m_syncer->start();
    return true;
}

bool SendMark::onDisk()
{
    return m_syncer && m_syncer->wait();
}

void SendMark::SP_ClearSendMark()
{
    if (m_fd < 0)
        return;
    m_syncer->wait();
    // No sync: a clearing lost to a power cut leaves a mark whose outcome the
    // log already shows, or one the shop is asked to check.
    const char cleared = '0';
    if (::pwrite(m_fd, &cleared, 1, StateOffset) == 1)
        m_marked = false;
}

QStringList SP_SettleUnconfirmedSends(Database &db, SendLog &log)
{
    QStringList settled;
    for (const QString &program : {QStringLiteral("TAVL020"), QStringLiteral("TAVL200")}) {
        const QString path = sendMarkPath(program);
        if (!QFileInfo::exists(path))
            continue;
        const std::optional<QStringList> fields = readSendMarkRecord(path);
        // Not readable: a record being written this moment, or one whose writing
        // was cut off before its mail went out. Its program's next run replaces it.
        if (!fields)
            continue;
        {
            const QString owner = fields->value(4);
            bool number = false;
            const qint64 pid = owner.section(QLatin1Char(' '), 0, 0).toLongLong(&number);
            if (number && SP_ProcessRunsProgram(pid, owner.section(QLatin1Char(' '), 1).trimmed()))
                continue; // its sender is still at work
            const QString mail = fields->value(0), member = fields->value(1);
            if (!mail.isEmpty() && !member.isEmpty() && !hasSentHistory(db, mail, member)) {
                // Logged as accepted: it went out, only its history row was cut off.
                const bool logged = membersLoggedAsSent(mail, QDateTime()).contains(member);
                if (!logged) {
                    log.SP_WriteRecipientResult(QStringLiteral("UK"), member, fields->value(3), fields->value(2));
                    settled << mail + QLatin1Char(' ') + member;
                }
                SP_RecordMailHistory(db, mail, member, sendclock::now());
            }
        }
        QFile::remove(path);
    }
    return settled;
}

} // namespace email
