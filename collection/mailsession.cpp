#include "collection/mailsession.h"
#include "collection/collectorlog.h"
#include "collection/mailheaders.h"
#include "collection/mailledger.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "data/erroraddress.h"
#include "data/mailaddress.h"
#include "data/reception.h"

#include <QDir>
#include <QSet>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <numeric>
#include <limits>
#include <optional>

namespace collect {

namespace {

const QString OK = QStringLiteral("OK");
const QString NG = QStringLiteral("NG");

QString fromWire(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

bool positive(const QByteArray &reply) { return reply.left(3).toUpper() == "+OK"; }

QString nth(int i, const QString &text) { return QString::number(i) + QStringLiteral("件目　") + text; }

QString stepNameOf(int step)
{
    static const char *names[] = {"Connect", "Stls", "User", "Pass", "Stat", "Uidl", "List", "Top", "Retr", "Dele", "Quit", "Close"};
    return QString::fromLatin1(names[step]);
}

} // namespace

Pop3Security pop3SecurityOf(const tav::MailPackSettings &s)
{
    const QString v = SP_TrimAll(s.pop3Security);
    if (v == QLatin1String("2") || (v != QLatin1String("1") && s.pop3Port == 995))
        return Pop3Security::Implicit;
    return v == QLatin1String("1") ? Pop3Security::StartTls : Pop3Security::Plain;
}

MailSession::MailSession() = default;
MailSession::~MailSession() = default;

MailSession &mailSession()
{
    static MailSession engine;
    return engine;
}

MailSessionControl &mailSessionControl() { return mailSession().m_control; }

bool MailSession::debug() const { return m_control.DebugFlag == 1; }

void MailSession::trace(const QStringList &lines)
{
    if (!debug() || !traceSink)
        return;
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    QStringList out;
    for (const QString &l : lines)
        out << time + QLatin1Char(' ') + l;
    traceSink(out);
}

void MailSession::tracePerMail(const QString &heading)
{
    if (!debug() || !traceSink)
        return;
    QStringList lines{heading};
    for (const MailResult &r : m_results)
        lines << QStringLiteral("アドレス = ") + r.SenderAddress << QStringLiteral("受信ＯＫフラグ = ") + r.ReceiveFlag
              << QStringLiteral("送信ＯＫフラグ = ") + r.SendFlag << QStringLiteral("受付ＯＫフラグ = ") + r.AcceptFlag
              << QStringLiteral("削除ＯＫフラグ = ") + r.DeleteFlag;
    trace(lines);
}

void Sp_GatRcvSnd_Main(const QString &strFunc, MailSessionControl &control)
{
    MailSession &e = mailSession();
    if (&control != &e.m_control) {
        e.m_control.CollectionId = control.CollectionId;
        e.m_control.DebugFlag = control.DebugFlag;
    }
    if (control.DebugFlag == 1 && e.showTraceWindow)
        e.showTraceWindow();
    e.start(strFunc, e.m_control);
    if (&control != &e.m_control)
        control = e.m_control;
}

QList<MailResult> SP_GetMailSessionResults() { return mailSession().results(); }

void MailSession::start(const QString &strFunc, MailSessionControl &control)
{
    if (strFunc == QLatin1String("HON"))
        startProduction();
    else if (strFunc == QLatin1String("TS1"))
        startSendTest();
    else if (strFunc == QLatin1String("TS2"))
        startReceiveTest();
    else if (strFunc == QLatin1String("TS4"))
        startPurge();
    else if (strFunc != QLatin1String("END")) {
        msgbox::show(QStringLiteral("Sp_GatRcvSnd_Main で strFunc が不正 (") + strFunc + QLatin1Char(')'));
        throw EndProgram();
    }
    if (control.Status.isEmpty())
        control.Status = QStringLiteral("TYU");
}

void MailSession::startProduction()
{
    m_runKind = QStringLiteral("RET");
    m_control.Status.clear();
    m_control.ErrorText.clear();
    m_control.Advice.clear();
    m_control.ReceivedCount = m_control.SentCount = m_control.AcceptedCount = m_control.DeletedCount = 0;
    m_sent = m_accepted = m_deleted = 0;
    m_pendingError.clear();
    m_results.clear();
    m_unread.clear();
    m_serverTookMail = m_noRecipientTaken = false;
    m_replySubject = pack.replySubject;
    if (SP_FillReceptionNumber(QStringLiteral("0001"), pack.replyBody).result != OK) {
        m_control.Status = NG;
        m_control.ErrorText = QStringLiteral("本文エラー");
        if (debug())
            msgbox::show(QStringLiteral("本文エラー！Ｅｘｉｔします"));
        return;
    }
    m_endCode.clear();
    // Read before the connection: however large or damaged the file, the
    // server's timer does not run meanwhile.
    m_ledger = MailLedger::load(m_control.CollectionId);
    if (!m_ledger.problem().isEmpty()) {
        SP_WriteCollectorLog(m_ledger.problem());
        if (m_ledger.opened())
            m_ledger.save(); // what could be read stands from now on, and the log tells it once
    }
    connectMailbox();
}

void MailSession::startReceiveTest()
{
    m_runKind = QStringLiteral("TES");
    m_control.Status.clear();
    m_control.ErrorText.clear();
    m_control.Advice.clear();
    m_endCode.clear();
    m_pendingError.clear();
    connectMailbox();
}

void MailSession::startPurge()
{
    m_runKind = QStringLiteral("ALL");
    m_control.Status.clear();
    m_control.ErrorText.clear();
    m_control.Advice.clear();
    m_endCode.clear();
    m_pendingError.clear();
    m_sent = m_accepted = m_deleted = 0;
    m_results.clear();
    connectMailbox();
}

void MailSession::startSendTest()
{
    m_runKind = QStringLiteral("TES");
    m_control.Status.clear();
    m_control.ErrorText.clear();
    m_control.Advice.clear();
    const QString own = SP_TrimAll(pack.ownAddress);
    if (!SP_IsSendableMailAddress(own)) {
        m_control.Status = NG;
        m_control.ErrorText = QStringLiteral("アドレスに不備があります（") + own + QStringLiteral("）");
        if (debug())
            msgbox::show(m_control.ErrorText);
        return;
    }
    const QString rtcd = sendCollectionMail(own, QStringLiteral("0"), QString());
    sendTrace(own, rtcd);
    if (rtcd == OK) {
        m_control.Status = OK;
    } else if (m_rtcdD == NG) {
        m_control.Status = NG;
        m_control.ErrorText = QStringLiteral("送信時にドメインエラー発生（メールアドレスに誤りがあると思われます）");
        m_control.Advice = m_lastSendFailure;
        if (debug())
            msgbox::show(QStringLiteral("ドメインエラー"));
    } else {
        m_control.Status = NG;
        m_control.ErrorText = QStringLiteral("送信時にエラー発生（接続に問題があると思われます）");
        m_control.Advice = m_lastSendFailure;
        if (debug())
            msgbox::show(QStringLiteral("送信エラー"));
    }
}

// ---- POP3 dialogue ----

void MailSession::connectMailbox()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<QSslSocket>();
    connect(m_socket.get(), &QSslSocket::readyRead, this, &MailSession::onReadyRead);
    connect(m_socket.get(), &QSslSocket::errorOccurred, this, &MailSession::onSocketError);
    connect(m_socket.get(), &QSslSocket::encrypted, this, [this] {
        if (m_step == Step::Stls) {
            m_step = Step::User;
            send("USER " + pack.pop3Account.toUtf8());
        }
    });
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        connect(m_timer.get(), &QTimer::timeout, this, &MailSession::onTimeout);
        m_deadline = std::make_unique<QTimer>();
        m_deadline->setSingleShot(true);
        connect(m_deadline.get(), &QTimer::timeout, this, &MailSession::onDeadline);
    }
    m_timer->start(limits.replyTimeoutMs);
    m_deadline->start(limits.commandDeadlineMs); // the greeting is the first answer
    m_buffer.clear();
    m_scanned = 0;
    m_multiLine = false;
    m_uidNumber.clear();
    m_sizeOf.clear();
    m_haveUidl = false;
    m_topRefused = false;
    m_step = Step::Connect;
    const QString host = SP_TrimAll(pack.pop3Server);
    const quint16 port = quint16(pack.pop3Port);
    if (pop3SecurityOf(pack) == Pop3Security::Implicit)
        m_socket->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

void MailSession::send(const QByteArray &command)
{
    if (!m_socket)
        return;
    m_socket->write(command + "\r\n");
    // Out now, not when the event loop next comes round: the server waits
    // for it.
    m_socket->flush();
    // Data that keeps trickling in restarts the reply time-out, not this.
    m_deadline->start(limits.commandDeadlineMs);
}

bool MailSession::takeReply(QByteArray &reply)
{
    const int eol = m_buffer.indexOf("\r\n");
    if (eol < 0)
        return false;
    int length = eol + 2;
    if (m_multiLine && positive(m_buffer)) {
        // A large mail comes in many pieces: the search goes on from where it
        // stopped (less the end's length, which may be split between pieces).
        const qsizetype from = std::max<qsizetype>(eol, std::min(m_scanned, m_buffer.size()) - 4);
        const qsizetype term = m_buffer.indexOf("\r\n.\r\n", from);
        if (term < 0) {
            m_scanned = m_buffer.size();
            return false;
        }
        length = int(term + 5);
    }
    reply = m_buffer.left(length);
    m_buffer.remove(0, length);
    m_scanned = 0;
    return true;
}

// What stays in the buffer is a reply still coming: a status line without its
// end, or a mail (or listing) without its terminating line.
bool MailSession::overLimit()
{
    const qsizetype eol = m_buffer.indexOf("\r\n");
    QString what, advice;
    if (eol < 0 && m_buffer.size() > limits.statusLineBytes) {
        what = QStringLiteral("応答の行が長すぎます");
        advice = QStringLiteral("POP3サーバーから終わりのない長い応答が届いたため接続を切りました。"
                                "POP3サーバー名とポート番号を確認してください。");
    } else if (eol >= 0 && m_multiLine && m_buffer.size() - eol - 2 > limits.messageBytes) {
        what = QStringLiteral("メールが大きすぎます");
        advice = QStringLiteral("受け取れる大きさを超えるメールが届いたため接続を切りました。"
                                "メールボックスからそのメールを取り除いてください。");
    } else {
        return false;
    }
    abortConnection(socketPrefix() + stepNameOf(int(m_step)) + QLatin1Char(';') + what + QLatin1Char(')'),
                    QStringLiteral("Winsock1エラー(On error goto) "));
    m_control.Advice = pop3Advice(advice);
    return true;
}

void MailSession::onReadyRead()
{
    if (!m_socket)
        return;
    m_buffer += m_socket->readAll();
    if (m_step == Step::Close)
        return;
    m_timer->start(limits.replyTimeoutMs);
    QByteArray reply;
    while (m_step != Step::Close && m_step != Step::Stls && takeReply(reply))
        handleReply(reply);
    if (m_step == Step::Stls && takeReply(reply))
        handleReply(reply);
    if (m_step != Step::Close)
        overLimit();
}

void MailSession::fail(const QString &step)
{
    m_failedStep = step;
    QString what;
    if (step == QLatin1String("Connect"))
        what = QStringLiteral("POP3サーバーの応答が正しくありません。POP3サーバー名とポート番号を確認してください。");
    else if (step == QLatin1String("Stls"))
        what = QStringLiteral("POP3サーバーが暗号化（STLS）に応じませんでした。POP3の暗号化の設定とポート番号を確認してください。");
    else if (step == QLatin1String("User") || step == QLatin1String("Pass"))
        what = QStringLiteral("POP3サーバーにログインできませんでした。POP3のアカウント名とパスワードを確認してください。");
    else
        what = QStringLiteral("メールボックスの操作がPOP3サーバーに断られました。");
    m_control.Advice = pop3Advice(what) + QLatin1Char('\r') + QStringLiteral("サーバーの応答：") + fromWire(m_lastReplyLine);
    quit(QStringLiteral("ERR"));
}

void MailSession::quit(const QString &endCode)
{
    m_endCode = endCode;
    m_multiLine = false;
    m_step = Step::Quit;
    send("QUIT");
}

void MailSession::afterListing()
{
    if (m_runKind == QLatin1String("DEL") || m_runKind == QLatin1String("ALD")) {
        // Where every mail the reading connection listed stands under the
        // same number with the same id and size, none went from before
        // another meanwhile, so each id still names the mail that was read
        // and confirmed then; otherwise each header is looked at again.
        m_listingUnchanged = !m_readListing.isEmpty();
        for (auto i = m_readListing.cbegin(); m_listingUnchanged && i != m_readListing.cend(); ++i)
            m_listingUnchanged = i.value().second >= 0 && m_uidByNumber.value(i.key()) == i.value().first
                                 && m_sizeOf.value(i.key(), -1) == i.value().second;
        m_deleteIndex = -1;
        return deleteNext();
    }
    m_readListing.clear();
    for (auto i = m_uidByNumber.cbegin(); i != m_uidByNumber.cend(); ++i)
        m_readListing.insert(i.key(), {i.value(), m_sizeOf.value(i.key(), -1)});
    m_readNumbers.clear();
    m_toRead.clear();
    m_listedKeys.clear();
    if (m_runKind == QLatin1String("TES")) {
        m_toRead << 1;
    } else if (m_runKind == QLatin1String("ALL") || !m_haveUidl) {
        const int cap = m_runKind == QLatin1String("ALL") ? purgeCap : productionCap;
        for (int n = 1; n <= std::min(m_mailCount, cap); ++n)
            m_toRead << n;
    } else {
        // New mail first; mails that failed before fill what room is left,
        // those that failed least first, so that they cannot hold up the
        // mail behind them. Mails answered before whose deletion did not
        // happen are not read again: they only wait for the delete pass,
        // once their header says that the mail under that id is still the
        // one answered. A mail whose reply reached the
        // server in a run that ended before it was filed comes first: its
        // reception is filed now (a forward is sent again). So does a mail
        // met under a handled mail's id that its header cannot tell from
        // that mail: its text tells.
        m_toConfirm.clear();
        m_settling.clear();
        m_fresh.clear();
        m_failed.clear();
        QList<int> listed = m_uidByNumber.keys();
        std::sort(listed.begin(), listed.end());
        for (int n : listed) {
            MailLedger::Keys keys = uidKeysOf(m_uidByNumber.value(n));
            keys.size = m_sizeOf.value(n, -1);
            m_listedKeys.insert(n, keys);
            if (m_ledger.handled(keys))
                m_toConfirm << n;
            else
                (m_ledger.reply(keys) == MailLedger::Reply::DataEndHandedOver
                         || m_ledger.reply(keys) == MailLedger::Reply::Accepted
                     ? m_settling
                 : m_ledger.failures(keys) > 0 ? m_failed
                                               : m_fresh)
                    << n;
        }
        return confirmNext();
    }
    return retrNext();
}

// One round trip for each mail listed under a handled mail's id: rare, as a
// handled mail is deleted in the run that answers it. Each is asked for: a
// server may refuse one mail's header and give the next one's.
void MailSession::confirmNext()
{
    if (m_toConfirm.isEmpty())
        return readListed();
    m_multiLine = true;
    m_step = Step::Top;
    send("TOP " + QByteArray::number(m_toConfirm.first()) + " 0");
}

// head: the mail's header keys as TOP gave them; none when the server gave
// no header. A mail whose header could not be had is read: its text tells
// whether it is the mail answered, never its size alone.
void MailSession::confirmed(int n, const MailLedger::Keys *head)
{
    MailLedger::Keys &keys = m_listedKeys[n];
    if (head) {
        keys.head = head->head;
        keys.earlierHead = head->earlierHead;
    }
    if (!head || keys.head.isEmpty() || m_ledger.sameMail(keys) != MailLedger::Sameness::Same) {
        m_settling << n;
        return;
    }
    MailResult r;
    r.uid = m_uidByNumber.value(n);
    r.ledgerKeys = m_listedKeys.take(n);
    r.handledBefore = r.countedBefore = true;
    m_results << r;
    m_readNumbers << n;
}

void MailSession::readListed()
{
    // Of the mails that failed before, those that failed least come first,
    // as the handling takes them: a mail refused at every run waits behind
    // one refused once, whatever their numbers.
    std::stable_sort(m_failed.begin(), m_failed.end(), [this](int a, int b) {
        return m_ledger.failures(m_listedKeys.value(a)) < m_ledger.failures(m_listedKeys.value(b));
    });
    m_toRead = (m_settling + m_fresh + m_failed).mid(0, productionCap);
    retrNext();
}

void MailSession::retrNext()
{
    if (m_toRead.isEmpty()) {
        quit(QStringLiteral("OWR"));
        return;
    }
    const int n = m_toRead.takeFirst();
    m_readNumbers << n;
    m_multiLine = true;
    m_step = Step::Retr;
    send("RETR " + QByteArray::number(n));
}

void MailSession::handleReply(const QByteArray &reply)
{
    const bool ok = positive(reply);
    const qsizetype eol = reply.indexOf("\r\n");
    m_lastReplyLine = reply.left(eol >= 0 ? eol : 200).left(200);
    const bool deletePass = m_runKind == QLatin1String("DEL") || m_runKind == QLatin1String("ALD");
    const QString stepName = stepNameOf(int(m_step));
    if (debug()) {
        QByteArray code = reply.left(4).toUpper();
        if (code.startsWith("+OK"))
            code = "+OK ";
        trace({QStringLiteral("strGetM_RC = ") + QString::fromLatin1(code), QStringLiteral("strMgStep = ") + stepName});
    }

    switch (m_step) {
    case Step::Connect:
        if (!ok)
            return fail(stepName);
        if (pop3SecurityOf(pack) == Pop3Security::StartTls) {
            m_step = Step::Stls;
            send("STLS");
            return;
        }
        m_step = Step::User;
        send("USER " + pack.pop3Account.toUtf8());
        return;
    case Step::Stls:
        if (!ok)
            return fail(stepName);
        // Nothing sent in the clear may be read as a reply over TLS: text that
        // came with the STLS answer is someone else's, and the run stops.
        if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0)
        {
            abortConnection(socketPrefix() + QStringLiteral("STLS;暗号化の前に余分なデータが届きました)"),
                            QStringLiteral("Winsock1エラー(On error goto) "));
            m_control.Advice = pop3Advice(QStringLiteral(
                "暗号化の前に、頼んでいないデータが届いたため接続を切りました。ネットワークの途中で書き換えられている恐れがあります。"));
            return;
        }
        m_buffer.clear();
        m_scanned = 0;
        m_socket->startClientEncryption(); // USER follows once the channel is encrypted
        return;
    case Step::User:
        if (!ok)
            return fail(stepName);
        m_step = Step::Pass;
        send("PASS " + pack.pop3Password.toUtf8());
        return;
    case Step::Pass:
        if (!ok)
            return fail(stepName);
        m_step = Step::Stat;
        send("STAT ");
        return;
    case Step::Stat: {
        if (!ok)
            return fail(stepName);
        bool number = false;
        const qlonglong count = reply.mid(4).trimmed().split(' ').value(0).toLongLong(&number);
        if (!number) {
            return abortConnection(QStringLiteral("On Error GoTo err1 ") + socketPrefix().mid(15)
                                       + QStringLiteral("13;STAT の応答を解釈できません)"),
                                   QStringLiteral("Winsock1エラー(On error goto) "));
        }
        if (count <= 0)
            return quit(QStringLiteral("NAS"));
        // The count is the server's word only: what is looked at below is
        // bounded by the cap and by the unique ids the server really listed.
        m_mailCount = int(std::min<qlonglong>(count, std::numeric_limits<int>::max()));
        m_step = Step::Uidl;
        m_multiLine = true;
        send("UIDL");
        return;
    }
    case Step::Uidl: {
        m_haveUidl = ok;
        QHash<int, QString> uidOf;
        if (ok) {
            // "n uid" a line, after the status line; a thousand of them in a full mailbox.
            const QByteArrayView listing(reply);
            for (qsizetype from = listing.indexOf('\n') + 1; from > 0 && from < listing.size();) {
                qsizetype end = listing.indexOf('\n', from);
                if (end < 0)
                    end = listing.size();
                const QByteArrayView line = listing.sliced(from, end - from).trimmed();
                from = end + 1;
                const qsizetype space = line.indexOf(' ');
                if (space < 0)
                    continue;
                const int n = line.first(space).toInt();
                if (n < 1 || n > m_mailCount)
                    continue;
                QByteArrayView uid = line.sliced(space + 1);
                if (const qsizetype next = uid.indexOf(' '); next >= 0)
                    uid.truncate(next);
                const QString id = QString::fromLatin1(uid);
                m_uidNumber.insert(id, n);
                uidOf.insert(n, id);
            }
        }
        m_uidByNumber = uidOf;
        // A mail met by its unique id alone is known again by its size too:
        // a server that numbers its ids by position gives them to other mails.
        if (ok && (m_runKind == QLatin1String("RET") || m_runKind == QLatin1String("DEL"))) {
            m_step = Step::List;
            m_multiLine = true;
            send("LIST");
            return;
        }
        return afterListing();
    }
    case Step::List: {
        // "n size" a line; a server that refuses LIST leaves the sizes unknown.
        if (ok) {
            const QList<QByteArray> lines = reply.split('\n');
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QList<QByteArray> parts = lines[i].trimmed().split(' ');
                bool number = false, size = false;
                const int n = parts.value(0).toInt(&number);
                const qint64 octets = parts.value(1).toLongLong(&size);
                if (parts.size() >= 2 && number && size && n >= 1 && n <= m_mailCount && octets >= 0)
                    m_sizeOf.insert(n, octets);
            }
        }
        return afterListing();
    }
    case Step::Top: {
        MailLedger::Keys head;
        if (ok)
            MailLedger::setHeadKey(head, QByteArray(reply).replace("\r\n..", "\r\n."));
        else
            m_topRefused = true;
        if (!deletePass) {
            confirmed(m_toConfirm.takeFirst(), ok ? &head : nullptr);
            return confirmNext();
        }
        // Only the mail read is deleted: another mail under its id waits for
        // the next run, which reads it. Without its header, its text tells.
        if (head.head.isEmpty())
            return retrieveForDeletion();
        if (head.head != m_results[m_deleteIndex].ledgerKeys.head)
            return deleteNext();
        m_multiLine = false;
        m_step = Step::Dele;
        send("DELE " + QByteArray::number(m_deleteNumber));
        return;
    }
    case Step::Retr: {
        // A mail the server will not hand out (damaged, or taken by another
        // client meanwhile) waits in the mailbox, unanswered; the others are
        // dealt with all the same, and the run tells it.
        if (!ok && m_runKind == QLatin1String("RET")) {
            m_unread << QString::number(m_readNumbers.takeLast()) + QStringLiteral("（サーバーの応答：") + fromWire(m_lastReplyLine)
                            + QStringLiteral("）");
            return retrNext();
        }
        // A mail read again under its unique id that the server will not
        // hand out now stays, marked: the next run tells whether it is the
        // mail answered.
        const bool byUid = deletePass && m_haveUidl && !m_results[m_deleteIndex].uid.isEmpty();
        if (!ok && byUid)
            return deleteNext();
        if (!ok)
            return fail(stepName);
        // Lines the server stuffed with a leading dot get it back off; the
        // terminating line stays.
        const QByteArray served = QByteArray(reply).replace("\r\n..", "\r\n.");
        const QString text = fromWire(served);
        if (deletePass) {
            // The mail read again must be the very mail we handled, but for
            // what the server adds when it marks a mail as read. Under a
            // unique id another mail waits for the next run, which reads
            // it; without unique ids the mailbox changed beyond telling.
            MailLedger::Keys now;
            MailLedger::setHeadKey(now, served);
            const MailResult &handled = m_results[m_deleteIndex];
            if (text != handled.MailText && (now.head.isEmpty() || now.head != handled.ledgerKeys.head)) {
                if (byUid)
                    return deleteNext();
                m_failedStep = stepName + QStringLiteral("違うアドレスはあり得ないのでＥＲＲにする");
                return quit(QStringLiteral("ERR"));
            }
            m_multiLine = false;
            m_step = Step::Dele;
            send("DELE " + QByteArray::number(m_deleteNumber));
            return;
        }
        if (m_runKind == QLatin1String("TES"))
            return quit(QStringLiteral("OWR"));
        MailResult r;
        r.MailText = text;
        const MailHeader header(text);
        const Sender s = senderOf(header);
        r.SenderAddress = s.replyTo;
        r.ReturnPath = s.returnPath;
        r.ReceiveFlag = SP_GetSubjectFlag(header);
        if (!machineMailReason(header, pack.ownAddress).isEmpty())
            r.ReceiveFlag = QStringLiteral("JD");
        const int n = m_readNumbers.last();
        r.uid = m_uidByNumber.value(n);
        const auto listed = m_listedKeys.constFind(n);
        r.ledgerKeys = listed != m_listedKeys.cend() ? *listed : uidKeysOf(r.uid);
        MailLedger::setTextKeys(r.ledgerKeys, text);
        MailLedger::setHeadKey(r.ledgerKeys, served);
        // What the ledger holds under its id is another mail's: this one is new.
        if (!r.uid.isEmpty() && m_ledger.sameMail(r.ledgerKeys) == MailLedger::Sameness::Other)
            m_ledger.detachUid(r.ledgerKeys);
        m_results << r;
        return retrNext();
    }
    case Step::Dele:
        if (!ok) {
            m_results[m_deleteIndex].DeleteFlag = NG;
            return fail(stepName);
        }
        m_deleted += 1;
        m_results[m_deleteIndex].DeleteFlag = OK;
        m_removed.insert(m_deleteIndex);
        return deleteNext();
    case Step::Quit: {
        static const QHash<QString, QString> finalCode{{QStringLiteral("OWR"), QStringLiteral("Owari")},
                                                       {QStringLiteral("NAS"), QStringLiteral("Nasi")},
                                                       {QStringLiteral("SAI"), QStringLiteral("Saigo")},
                                                       {QStringLiteral("ERR"), QStringLiteral("Error")}};
        m_endCode = finalCode.value(m_endCode, m_endCode);
        m_quitConfirmed = ok;
        if (!ok && deletePass)
            unconfirmDeletions();
        m_step = Step::Close;
        m_timer->stop();
        m_deadline->stop();
        m_socket->disconnect(this);
        m_socket->disconnectFromHost();
        m_socket.release()->deleteLater();
        return afterQuit();
    }
    case Step::Close:
        return;
    }
}

