// The send run against the loopback SMTP server: its customers through the
// whole run (target list, mark, history, log) next to a bare loop that builds
// the same messages, sends them with libcurl and writes each one's history row
// and the campaign's sent count with bare SQLite, as any send must, and keeps
// the promises that a kill or a power cut never mails a customer twice the
// plain way: one record naming the recipient written in place and synced
// before each message's connection, written and synced again just before the
// end of the data goes to the server, and written (not synced) as "accepted"
// as soon as the server's 250 to the data's end is read. The sides take turns
// (which one goes first alternates), each round on an unsent campaign; best of
// each, on wall and processor time. After each run, outside the timing, what
// the server received (each recipient once, with the subject and body meant
// for them) and the history rows and sent count are compared with what the
// campaign should give. Prints both and the ratios last; exits 1 above 1.5 or
// on any difference.
#define TAV_SOURCE_DIR TAV_BENCH_SOURCE_DIR
#include "bench/benchkit.h"
#include "email/sendrun.h"
#include "email/mailbody.h"
#include "common/files.h"
#include "common/textfile.h"
#include "data/mimemessage.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "data/tests/smtppeer.h"
#include "selection/memberlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int Count = 2000;
constexpr int Rounds = 5; // alternating rounds, best of each: one send run is a few seconds of a shared machine

// The mark record of the bare loop: the mail about to go out, then its state
// ("S" started, "E" the data's end handed over, "A" accepted) in place.
struct Mark {
    int fd = -1;
    QByteArray record = QByteArray(1024, '\0');
    static constexpr int StateAt = 1000;
    bool put(char state, bool sync)
    {
        record[StateAt] = state;
        return ::pwrite(fd, record.constData(), size_t(record.size()), 0) == record.size()
               && (!sync || ::fdatasync(fd) == 0);
    }
};

struct Upload {
    const QByteArray *bytes;
    Mark *mark;
    qsizetype sent = 0;
    bool ended = false;    // told curl there is nothing more: the data's end goes next
    bool accepted = false; // the server's 250 to the data's end read
    bool markFailed = false;
};

size_t readMessage(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(u->bytes->size() - u->sent));
    std::memcpy(buffer, u->bytes->constData() + u->sent, n);
    u->sent += qsizetype(n);
    if (n == 0 && !u->ended) {
        // on disk before the server can take the mail
        if (!u->mark->put('E', true)) {
            u->markFailed = true;
            return CURL_READFUNC_ABORT;
        }
        u->ended = true;
    }
    return n;
}

// The first reply after the data's end is the server's word on the mail.
int watchReplies(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *u = static_cast<Upload *>(user);
    if (type == CURLINFO_HEADER_IN && u->ended && !u->accepted && size >= 3 && std::memcmp(data, "250", 3) == 0) {
        u->accepted = true;
        if (!u->mark->put('A', false))
            u->markFailed = true;
    }
    return 0;
}

struct Recipient {
    CustomerRecord customer;
    QByteArray rcpt;
};

