#include "selection/memberlist.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/database.h"
#include "common/files.h"
#include "common/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace selection {

namespace {
QString stampOf(const Clock &clock)
{
    const QDateTime t = clock ? clock() : QDateTime::currentDateTime();
    return t.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// Opens (creating when missing) and reads the whole list file.
QByteArray openList(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw MemberListError(QStringLiteral("対象者リストを開けません: ") + path);
    return f.readAll();
}

qint32 recordCount(qint64 length)
{
    return qint32((length + MemberListRecordLength / 2) / MemberListRecordLength);
}
} // namespace

namespace {
// A field of plain ASCII as it goes in (the lists hold member numbers and
// time stamps by the hundred thousand); anything else through the codec.
void appendField(QByteArray &b, const QString &text, int width)
{
    bool ascii = text.size() <= width;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii) {
        b += codec::fitBytes(text, width);
        return;
    }
    for (QChar c : text)
        b += char(c.unicode());
    b.append(width - int(text.size()), ' ');
}

void appendRecord(QByteArray &b, const QString &memberNumber, const QString &flag, const QString &timeStamp)
{
    appendField(b, memberNumber, 7);
    appendField(b, flag, 1);
    appendField(b, timeStamp, 14);
    b.append(26, ' ');
}
} // namespace

QByteArray packMemberListRecord(const MemberListRecord &record)
{
    QByteArray b;
    b.reserve(MemberListRecordLength);
    appendRecord(b, record.memberNumber, record.flag, record.timeStamp);
    return b;
}

namespace {
// The member number of a record: its seven bytes up to a NUL, without the
// spaces the writers pad it with (the master holds it without them). Plain
// ASCII, as nearly every number is, needs no decoding.
QString numberField(const char *record)
{
    int n = 0;
    bool ascii = true;
    for (; n < 7 && record[n] != '\0'; ++n)
        ascii = ascii && quint8(record[n]) < 0x80;
    while (ascii && n > 0 && record[n - 1] == ' ')
        --n;
    if (ascii)
        return QString::fromUtf8(record, n);
    QString number = codec::fromSjis(QByteArray(record, n));
    while (number.endsWith(u' '))
        number.chop(1);
    return number;
}

// The record at a place of a list file, a short last one filled with spaces.
QByteArray recordAt(const QByteArray &bytes, qint32 i)
{
    QByteArray b = bytes.mid(qsizetype(i) * MemberListRecordLength, MemberListRecordLength);
    if (b.size() < MemberListRecordLength)
        b += QByteArray(MemberListRecordLength - b.size(), ' ');
    return b;
}
} // namespace

MemberListRecord unpackMemberListRecord(const QByteArray &bytes)
{
    QByteArray b = bytes.left(MemberListRecordLength);
    if (b.size() < MemberListRecordLength)
        b += QByteArray(MemberListRecordLength - b.size(), ' ');
    MemberListRecord r;
    r.memberNumber = numberField(b.constData());
    r.flag = codec::fromSjis(b.mid(7, 1));
    r.timeStamp = codec::fromSjis(b.mid(8, 14));
    return r;
}

namespace {
// A whole list of blank records, each number and stamp put in its place:
// the lists hold members by the hundred thousand, nearly all of them plain
// ASCII numbers of seven characters. put(i, record) writes number i.
template <typename Put>
QByteArray listBytes(qsizetype count, const Clock &clock, const Put &put)
{
    QByteArray out(count * MemberListRecordLength, ' ');
    char *record = out.data();
    // Each record is stamped when it is written; the system clock is read per
    // record, its text made again only when the second changes.
    qint64 second = -1;
    QString stamp;
    QByteArray stampField;
    for (qsizetype i = 0; i < count; ++i) {
        const QString previous = stamp;
        if (clock) {
            stamp = stampOf(clock);
        } else if (const qint64 now = QDateTime::currentSecsSinceEpoch(); now != second) {
            second = now;
            stamp = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyyMMddHHmmss"));
        }
        if (stampField.isNull() || stamp != previous) {
            stampField.clear();
            appendField(stampField, stamp, 14);
        }
        put(i, record);
        // The flag stays blank.
        std::memcpy(record + 8, stampField.constData(), 14);
        record += MemberListRecordLength;
    }
    return out;
}

void putNumber(char *record, const QString &m)
{
    const qsizetype n = m.size();
    const char16_t *u = reinterpret_cast<const char16_t *>(m.utf16());
    bool ascii = n <= 7;
    for (qsizetype i = 0; ascii && i < n; ++i)
        ascii = u[i] < 0x80;
    if (ascii) {
        for (qsizetype i = 0; i < n; ++i)
            record[i] = char(u[i]);
        return;
    }
    QByteArray field;
    appendField(field, m, 7);
    std::memcpy(record, field.constData(), 7);
}
} // namespace