bool MailSession::deletable(const MailResult &r) const
{
    if (m_runKind == QLatin1String("ALD") || m_runKind == QLatin1String("ALL"))
        return r.SendFlag != QLatin1String("NN");
    if (r.handledBefore)
        return true;
    // Only what was answered or forwarded (or needs no forwarding) leaves the mailbox.
    const bool done = r.SendFlag == OK || r.SendFlag == QLatin1String("TA") || r.SendFlag == QLatin1String("TN")
                      || r.SendFlag == QLatin1String("TS");
    return done && r.ReceiveFlag != NG && r.AcceptFlag != NG;
}

// Whether message n of this connection has the size the mail of r had when
// it was listed for reading (or either size is unknown).
bool MailSession::sizeAsRead(const MailResult &r, int n) const
{
    const qint64 size = m_sizeOf.value(n, -1);
    return r.ledgerKeys.size < 0 || size < 0 || size == r.ledgerKeys.size;
}

// The mail to delete read again, its text to say whether it is the mail handled.
void MailSession::retrieveForDeletion()
{
    m_multiLine = true;
    m_step = Step::Retr;
    send("RETR " + QByteArray::number(m_deleteNumber));
}

void MailSession::deleteNext()
{
    while (++m_deleteIndex < m_results.size()) {
        MailResult &r = m_results[m_deleteIndex];
        if (!deletable(r))
            continue;
        if (debug()) {
            const msgbox::Answer a = msgbox::show(
                nth(m_deleteIndex + 1, QStringLiteral("キャンセルすると削除したつもりになります：") + r.SenderAddress),
                msgbox::Icon::Question, msgbox::Buttons::OkCancel);
            if (a == msgbox::Answer::Cancel) {
                m_deleted += 1;
                r.DeleteFlag = OK;
                m_kept.insert(m_deleteIndex);
                continue;
            }
        } else if (tav::ctx().settings.collectionDebug == QLatin1String("1")) {
            m_deleted += 1; // the shop tests: mails stay in the mailbox
            r.DeleteFlag = OK;
            m_kept.insert(m_deleteIndex);
            continue;
        }
        // A mail read without unique ids (the server gave none then) is
        // read again, whatever this connection gives.
        if (m_haveUidl && !r.uid.isEmpty()) {
            const auto listed = m_uidNumber.constFind(r.uid);
            if (listed == m_uidNumber.cend())
                continue; // gone from the mailbox meanwhile
            m_deleteNumber = *listed;
            // Its id alone does not tell the mail once the mailbox changed
            // since it was read: a server that numbers its ids by position
            // gives it to another mail once one before it is gone. The
            // fields its sender wrote tell; where the server gives no
            // header (or the mail has no such fields), its text: a size
            // may be another mail's too.
            if (!m_listingUnchanged) {
                if (m_topRefused || r.ledgerKeys.head.isEmpty())
                    return retrieveForDeletion();
                m_multiLine = true;
                m_step = Step::Top;
                send("TOP " + QByteArray::number(m_deleteNumber) + " 0");
                return;
            }
            if (!sizeAsRead(r, m_deleteNumber))
                continue;
            m_multiLine = false;
            m_step = Step::Dele;
            send("DELE " + QByteArray::number(m_deleteNumber));
        } else {
            m_deleteNumber = m_readNumbers.value(m_deleteIndex);
            retrieveForDeletion();
        }
        return;
    }
    quit(QStringLiteral("SAI"));
}