// One connection per message, as the send run makes them; after each accepted
// mail its history row and the campaign's count, committed in the same groups
// as the send run's (the run's mark and log are what the ratio weighs).
bool bareLoop(int port, const QString &dbPath, const QString &markPath, const QString &subject,
              const QStringList &body, const QList<Recipient> &to)
{
    Mark mark;
    mark.fd = ::open(QFile::encodeName(markPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (mark.fd < 0)
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db, 5000);
    // The programs' connection: the transaction file with the master file attached.
    const QByteArray master = "ATTACH DATABASE '" + QFile::encodeName(tav::ctx().paths.masterDatabase) + "' AS mst";
    sqlite3_exec(db, master.constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt *history = nullptr, *count = nullptr, *begin = nullptr, *commit = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"MC_お客様メール履歴\" (MCEmlBan, MCKaiBan, MCPrnYMD, MCPrnHMS) VALUES ('00001', ?, ?, ?)",
                       -1, &history, nullptr);
    sqlite3_prepare_v2(db, "UPDATE \"M6_メールマスタ\" SET M6PrnKaz = M6PrnKaz + 1 WHERE M6EmlBan = '00001'", -1,
                       &count, nullptr);
    sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    bool ok = history && count && begin && commit;
    const QByteArray url = "smtp://127.0.0.1:" + QByteArray::number(port);
    bool open = false;
    int grouped = 0;
    QElapsedTimer started;
    for (const Recipient &r : to) {
        if (!ok)
            break;
        const email::ComposedMail cm = email::composeMail(subject, body, QString(), r.customer);
        const QByteArray message =
            mime::buildMessage({"shop@example.jp", r.customer.M1EmaAdr, cm.subject, cm.body}).bytes;
        // the mail about to go out, on disk before its connection
        const QByteArray named = "00001 " + r.customer.M1KaiBan.toUtf8() + ' ' + r.rcpt + '\n';
        mark.record.fill('\0');
        mark.record.replace(0, named.size(), named);
        if (!mark.put('S', true)) {
            ok = false;
            break;
        }
        CURL *curl = curl_easy_init();
        Upload u{&message, &mark};
        curl_slist *rcpt = curl_slist_append(nullptr, r.rcpt.constData());
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<shop@example.jp>");
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
        curl_easy_setopt(curl, CURLOPT_READDATA, &u);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L); // the replies, to hear the 250 before QUIT
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchReplies);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &u);
        ok = curl_easy_perform(curl) == CURLE_OK && u.accepted && !u.markFailed;
        curl_slist_free_all(rcpt);
        curl_easy_cleanup(curl);
        const QDateTime now = QDateTime::currentDateTime();
        const QByteArray member = r.customer.M1KaiBan.toUtf8(), ymd = now.toString("yyyyMMdd").toUtf8(),
                         hms = now.toString("HHmmss").toUtf8();
        sqlite3_bind_text(history, 1, member.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(history, 2, ymd.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(history, 3, hms.constData(), -1, SQLITE_STATIC);
        if (!open) {
            ok = ok && sqlite3_step(begin) == SQLITE_DONE;
            sqlite3_reset(begin);
            open = true;
            grouped = 0;
            started.start();
        }
        for (sqlite3_stmt *st : {history, count}) {
            ok = ok && sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        // committed in the send run's groups: 200 rows or a second
        if (++grouped >= 200 || started.elapsed() >= 1000) {
            ok = ok && sqlite3_step(commit) == SQLITE_DONE;
            sqlite3_reset(commit);
            open = false;
        }
    }
    if (open) {
        ok = ok && sqlite3_step(commit) == SQLITE_DONE;
        sqlite3_reset(commit);
    }
    for (sqlite3_stmt *st : {history, count, begin, commit})
        sqlite3_finalize(st);
    sqlite3_close(db);
    ::close(mark.fd);
    QFile::remove(markPath); // every outcome recorded
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    DataInstallation inst;
    auto &p = tav::ctx().paths;
    p.mailBodyFolder = inst.data + "ELHB/";
    p.mailTargetFolder = inst.data + "ELDT/";
    p.sendLogFolder = inst.data + "ELOG/";
    QDir().mkpath(p.mailBodyFolder);
    QDir().mkpath(p.mailTargetFolder);

    smtppeer::Peer server;
    if (!server.start()) {
        std::fprintf(stderr, "SMTP server did not start: %s\n", qPrintable(server.why));
        return 2;
    }
    Database &db = inst.db();
    QStringList members, addresses;
    {
        Transaction t(db);
        Statement st = db.prepare(tables::insertSql(tables::customerTable()));
        for (int i = 1; i <= Count; ++i) {
            CustomerRecord c = SP_ClearCustomerRecord();
            c.M1KaiBan = QString("%1").arg(i, 7, 10, QLatin1Char('0'));
            c.M1KhNamZ = QStringLiteral("顧客 %1").arg(i);
            c.M1EmaAdr = QStringLiteral("c%1@example.com").arg(i);
            c.M1MisBan = "0001";
            SP_PutCustomerRecord(st, c);
            st.exec();
            members << c.M1KaiBan;
            addresses << c.M1EmaAdr;
        }
        t.commit();
    }
    const QStringList body{"★Ａ★ 様", "", "冬のご案内です。", "ご来店をお待ちしております。"};
    email::SP_WriteMailBody(SP_MailBodyFilePath("00001"), body);
    MailMasterRecord m{"00001", "20261224", "★Ａ★様へ冬のご案内", SP_MailBodyFilePath("00001"), 0, "1", "", "", 0};
    Statement st = db.prepare(tables::insertSql(tables::mailMasterTable()));
    SP_PutMailMasterRecord(st, m);
    st.exec();
    textfile::writeFileAtomic(SP_MailTargetFilePath("00001"), selection::memberListBytes(members));
    QList<Recipient> recipients;
    for (int i = 0; i < Count; ++i) {
        CustomerRecord c = SP_ClearCustomerRecord();
        c.M1KaiBan = members[i];
        c.M1KhNamZ = QStringLiteral("顧客 %1").arg(i + 1);
        c.M1EmaAdr = addresses[i];
        c.M1MisBan = "0001";
        recipients << Recipient{c, "<" + addresses[i].toLatin1() + ">"};
    }

    email::SendRunRequest request;
    request.mailFrom = request.mailTo = "00001";
    request.option = "2";
    request.settings.senderAddress = "shop@example.jp";
    request.settings.smtpServer = "127.0.0.1";
    request.settings.port = server.port;
    request.settings.authMode = "0";
    auto count = [&](const char *sql) {
        Statement q = db.prepare(QString::fromUtf8(sql));
        return q.next() ? q.int64(0) : -1;
    };
    bool same = true;
    // Every run starts from an unsent campaign and an empty send log.
    auto unsent = [&] {
        db.exec("DELETE FROM \"MC_お客様メール履歴\"");
        db.exec("UPDATE \"M6_メールマスタ\" SET M6PrnKaz = 0, M6PrnYMD = '', M6PrnHMS = ''");
        for (const QString &f : QDir(p.sendLogFolder).entryList({"*.TXT"}))
            QFile::remove(p.sendLogFolder + f);
    };
    // What each customer should get, by address.
    QHash<QString, email::ComposedMail> meant;
    for (const Recipient &r : recipients)
        meant.insert(r.customer.M1EmaAdr, email::composeMail(m.M6KihMem, body, QString(), r.customer));
    // The server numbers its messages on; each run's are read back and removed
    // after it, by a reader of our own choosing (python's mail parser).
    int nextMessage = 1;
    const char *reader = R"(
import email, email.policy, json, sys
folder, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for n in range(first, last + 1):
    with open(f"{folder}/{n}.eml", "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    with open(f"{folder}/{n}.env") as f:
        to = f.read().split("\n")[1]
    print(json.dumps({"to": to, "subject": str(msg["subject"]), "body": msg.get_content()}))
)";
    auto received = [&](const char *side) {
        const int count = server.received();
        bool ok = false;
        const QByteArray out = benchkit::toolOutput(
            "python3", {"-c", QString::fromUtf8(reader), server.dir.path(), QString::number(nextMessage),
                        QString::number(nextMessage + count - 1)},
            &ok);
        for (int n = nextMessage; n < nextMessage + count; ++n)
            for (const char *ext : {".eml", ".env"})
                QFile::remove(server.dir.filePath(QString::number(n) + ext));
        nextMessage += count;
        if (!ok) {
            std::fprintf(stderr, "%s: the received mails could not be read back\n", side);
            return false;
        }
        QSet<QString> seen;
        int wrong = 0;
        for (const QByteArray &line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const QString to = o.value("to").toString();
            const auto it = meant.constFind(to);
            const QString gotBody = o.value("body").toString().replace("\r\n", "\n");
            if (it == meant.constEnd() || seen.contains(to) || o.value("subject").toString() != it->subject
                || gotBody != QString(it->body).replace("\r\n", "\n")) {
                if (++wrong <= 3)
                    std::fprintf(stderr, "%s: a mail to %s not as meant: %s\n", side, qPrintable(to), line.constData());
            }
            seen.insert(to);
        }
        if (wrong > 0 || seen.size() != meant.size()) {
            std::fprintf(stderr, "%s: %d of %d mails received as meant (%d wrong)\n", side,
                         int(seen.size()) - wrong, int(meant.size()), wrong);
            return false;
        }
        return true;
    };
    auto recorded = [&](const char *side) {
        const qint64 rows = count("SELECT COUNT(*) FROM \"MC_お客様メール履歴\" WHERE MCEmlBan = '00001' AND MCPrnYMD <> ''");
        const qint64 sent = count("SELECT M6PrnKaz FROM \"M6_メールマスタ\" WHERE M6EmlBan = '00001'");
        if (rows != Count || sent != Count) {
            std::fprintf(stderr, "%s: %lld history rows, sent count %lld\n", side, rows, sent);
            return false;
        }
        return true;
    };
    // The side that ran last, compared before the next run's set-up and after the last run.
    const char *ran = nullptr;
    auto compare = [&] {
        if (!ran)
            return;
        const bool r = received(ran), h = recorded(ran);
        same = same && r && h;
        ran = nullptr;
    };
    const benchkit::Pair times = benchkit::alternate(
        Rounds,
        [&] {
            const email::SendRunResult r = email::SP_RunMailSend(db, request);
            if (r.sent != Count)
                std::fprintf(stderr, "send run sent %d: %s\n", r.sent, qPrintable(r.message));
            ran = "send run";
        },
        [&] {
            if (!bareLoop(server.port, inst.db().path(), tav::ctx().settings.workFolder + "BARE.SND", m.M6KihMem,
                          body, recipients))
                std::fprintf(stderr, "bare loop failed\n");
            ran = "bare loop";
        },
        [&] {
            compare();
            unsent();
        });
    compare();
    benchkit::show("send run / bare libcurl and SQLite loop", times);
    benchkit::Verdict verdict(1.5);
    verdict.add(times, same);
    return verdict.finish();
}
