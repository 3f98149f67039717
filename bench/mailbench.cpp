// The send run against the loopback SMTP server: its customers through the
// whole run (target list, mark, history, log) next to a bare loop that builds
// the same messages, sends them with libcurl and writes each one's history row
// and the campaign's sent count with bare SQLite, as any send must, and keeps
// the promise that a kill never mails a customer twice the plain way: one
// record naming the recipient written in place and synced before each
// message's connection. The sides
// take turns (which one goes first alternates), each round on an unsent
// campaign; best of each, on wall and processor time. Prints both and the
// ratios last; exits 1 above 1.5.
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
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int Count = 2000;
constexpr int Rounds = 5; // alternating rounds, best of each: one send run is a few seconds of a shared machine

struct Upload {
    const QByteArray *bytes;
    qsizetype sent = 0;
};

size_t readMessage(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(u->bytes->size() - u->sent));
    std::memcpy(buffer, u->bytes->constData() + u->sent, n);
    u->sent += qsizetype(n);
    return n;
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
    const int mark = ::open(QFile::encodeName(markPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (mark < 0)
        return false;
    QByteArray record(1024, '\0');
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
        record.fill('\0');
        record.replace(0, named.size(), named);
        if (::pwrite(mark, record.constData(), size_t(record.size()), 0) != record.size() || ::fdatasync(mark) != 0) {
            ok = false;
            break;
        }
        CURL *curl = curl_easy_init();
        Upload u{&message, 0};
        curl_slist *rcpt = curl_slist_append(nullptr, r.rcpt.constData());
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<shop@example.jp>");
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
        curl_easy_setopt(curl, CURLOPT_READDATA, &u);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        ok = curl_easy_perform(curl) == CURLE_OK;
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
    ::close(mark);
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
    auto done = [&](const char *side) {
        const qint64 rows = count("SELECT COUNT(*) FROM \"MC_お客様メール履歴\" WHERE MCPrnYMD <> ''");
        const qint64 sent = count("SELECT M6PrnKaz FROM \"M6_メールマスタ\"");
        if (rows != Count || sent != Count) {
            std::fprintf(stderr, "%s: %lld history rows, sent count %lld\n", side, rows, sent);
            same = false;
        }
    };
    const benchkit::Pair times = benchkit::alternate(
        Rounds,
        [&] {
            const email::SendRunResult r = email::SP_RunMailSend(db, request);
            if (r.sent != Count)
                std::fprintf(stderr, "send run sent %d: %s\n", r.sent, qPrintable(r.message));
            done("send run");
        },
        [&] {
            if (!bareLoop(server.port, inst.db().path(), tav::ctx().settings.workFolder + "BARE.SND", m.M6KihMem,
                          body, recipients))
                std::fprintf(stderr, "bare loop failed\n");
            done("bare loop");
        },
        unsent);
    benchkit::show("send run / bare libcurl and SQLite loop", times);
    benchkit::Verdict verdict(1.5);
    verdict.add(times, same);
    return verdict.finish();
}