void MailSession::abortConnection(const QString &errorText, const QString &traceText)
{
    m_control.Status = NG;
    m_control.ErrorText = errorText;
    if (m_runKind == QLatin1String("DEL") || m_runKind == QLatin1String("ALD"))
        unconfirmDeletions(); // the connection ended before QUIT was answered
    if (m_runKind == QLatin1String("DEL")) {
        reportCounts(); // what was answered before the delete pass failed stays counted
        updateLedger();
    }
    m_step = Step::Close;
    if (m_timer) {
        m_timer->stop();
        m_deadline->stop();
    }
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }
    trace({traceText + errorText});
}

void MailSession::onSocketError()
{
    if (m_step == Step::Close || !m_socket)
        return;
    const QString text = socketPrefix() + QString::number(int(m_socket->error())) + QLatin1Char(';')
                         + m_socket->errorString() + QLatin1Char(')');
    QString what;
    switch (m_socket->error()) {
    case QAbstractSocket::HostNotFoundError:
        what = QStringLiteral("POP3サーバー名が見つかりません。POP3サーバー名を確認してください。");
        break;
    case QAbstractSocket::ConnectionRefusedError:
        what = QStringLiteral("POP3サーバーに接続できませんでした。POP3サーバー名とポート番号を確認してください。");
        break;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        what = QStringLiteral("暗号化（SSL/TLS）の接続ができませんでした。POP3の暗号化の設定とポート番号（POP3Sは通常995）、サーバーの証明書を確認してください。");
        break;
    case QAbstractSocket::RemoteHostClosedError:
        what = QStringLiteral("POP3サーバーとの通信が途中で切れました。ポート番号と暗号化の設定の組み合わせを確認してください。");
        break;
    default:
        what = QStringLiteral("POP3サーバーとの通信に失敗しました。POP3サーバー名、ポート番号、暗号化の設定を確認してください。");
        break;
    }
    // Past the log-on the settings were good on this very connection: the
    // line broke for another reason.
    const bool loggedOn = m_step > Step::Pass && m_step != Step::Close;
    if (loggedOn && m_socket->error() != QAbstractSocket::HostNotFoundError
        && m_socket->error() != QAbstractSocket::ConnectionRefusedError)
        what = QStringLiteral("ログインの後でPOP3サーバーとの通信が途中で切れました。設定ではなく、サーバーかネットワークの一時的な不調と思われます。"
                              "しばらくしてからもう一度お試しください。続くときはプロバイダーにお問い合わせください。");
    const QString advice = pop3Advice(what);
    abortConnection(text, QStringLiteral("Winsock1エラー(On error goto) "));
    m_control.Advice = advice;
}