QByteArray memberListBytes(const QStringList &memberNumbers, const Clock &clock)
{
    return listBytes(memberNumbers.size(), clock,
                     [&](qsizetype i, char *record) { putNumber(record, memberNumbers.at(i)); });
}

QByteArray memberListBytes(qsizetype count, const std::function<QByteArrayView(qsizetype)> &numberAt, const Clock &clock)
{
    return listBytes(count, clock, [&](qsizetype i, char *record) {
        const QByteArrayView b = numberAt(i);
        bool ascii = b.size() <= 7;
        for (qsizetype k = 0; ascii && k < b.size(); ++k)
            ascii = quint8(b[k]) < 0x80;
        if (ascii)
            std::memcpy(record, b.data(), size_t(b.size()));
        else
            putNumber(record, QString::fromUtf8(b));
    });
}

void WriteMemberList(Database &db, const QString &table, const QString &path, const Clock &clock)
{
    QStringList numbers;
    Statement st = db.prepare(QStringLiteral("SELECT M1KaiBan FROM %1 ORDER BY M1KaiBan").arg(quoteId(table)));
    while (st.next())
        numbers << st.text(0);
    if (!textfile::writeFileAtomic(path, memberListBytes(numbers, clock)))
        throw MemberListError(textfile::failedWriteMessage(QStringLiteral("対象者リストに書き込めません: ") + path));
}

qint32 SP_OpenMemberList(const QString &path)
{
    return recordCount(openList(path).size());
}

QList<MemberListRecord> readMemberList(const QString &path)
{
    const QByteArray bytes = openList(path);
    QList<MemberListRecord> out;
    const qint32 n = recordCount(bytes.size());
    for (qint32 i = 0; i < n; ++i)
        out << unpackMemberListRecord(bytes.mid(qsizetype(i) * MemberListRecordLength, MemberListRecordLength));
    return out;
}

qint32 SP_CountMailTargetList(const QString &campaignNumber)
{
    return SP_OpenMemberList(SP_MailTargetFilePath(campaignNumber));
}

qint32 SP_LoadMemberListTable(Database &db, const QString &path, const QString &memberTable)
{
    // Only the numbers are loaded: read straight from the file's records.
    const QByteArray bytes = openList(path);
    const qint32 n = recordCount(bytes.size());
    QStringList numbers;
    numbers.reserve(n);
    for (qint32 i = 0; i < n; ++i) {
        if ((qsizetype(i) + 1) * MemberListRecordLength <= bytes.size())
            numbers << numberField(bytes.constData() + qsizetype(i) * MemberListRecordLength);
        else
            numbers << numberField(recordAt(bytes, i).constData());
    }
    Transaction tr(db);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteId(memberTable)));
    db.exec(QStringLiteral("CREATE TABLE %1 (TmpKaiBan CHAR(7) CONSTRAINT FRMKEY PRIMARY KEY)").arg(quoteId(memberTable)));
    Statement ins = db.prepare(QStringLiteral("INSERT INTO %1 (TmpKaiBan) VALUES (?)").arg(quoteId(memberTable)));
    for (const QString &number : numbers) {
        ins.bind(1, number);
        ins.exec();
    }
    tr.commit();
    return n;
}

void SP_JoinMemberListWithCustomers(Database &db, const QString &memberTable, const QString &customerTable)
{
    Transaction tr(db);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteId(customerTable)));
    db.exec(QStringLiteral("CREATE TABLE ") + quoteId(customerTable) + QStringLiteral(" AS SELECT c.*") +
            memberCustomersFrom(memberTable));
    tr.commit();
}

QString memberCustomersFrom(const QString &memberTable)
{
    return QStringLiteral(" FROM %1 AS c INNER JOIN %2 AS m ON c.M1KaiBan = m.TmpKaiBan")
        .arg(quoteId(QStringLiteral("M1_お客様マスタ")), quoteId(memberTable));
}

QString programMemberListPath(const QString &programCode)
{
    return tav::ctx().settings.workFolder + programCode + QStringLiteral(".KEY");
}

} // namespace selection
