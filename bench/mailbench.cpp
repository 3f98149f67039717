// The send run against the loopback SMTP server: 10,000 customers through the
// whole run (target list, history, log) next to a bare libcurl loop sending
// the same 10,000 messages, on wall and processor time (one run each: a send
// run cannot be repeated on the same targets). Prints both and the ratios;
// exits 1 above 2.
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

namespace {

constexpr int Count = 10000;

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

// One connection per message, as the send run makes them.
qint64 bareLoop(int port, const QList<QByteArray> &messages, const QStringList &to)
{
    QElapsedTimer t;
    t.start();
    const QByteArray url = "smtp://127.0.0.1:" + QByteArray::number(port);
    for (int i = 0; i < messages.size(); ++i) {
        CURL *curl = curl_easy_init();
        Upload u{&messages[i], 0};
        const QByteArray rcpt = "<" + to[i].toLatin1() + ">";
        curl_slist *r = curl_slist_append(nullptr, rcpt.constData());
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<shop@example.jp>");
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, r);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
        curl_easy_setopt(curl, CURLOPT_READDATA, &u);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        if (curl_easy_perform(curl) != CURLE_OK)
            std::fprintf(stderr, "bare send %d failed\n", i);
        curl_slist_free_all(r);
        curl_easy_cleanup(curl);
    }
    return t.elapsed();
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

    email::SendRunRequest request;
    request.mailFrom = request.mailTo = "00001";
    request.option = "2";
    request.settings.senderAddress = "shop@example.jp";
    request.settings.smtpServer = "127.0.0.1";
    request.settings.port = server.port;
    request.settings.authMode = "0";
    email::SendRunResult r;
    benchkit::Pair times;
    times.ours = benchkit::measure([&] { r = email::SP_RunMailSend(db, request); });
    if (r.sent != Count) {
        std::fprintf(stderr, "send run sent %d: %s\n", r.sent, qPrintable(r.message));
        return 2;
    }

    QList<QByteArray> messages;
    for (int i = 0; i < Count; ++i) {
        CustomerRecord c = SP_ClearCustomerRecord();
        c.M1KhNamZ = QStringLiteral("顧客 %1").arg(i + 1);
        const email::ComposedMail cm = email::composeMail(m.M6KihMem, body, QString(), c);
        messages << mime::buildMessage({"shop@example.jp", addresses[i], cm.subject, cm.body}).bytes;
    }
    times.reference = benchkit::measure([&] { bareLoop(server.port, messages, addresses); });
    benchkit::show("send run / bare libcurl loop", times);
    benchkit::Verdict verdict(2.0);
    verdict.add(times);
    return verdict.finish();
}