QString MailSession::pop3Advice(const QString &what) const
{
    return what + QStringLiteral("（POP3サーバー：") + SP_TrimAll(pack.pop3Server) + QStringLiteral("、ポート番号：")
           + QString::number(pack.pop3Port) + QStringLiteral("、アカウント：") + SP_TrimAll(pack.pop3Account)
           + QStringLiteral("）");
}

void MailSession::onTimeout()
{
    if (m_step == Step::Close)
        return;
    abortConnection(timeoutText(), QStringLiteral("Time Outエラー(Time Out Err) "));
    m_control.Advice = pop3Advice(QStringLiteral(
        "POP3サーバーから決められた時間内に応答がありませんでした。POP3サーバー名、ポート番号、暗号化の設定を確認してください。"));
}

void MailSession::onDeadline()
{
    if (m_step == Step::Close)
        return;
    abortConnection(timeoutText(), QStringLiteral("Time Outエラー(Time Out Err) "));
    m_control.Advice = pop3Advice(QStringLiteral(
        "POP3サーバーの応答が決められた時間内に終わりませんでした。POP3サーバー名、ポート番号、暗号化の設定を確認してください。"));
}

QString MailSession::socketPrefix() const
{
    static const QHash<QString, QString> p{
        {QStringLiteral("RET"), QStringLiteral("Winsock1 Error 受信時のエラー(")},
        {QStringLiteral("DEL"), QStringLiteral("Winsock1 Error 削除時のエラー(")},
        {QStringLiteral("TES"), QStringLiteral("Winsock1 Error 受信テスト時のエラー(")},
        {QStringLiteral("ALL"), QStringLiteral("Winsock1 Error ＡＬＬ削除の受信時エラー(")},
        {QStringLiteral("ALD"), QStringLiteral("Winsock1 Error ＡＬＬ削除の削除時エラー(")}};
    return p.value(m_runKind);
}

QString MailSession::timeoutText() const
{
    static const QHash<QString, QString> p{{QStringLiteral("RET"), QStringLiteral("Time Out Err（受信時）")},
                                           {QStringLiteral("DEL"), QStringLiteral("Time Out Err（削除時）")},
                                           {QStringLiteral("TES"), QStringLiteral("Time Out Err（受信テスト時）")},
                                           {QStringLiteral("ALL"), QStringLiteral("Time Out Err（ＡＬＬ削除の受信時）")},
                                           {QStringLiteral("ALD"), QStringLiteral("Time Out Err（ＡＬＬ削除の削除時）")}};
    return p.value(m_runKind);
}

// ---- end of a connection ----

void MailSession::afterQuit()
{
    const QString &k = m_runKind;
    if (m_endCode == QLatin1String("Nasi")) {
        if (k == QLatin1String("DEL") || k == QLatin1String("ALD"))
            return finishDeletePass();
        m_control.Status = OK;
        m_control.ReceivedCount = 0;
        trace({QStringLiteral("受信メール無し ")});
    } else if (m_endCode == QLatin1String("Owari")) {
        if (k == QLatin1String("RET"))
            processReceivedMails();
        else if (k == QLatin1String("ALL"))
            forwardPurgedMails();
        else {
            m_control.Status = OK;
            trace({QStringLiteral("テスト受信成功 ")});
        }
    } else if (m_endCode == QLatin1String("Saigo")) {
        finishDeletePass();
    } else if (m_endCode == QLatin1String("Error")) {
        m_control.Status = NG;
        QString text;
        if (k == QLatin1String("RET"))
            text = QStringLiteral("受信時にエラー発生"), trace({QStringLiteral("受信エラー ")});
        else if (k == QLatin1String("DEL"))
            text = QStringLiteral("削除時にエラー発生"), tracePerMail(QStringLiteral("削除エラー "));
        else if (k == QLatin1String("TES"))
            text = QStringLiteral("テスト受信時にエラー発生"), trace({QStringLiteral("テスト受信エラー ")});
        else
            text = QStringLiteral("ＡＬＬ削除時にエラー発生"), trace({QStringLiteral("ＡＬＬ削除エラー ")});
        m_control.ErrorText = text + QLatin1Char(' ') + m_failedStep;
        if (k == QLatin1String("DEL")) {
            reportCounts();
            updateLedger();
        }
    }
}

void MailSession::openDeletePass()
{
    m_runKind = m_runKind == QLatin1String("ALL") ? QStringLiteral("ALD") : QStringLiteral("DEL");
    m_endCode.clear();
    m_removed.clear();
    m_kept.clear();
    m_quitConfirmed = false;
    bool any = false;
    for (const MailResult &r : m_results)
        any = any || deletable(r);
    if (!any)
        return finishDeletePass(); // nothing to delete: no second connection
    connectMailbox();
}

void MailSession::updateLedger()
{
    if (m_runKind != QLatin1String("DEL"))
        return;
    for (int i = 0; i < m_results.size(); ++i) {
        const MailResult &r = m_results[i];
        const MailLedger::Keys &key = r.ledgerKeys;
        if (m_removed.contains(i)) {
            // Without the server's +OK to QUIT the mail may still be there:
            // its mark stays, and a later run deletes it.
            if (m_quitConfirmed)
                m_ledger.forget(key);
        } else if (m_kept.contains(i)) {
            m_ledger.setHandled(key, false); // left in the mailbox on purpose: handled again next time
        } else if (!deletable(r)) {
            // A failure only of the mail whose handling failed: one the run
            // stopped before, or whose recipient the server refused along
            // with everybody's, keeps its place for the next run.
            const bool failed = (r.sendFailed && !(r.recipientRefused && m_noRecipientTaken)) || r.addressError
                                || r.AcceptFlag == NG;
            if (failed)
                m_ledger.addFailure(key);
            else
                m_ledger.setMet(key);
        }
    }
    if (m_ledger.opened()) // a file that could not be read is not written over
        m_ledger.save();
}

// The server carries out its DELEs only when it answers QUIT with +OK: without
// that answer none of the mails marked counts as deleted.
void MailSession::unconfirmDeletions()
{
    for (int i : std::as_const(m_removed))
        if (m_results[i].DeleteFlag == OK) {
            m_results[i].DeleteFlag = NG;
            m_deleted -= 1;
        }
}

void MailSession::reportCounts()
{
    m_control.ReceivedCount = qint32(std::count_if(m_results.cbegin(), m_results.cend(),
                                                   [](const MailResult &r) { return !r.countedBefore; }));
    m_control.SentCount = m_sent;
    m_control.AcceptedCount = m_accepted;
    // A mail left by an earlier run whose deletion was not confirmed counts
    // in the run that deleted it.
    m_control.DeletedCount = qint32(std::count_if(m_results.cbegin(), m_results.cend(),
                                                  [](const MailResult &r) { return r.DeleteFlag == QLatin1String("OK"); }));
}

void MailSession::finishDeletePass()
{
    updateLedger();
    if (m_runKind == QLatin1String("ALD")) {
        m_control.Status = m_pendingError.isEmpty() ? OK : NG;
        m_control.ErrorText = m_pendingError;
        trace({m_pendingError.isEmpty() ? QStringLiteral("ＡＬＬ削除終了 ") : QStringLiteral("送信エラー ")});
        return;
    }
    m_control.Status = m_pendingError.isEmpty() ? OK : NG;
    m_control.ErrorText = m_pendingError;
    reportCounts();
    trace({QStringLiteral("全ての処理終了 "), QStringLiteral("intJyuMailsu = ") + QString::number(m_results.size()),
           QStringLiteral("intSouMailsu = ") + QString::number(m_sent),
           QStringLiteral("intUkeMailsu = ") + QString::number(m_accepted),
           QStringLiteral("intSkuMailsu = ") + QString::number(m_deleted)});
    tracePerMail(QStringLiteral("----"));
}

// ---- handling of the mails read ----

bool MailSession::forward(int i)
{
    MailResult &r = m_results[i];
    const QString to = SP_TrimAll(pack.forwardAddress);
    if (to.isEmpty()) {
        r.SendFlag = QStringLiteral("TN");
        return true;
    }
    // What the collector sent itself (a forward or a reply that came back)
    // goes round no more.
    if (sentByCollector(r.MailText, pack.ownAddress, to)) {
        r.SendFlag = QStringLiteral("TS");
        return true;
    }
    // A production run marks its forwards as its replies; a purge deletes
    // whatever it read.
    const bool marked = m_runKind == QLatin1String("RET");
    const MailLedger::Keys keys = marked ? r.ledgerKeys : MailLedger::Keys{};
    if (marked && !markSending(keys)) {
        r.SendFlag = QStringLiteral("NN");
        return false;
    }
    const QString rtcd = sendCollectionMail(to, QStringLiteral("1"), r.MailText + QStringLiteral("\r\n"),
                                            marked ? &keys : nullptr);
    sendTrace(to, rtcd);
    if (marked && m_ledgerRefused) { // stopped before the data's end
        r.SendFlag = QStringLiteral("NN");
        return false;
    }
    return judgeSend(i, true) != Sent::RunStops;
}

// Each answer of the SMTP server, at each step of its dialogue, comes to one
// verdict (smtp::Outcome); for the mailbox it means: the mail went; this
// mail alone was refused for good (its recipient, or the mail itself), so it
// stays in the mailbox and the handling goes on with the next mail; or the
// server cannot take mail now, the settings are wrong, the line broke or the
// mail's acceptance never came: the handling stops, and what was dealt with
// so far is deleted. Only the mail tried holds a failure; the next run
// answers the others before it tries this one again.
MailSession::Sent MailSession::judgeSend(int i, bool forwarding)
{
    MailResult &r = m_results[i];
    if (m_lastOutcome == smtp::Outcome::Accepted) {
        r.SendFlag = forwarding ? QStringLiteral("TA") : OK;
        return Sent::Yes;
    }
    r.SendFlag = forwarding ? QStringLiteral("NN") : NG;
    r.sendFailed = true;
    if (m_lastOutcome == smtp::Outcome::RecipientRefused || m_lastOutcome == smtp::Outcome::MailRefused) {
        r.recipientRefused = m_lastOutcome == smtp::Outcome::RecipientRefused;
        if (r.recipientRefused)
            m_refusedRecipientReply = m_lastServerReply;
        if (debug())
            msgbox::show(nth(i + 1, forwarding ? QStringLiteral("空じゃないメール転送時の送信エラー！次に行きます")
                                               : QStringLiteral("送信エラー！次に行きます")));
        return Sent::Refused;
    }
    if (debug())
        msgbox::show(nth(i + 1, forwarding ? QStringLiteral("空じゃないメール転送時の送信エラー！Ｅｘｉｔします")
                                           : QStringLiteral("送信時エラー！Ｅｘｉｔします")));
    m_endCode = QStringLiteral("SouErr");
    m_pendingError = forwarding ? QStringLiteral("空じゃないメール転送時にエラー発生")
                                : QStringLiteral("送信時にエラー発生（接続に問題があると思われます）");
    m_control.Advice = m_lastSendFailure;
    if (!forwarding)
        tracePerMail(QStringLiteral("送信エラー "));
    return Sent::RunStops;
}

// The number a mail read again already holds, when it still stands for this
// sender in the reception file ("" otherwise).
static QString earlierNumber(const QString &id, const QString &number, const QString &address, QString *status)
{
    if (number.isEmpty())
        return QString();
    std::optional<reception::ReceptionFile> file = reception::SP_OpenReceptionFile(id);
    if (!file)
        return QString();
    const auto entry = reception::ReceptionEntryRecord::fromRecord(file->record(reception::receptionRecordNo(number)));
    file->close();
    const QString st = SP_TrimAll(entry.status);
    const QString addr = SP_TrimAll(entry.address);
    const bool same = (st == QLatin1String("RT") && addr.isEmpty())
                      || ((st == QLatin1String("SS") || st == QLatin1String("OT") || st == QLatin1String("RT"))
                          && addr.compare(address, Qt::CaseInsensitive) == 0);
    *status = st;
    return same ? number : QString();
}

MailLedger::Keys MailSession::uidKeysOf(const QString &uid) const
{
    return MailLedger::keysOf(pack.pop3Server, pack.pop3Account, uid, QString());
}

// The mail's reply (or forward) is marked on disk before its connection, so
// that a kill or a power cut before its data end lets the next run send it
// again; the data end is marked as it goes out, so that one after it does
// not. False when the ledger cannot take the mark: nothing is sent then,
// since without it every run would answer the mail again.
bool MailSession::markSending(const MailLedger::Keys &keys)
{
    m_ledger.setReply(keys, MailLedger::Reply::Started);
    if (m_ledger.opened() && m_ledger.save())
        return true;
    m_ledger.setReply(keys, MailLedger::Reply::None);
    ledgerUnwritable(QStringLiteral("受信済みメールの記録に書き込めないため、メールを送りませんでした"));
    return false;
}

// Asked just before the end of the mail's data goes to the server, which
// waits for it meanwhile: a byte written in place and synced. Without it the
// end does not go (a kill after it would bring the reply again).
std::function<bool()> MailSession::dataEndMark(const MailLedger::Keys &keys)
{
    return [this, keys] {
        if (m_ledger.markDataEnd(keys))
            return true;
        ledgerUnwritable(QStringLiteral("受信済みメールの記録に書き込めないため、メールを送りませんでした"));
        return false;
    };
}

// A reply whose data's end reached the server in a run that ended before the
// answer came: the customer may have it or not, and the shop is told, as the
// senders list theirs.
// False when the line could not be written: the run says so.
bool MailSession::logUnconfirmedReply(const MailResult &r)
{
    QString who = r.SenderAddress;
    if (!r.number.isEmpty())
        who += QStringLiteral(" 受付番号 ") + r.number;
    const QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))
                         + QStringLiteral(",返信未確認（前回の返信が途中で終わりました。届いたかご確認ください）：") + who;
    if (SP_WriteCollectorLog(line, QDateTime::currentDateTime(), LogSync::OnDisk) == LogWrite::Written)
        return true;
    m_pendingError = textfile::failedWriteMessage(QStringLiteral("返信未確認をログファイルに書き込めませんでした"));
    m_control.Advice = QStringLiteral("前回の返信が途中で終わり、届いたか分からない返信があります（%1）。"
                                      "ログフォルダの %2 に書き込めるか（ディスクの空き、書き込みの許可）を確認してください。")
                           .arg(who, QDir::toNativeSeparators(tav::ctx().paths.collectorLogFolder));
    return false;
}

void MailSession::ledgerUnwritable(const QString &error)
{
    m_ledgerRefused = true;
    m_endCode = QStringLiteral("SouErr");
    m_pendingError = textfile::failedWriteMessage(error);
    m_control.Advice = QStringLiteral("データフォルダの %1 に書き込めるか（ディスクの空き、書き込みの許可）を確認してください。")
                           .arg(QDir::toNativeSeparators(MailLedger::pathFor(m_control.CollectionId)));
}

// The reception of a registration mail whose reply went out: filed as
// accepted unless notAccepted (a repeat, a number no longer valid). False
// when the reception file could not take it (the run stops).
bool MailSession::fileReception(int i, const QString &number, bool notAccepted)
{
    MailResult &r = m_results[i];
    if (notAccepted) {
        r.AcceptFlag = QStringLiteral("NS");
        return true;
    }
    if (reception::SP_MarkReceptionAccepted(m_control.CollectionId, number, r.SenderAddress) == OK) {
        r.AcceptFlag = OK;
        m_accepted += 1;
        return true;
    }
    r.AcceptFlag = NG;
    if (debug())
        msgbox::show(nth(i + 1, QStringLiteral("受付番号書き込み時エラー！Ｅｘｉｔします")));
    m_endCode = QStringLiteral("UkeErr");
    m_pendingError = textfile::failedWriteMessage(QStringLiteral("受付番号を書き込み時にエラー発生"));
    tracePerMail(QStringLiteral("受付エラー "));
    return false;
}

void MailSession::processReceivedMails()
{
    const QString id = m_control.CollectionId;
    MailLedger &ledger = m_ledger;
    // A mail that an earlier run could not finish was counted by that run; one
    // it answered or forwarded is only deleted now.
    QSet<QByteArray> met;
    met.reserve(6 * m_results.size());
    for (MailResult &r : m_results) {
        const MailLedger::Keys &keys = r.ledgerKeys;
        for (const QByteArray &k : {keys.uid, keys.earlierUid, keys.text, keys.earlierText, keys.head, keys.earlierHead})
            if (!k.isEmpty())
                met.insert(k);
        r.handledBefore = r.handledBefore || ledger.handled(keys);
        r.countedBefore = r.handledBefore || ledger.counted(keys);
    }
    // What is no longer in the mailbox is known only when every mail of it
    // was met (read, or with unique ids known as dealt with).
    if (m_results.size() == m_mailCount && ledger.keepOnly(met) && ledger.opened())
        ledger.save();
    // The ledger is tried once before the run's first reception number: one
    // that cannot be written would have every run answer every mail again,
    // and a number issued for a reply that is never sent is lost to its
    // customer.
    m_ledgerRefused = false;
    std::optional<bool> writable;
    const auto ledgerWritable = [&] {
        if (!writable)
            writable = ledger.opened() && ledger.save();
        if (!*writable)
            ledgerUnwritable(QStringLiteral("受信済みメールの記録に書き込めないため、メールを送りませんでした"));
        return *writable;
    };
    // A mail answered or forwarded is marked on disk before its DELE is sent,
    // so that a deletion the server never carries out brings no second reply.
    // Its reply's marks keep a kill later in the run from bringing a second
    // one; the marks of what was dealt with are written together before the
    // delete pass.
    bool unsaved = false;
    const auto settle = [&](int i) {
        const MailResult &r = m_results[i];
        if (!deletable(r))
            return;
        ledger.setHandled(r.ledgerKeys, true);
        unsaved = true;
    };
    // A reply that reached the server in a run that ended before filing it
    // comes first, then the mails that failed least: a mail refused at every
    // run meets the refusal again only once every other mail had its turn.
    QList<int> order(m_results.size());
    std::iota(order.begin(), order.end(), 0);
    QList<int> rank(m_results.size());
    for (int i = 0; i < m_results.size(); ++i) {
        const MailLedger::Keys &keys = m_results[i].ledgerKeys;
        const MailLedger::Reply went = ledger.reply(keys);
        rank[i] = went == MailLedger::Reply::DataEndHandedOver || went == MailLedger::Reply::Accepted ? -1 : ledger.failures(keys);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank[a] < rank[b]; });
    for (const int i : std::as_const(order)) {
        MailResult &r = m_results[i];
        if (r.handledBefore) {
            // Met again: the ledger knows it from now on by the keys it has now.
            settle(i);
            continue;
        }
        const MailLedger::Keys &keys = r.ledgerKeys;
        // The same mail delivered twice: its other copy was dealt with in
        // this run, and this one is only deleted.
        if (ledger.handled(keys)) {
            r.handledBefore = r.countedBefore = true;
            continue;
        }
        // Its reply reached the server in a run that ended before filing it:
        // filed now, not sent again, and told unless the server's acceptance
        // was heard. It counts here unless that run went on to count it (its
        // filing failed). A forward that got as far without an answer is
        // sent again below: the shop reading it twice is better than the
        // mail being deleted unread.
        const MailLedger::Reply went = ledger.reply(keys);
        if (went == MailLedger::Reply::Accepted && r.ReceiveFlag != OK) {
            r.AcceptFlag = QStringLiteral("NS");
            r.SendFlag = QStringLiteral("TA");
            if (!r.countedBefore) // a run cut off after the server took it counted it nowhere
                m_sent += 1;
            settle(i);
            continue;
        }
        if ((went == MailLedger::Reply::DataEndHandedOver || went == MailLedger::Reply::Accepted) && r.ReceiveFlag == OK) {
            r.SendFlag = OK;
            QString status;
            r.number = earlierNumber(id, ledger.numberOf(keys), r.SenderAddress, &status);
            if (went == MailLedger::Reply::DataEndHandedOver) {
                // On disk before the mail can leave the mailbox: the shop's
                // only word that the customer may lack a reply. Without it
                // the mail stays, and the next run tells it again.
                if (!logUnconfirmedReply(r)) {
                    r.SendFlag = NG;
                    continue;
                }
                m_sent += 1;
            } else if (!r.countedBefore) {
                m_sent += 1; // taken by the server in a run cut off before it counted it
            }
            if (!fileReception(i, r.number, r.number.isEmpty() || status == QLatin1String("OT")))
                break;
            settle(i);
            continue;
        }
        if (r.ReceiveFlag != OK) {
            r.AcceptFlag = QStringLiteral("NS");
            if (debug())
                msgbox::show(nth(i + 1, QStringLiteral("空メールではありません！！")));
            if (!forward(i))
                break;
            settle(i);
            continue;
        }
        // An address the server could not be given as it is: an address
        // error, nothing sent, and the mail stays where it is.
        if (!SP_IsSendableMailAddress(r.SenderAddress)) {
            r.SendFlag = NG;
            r.addressError = true;
            if (debug())
                msgbox::show(nth(i + 1, QStringLiteral("アドレスに不備があります！！次に行きます（") + r.SenderAddress
                                            + QStringLiteral("）")));
            continue;
        }
        bool pretend = false;
        if (debug())
            pretend = msgbox::show(nth(i + 1, QStringLiteral("キャンセルすると送信したつもりになります：") + r.SenderAddress),
                                   msgbox::Icon::Question, msgbox::Buttons::OkCancel)
                      == msgbox::Answer::Cancel;

        QString status;
        const QString again = earlierNumber(id, ledger.numberOf(keys), r.SenderAddress, &status);
        reception::IssueResult issued;
        if (!again.isEmpty()) {
            issued.result = OK;
            issued.number = again;
        } else if (!pretend && !ledgerWritable()) {
            r.SendFlag = NG;
            break;
        } else {
            issued = reception::SP_IssueReceptionNumber(id, r.SenderAddress, pack.validityDays, pack.repeatOption);
            if (issued.result == OK) {
                ledger.setNumber(keys, issued.number); // a mail read again keeps this number
            } else if (issued.previous.isEmpty()) {
                r.SendFlag = NG;
                r.AcceptFlag = NG;
                m_endCode = QStringLiteral("UkeErr");
                m_pendingError = textfile::failedWriteMessage(QStringLiteral("受付番号の発行時にエラー発生"));
                tracePerMail(QStringLiteral("受付エラー "));
                break;
            }
        }
        const bool repeat = issued.result != OK && pack.repeatOption != QLatin1String("2");
        if (repeat) {
            m_replySubject = SP_FillPreviousReception(issued.previous, pack.repeatSubject).text;
            m_replyBody = SP_FillPreviousReception(issued.previous, pack.repeatBody).text;
        } else {
            m_replySubject = SP_FillReceptionNumber(issued.number, pack.replySubject).text;
            m_replyBody = SP_FillReceptionNumber(issued.number, pack.replyBody).text;
            r.number = issued.number;
        }
        if (pretend) {
            r.SendFlag = OK;
            m_sent += 1;
        } else {
            if (!markSending(keys)) {
                r.SendFlag = NG;
                tracePerMail(QStringLiteral("送信エラー "));
                break;
            }
            const QString rtcd = sendCollectionMail(r.SenderAddress, QStringLiteral("0"), QString(), &keys);
            sendTrace(r.SenderAddress, rtcd);
            if (m_ledgerRefused) { // stopped before the data's end: nothing reached the customer
                r.SendFlag = NG;
                tracePerMail(QStringLiteral("送信エラー "));
                break;
            }
            const Sent sent = judgeSend(i, false);
            if (sent == Sent::Refused)
                continue;
            if (sent == Sent::RunStops)
                break;
            m_sent += 1;
        }
        if (!fileReception(i, issued.number, repeat || status == QLatin1String("OT")))
            break;
        settle(i);
    }
    if (!m_serverTookMail && std::any_of(m_results.cbegin(), m_results.cend(), [](const MailResult &r) { return r.recipientRefused; }))
        noRecipientTaken();
    if (m_ledgerRefused)
        for (MailResult &r : m_results)
            if (!r.handledBefore && !deletable(r))
                r.countedBefore = true; // read again by a run that can mark it
    // Unusable reply addresses are filed as address errors, as the campaign
    // sender files them (an address already filed is not added again).
    QStringList unusable;
    for (const MailResult &r : m_results)
        if (r.addressError && !r.countedBefore)
            unusable << SP_TrimAll(r.SenderAddress);
    if (!unusable.isEmpty()) {
        mailerror::MailErrorList errors;
        errors.SP_LoadMailErrorList();
        for (const QString &a : unusable)
            errors.SP_AddMailErrorEntry(QStringLiteral("AE"), QString(), QString(), a);
        errors.SP_SaveMailErrorList();
    }
    // Deleted all the same: a mail gone from the mailbox is answered by nobody again.
    if (unsaved && !ledger.save() && m_pendingError.isEmpty())
        ledgerUnwritable(QStringLiteral("受信済みメールの記録に書き込めませんでした"));
    // A mail the server would not hand out is told unless the handling had
    // something that weighs more to tell.
    if (!m_unread.isEmpty() && m_pendingError.isEmpty()) {
        m_pendingError = QStringLiteral("受信時にエラー発生 Retr");
        m_control.Advice = pop3Advice(QStringLiteral("POP3サーバーがメールを渡しませんでした。そのメールはメールボックスに残り、"
                                                     "次回にまた読みます。ほかのメールは処理しました。"))
                           + QLatin1Char('\r') + QStringLiteral("メールの番号：") + m_unread.join(QStringLiteral("、"));
    }
    // What was answered or forwarded leaves the mailbox even when the handling
    // stopped, so that nobody gets a second reply.
    openDeletePass();
}

// The server refused every recipient it was given in this run and took no
// mail: it may refuse everybody (a relay refused for want of a login, a
// sender it does not know), so no customer is held to it. The mails stay,
// with no failure of their own, and the run says what to check.
void MailSession::noRecipientTaken()
{
    m_noRecipientTaken = true;
    if (!m_pendingError.isEmpty())
        return; // the run stopped for a reason of its own, which it tells
    QStringList to;
    for (const MailResult &r : std::as_const(m_results))
        if (r.recipientRefused)
            to << (r.ReceiveFlag == OK ? SP_TrimAll(r.SenderAddress) : SP_TrimAll(pack.forwardAddress));
    to.removeDuplicates();
    m_endCode = QStringLiteral("SouErr");
    m_pendingError = QStringLiteral("送信時にエラー発生（SMTPサーバーが宛先を受け付けませんでした）");
    m_control.Advice = QStringLiteral("SMTPサーバーがこの回の宛先をどれも受け付けませんでした（宛先 ") + to.join(QStringLiteral("、"))
                       + QStringLiteral("）。SMTPの認証の設定（アカウント名とパスワード）と差出人のメールアドレスを確認してください。"
                                        "宛先のメールアドレスの誤りのこともあります。メールはメールボックスに残り、次回にまた送ります。")
                       + QLatin1Char('\r') + QStringLiteral("サーバーの応答：") + m_refusedRecipientReply;
}

void MailSession::forwardPurgedMails()
{
    for (int i = 0; i < m_results.size(); ++i) {
        MailResult &r = m_results[i];
        r.AcceptFlag = QStringLiteral("NS");
        if (r.ReceiveFlag == OK)
            continue;
        if (debug())
            msgbox::show(nth(i + 1, QStringLiteral("空メールではありません！！")));
        if (!forward(i))
            break;
    }
    openDeletePass();
}

// ---- sending ----

QString MailSession::sendCollectionMail(const QString &to, const QString &kind, const QString &body,
                                        const MailLedger::Keys *marks)
{
    SmtpSenderSettings s;
    const QString own = SP_TrimAll(pack.ownAddress);
    s.senderAddress = own;
    s.smtpServer = SP_TrimAll(pack.smtpServer);
    s.accountName = SP_TrimAll(pack.smtpAccount);
    s.password = SP_TrimAll(pack.smtpPassword);
    s.port = smtpPortFromSetting(QString::number(pack.smtpPort));
    s.authMode = SP_TrimAll(pack.smtpAuth);
    QString from = own, rcpt = SP_TrimAll(to), subject = m_replySubject, text = m_replyBody;
    if (kind != QLatin1String("0")) {
        from = rcpt = SP_TrimAll(pack.forwardAddress);
        subject = QStringLiteral("空メールではないメールが来ました");
        text = body;
    }
    if (m_runKind == QLatin1String("TES")) {
        from = rcpt = own;
        subject.clear();
        text.clear();
    }
    const QString autoSubmitted = m_runKind == QLatin1String("TES") ? QString()
                                  : kind == QLatin1String("0")      ? QStringLiteral("auto-replied")
                                                                    : QStringLiteral("auto-generated");
    smtp::Transport t = transport;
    if (marks) {
        t.beforeDataEnd = dataEndMark(*marks);
        // Heard before the connection's end (its QUIT may wait long for an
        // answer): a kill or a full disk after the server's acceptance
        // leaves the next run to file the mail, not to tell it as
        // unconfirmed; after its refusal, to send it again, not to take it
        // as perhaps arrived.
        t.afterDataAccepted = [this, keys = *marks] { m_ledger.markAccepted(keys); };
        t.afterDataRefused = [this, keys = *marks](int) { m_ledger.markRefused(keys); };
    }
    const smtp::Delivery d = smtp::deliver(s, mime::Message{from, rcpt, subject, text, autoSubmitted}, t);
    m_rtcdA = m_rtcdM = m_rtcdD = OK;
    m_lastOutcome = d.outcome;
    m_lastServerReply = d.serverReply;
    if (d.outcome == smtp::Outcome::Accepted) {
        m_serverTookMail = true;
        return OK;
    }
    // The mail never reached the server whole: it was not taken, and the
    // next run sends it again. Only an end that got no answer may have
    // arrived.
    if (marks && !d.unconfirmed && m_ledger.reply(*marks) == MailLedger::Reply::DataEndHandedOver)
        m_ledger.markRefused(*marks);
    if (d.outcome == smtp::Outcome::ConnectFailed)
        m_rtcdM = NG;
    else if (d.outcome == smtp::Outcome::RecipientRefused)
        m_rtcdD = NG;
    else
        m_rtcdA = NG;
    m_lastSendFailure = smtp::failureText(d);
    if (debug())
        msgbox::show(m_lastSendFailure);
    return NG;
}

void MailSession::sendTrace(const QString &to, const QString &rtcd)
{
    trace({QStringLiteral("Mail = ") + SP_TrimAll(to), QStringLiteral("Rtcd = ") + rtcd, QStringLiteral("RtcdA = ") + m_rtcdA,
           QStringLiteral("RtcdM = ") + m_rtcdM, QStringLiteral("RtcdD = ") + m_rtcdD});
}

} // namespace collect
