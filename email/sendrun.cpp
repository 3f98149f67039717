#include "email/sendrun.h"
#include "email/mailbody.h"
#include "email/mailcampaign.h"
#include "email/linebreaks.h"
#include "email/refusals.h"
#include "email/sendclock.h"
#include "email/sendlog.h"
#include "email/sendmark.h"
#include "email/substitution.h"
#include "common/database.h"
#include "common/files.h"
#include "common/jobrequest.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/tables.h"
#include "selection/memberlist.h"

#include <QElapsedTimer>
#include <optional>

namespace email {

namespace {

QString q(const tables::Table &t) { return quoteId(t.name); }

QString ymd(const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMdd")); }
QString hms(const QDateTime &t) { return t.toString(QStringLiteral("HHmmss")); }

bool isNg(const QString &s) { return s == QLatin1String("NG"); }

// The address the one-message routine sends a test to.
QString testDestination(const SendRunRequest &request)
{
    return request.state.testDestination == QLatin1String("2") ? request.state.testAddress
                                                                 : request.settings.senderAddress;
}

QStringList campaignsInRange(Database &db, const QString &from, const QString &to)
{
    Statement st = db.prepare(QStringLiteral("SELECT M6EmlBan FROM ") + q(tables::mailMasterTable()) +
                              QStringLiteral(" WHERE M6EmlBan >= ? AND M6EmlBan <= ? ORDER BY M6EmlBan"));
    st.bind(1, from).bind(2, to);
    QStringList numbers;
    while (st.next())
        numbers << st.text(0);
    return numbers;
}

} // namespace

SendRunRequest sendRunRequestFromJob(const tav::JobRequestRecord &job)
{
    SendRunRequest r;
    r.mailFrom = job.field(5);
    r.mailTo = job.field(6);
    r.option = SP_TrimAll(job.field(12));
    r.n = SP_ToLong(job.field(13));
    r.from = SP_ToLong(job.field(14));
    r.to = SP_ToLong(job.field(15));
    return r;
}

ComposedMail composeMail(const QString &subject, const QStringList &bodyLines, const QString &mode,
                         const CustomerRecord &customer)
{
    ComposedMail m;
    m.subject = SP_ExpandSubstitutionCodes(mode, SP_TrimAll(subject), customer);
    QString body;
    for (const QString &line : bodyLines)
        body += SP_ExpandSubstitutionCodes(mode, line, customer) + QStringLiteral("\r\n");
    m.body = body;
    return m;
}

bool bodyIsBlank(const QStringList &lines)
{
    for (const QString &l : lines)
        if (!SP_TrimAll(l).isEmpty())
            return false;
    return true;
}

CampaignMail loadCampaignMail(Database &db, const QString &mailNumber)
{
    CampaignMail c;
    c.status = QStringLiteral("NG");
    const MailCampaignRow row = readMailCampaignRow(db, mailNumber);
    if (row.status != QLatin1String("OK"))
        return c;
    c.record = row.record;
    c.subject = SP_TrimAll(row.record.M6KihMem);
    const MailBodyReadResult body = SP_ReadMailBody(SP_TrimAll(row.record.M6HbnFnm), QString());
    c.bodyLines = body.lines;
    // An empty body would go out as a blank mail and count as sent.
    if (body.status != QLatin1String("OK") || bodyIsBlank(body.lines) || c.subject.isEmpty())
        return c;
    c.status = QStringLiteral("OK");
    return c;
}

bool hasSentHistory(Database &db, const QString &mailNumber, const QString &member)
{
    Statement &st = db.cached(QStringLiteral("SELECT MCPrnYMD FROM ") + q(tables::mailHistoryTable()) +
                              QStringLiteral(" WHERE MCEmlBan = ? AND MCKaiBan = ?"));
    st.bind(1, mailNumber).bind(2, member);
    bool sent = false;
    while (st.next())
        if (!SP_TrimAll(st.text(0)).isEmpty())
            sent = true;
    st.reset();
    return sent;
}

bool SP_RecordMailHistory(Database &db, const QString &mailNumber, const QString &member, const QDateTime &now)
{
    Transaction t(db);
    Statement &upd = db.cached(QStringLiteral("UPDATE ") + q(tables::mailHistoryTable()) +
                               QStringLiteral(" SET MCPrnYMD = ?, MCPrnHMS = ? WHERE MCEmlBan = ? AND MCKaiBan = ?"));
    upd.bind(1, ymd(now)).bind(2, hms(now)).bind(3, mailNumber).bind(4, member);
    upd.exec();
    const bool isNew = db.changes() == 0;
    if (isNew) {
        Statement &ins = db.cached(tables::insertSql(tables::mailHistoryTable()));
        SP_PutMailHistoryRecord(ins, MailHistoryRecord{mailNumber, member, ymd(now), hms(now)});
        ins.exec();
    }
    // A mail settled later with the date it went never takes the last mail date back.
    Statement &cust = db.cached(QStringLiteral("UPDATE ") + q(tables::customerTable()) +
                                QStringLiteral(" SET M1SakSfb = MAX(COALESCE(M1SakSfb, ''), ?), M1SakEka = MIN(32767, M1SakEka + ?) WHERE M1KaiBan = ?"));
    cust.bind(1, ymd(now)).bind(2, isNew ? 1 : 0).bind(3, member);
    cust.exec();
    // The campaign's count moves with its history, whatever ends the run.
    if (isNew) {
        Statement &count = db.cached(QStringLiteral("UPDATE ") + q(tables::mailMasterTable()) +
                                     QStringLiteral(" SET M6PrnKaz = M6PrnKaz + 1 WHERE M6EmlBan = ?"));
        count.bind(1, mailNumber);
        count.exec();
    }
    t.commit();
    return isNew;
}

void SP_UpdateMailSendTotals(Database &db, const QString &mailNumber, qint32 newRows, const QDateTime &now)
{
    if (newRows == 0)
        return;
    Transaction t(db);
    Statement st = db.prepare(QStringLiteral("UPDATE ") + q(tables::mailMasterTable()) +
                              QStringLiteral(" SET M6PrnYMD = ?, M6PrnHMS = ? WHERE M6EmlBan = ?"));
    st.bind(1, ymd(now)).bind(2, hms(now)).bind(3, mailNumber);
    st.exec();
    t.commit();
}

Recipients loadRecipients(Database &db, const QString &mailNumber)
{
    Recipients r;
    const QString members = QString::fromUtf8(SendMemberTable), customers = QString::fromUtf8(SendCustomerTable);
    r.total = selection::SP_LoadMemberListTable(db, SP_MailTargetFilePath(mailNumber), members);
    selection::SP_JoinMemberListWithCustomers(db, members, customers);
    Statement st = db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(customers) + QStringLiteral(" ORDER BY M1KaiBan"));
    while (st.next())
        r.customers << SP_GetCustomerRecord(st);
    return r;
}

namespace {

// The campaign's last send as stamped with its totals; invalid when never sent.
QDateTime lastSendStamp(Database &db, const QString &mailNumber)
{
    const MailCampaignRow row = readMailCampaignRow(db, mailNumber);
    return QDateTime::fromString(SP_TrimAll(row.record.M6PrnYMD) + SP_TrimAll(row.record.M6PrnHMS),
                                 QStringLiteral("yyyyMMddHHmmss"));
}

} // namespace

AlreadySent::AlreadySent(Database &db, const QString &mailNumber)
    : m_db(db), m_mail(mailNumber), m_logged(membersLoggedAsSent(mailNumber, lastSendStamp(db, mailNumber)))
{
}

bool AlreadySent::operator()(const CustomerRecord &customer)
{
    if (hasSentHistory(m_db, m_mail, customer.M1KaiBan))
        return true;
    if (!m_logged.contains(SP_TrimAll(customer.M1KaiBan)))
        return false;
    SP_RecordMailHistory(m_db, m_mail, customer.M1KaiBan, sendclock::now());
    return true;
}

namespace {

// The history rows of a running send committed in groups: the send log,
// which hands every line to the system as it is written, already tells a run
// restarted after a kill what went out, so a group cut short is written
// again then. Against a power cut, which takes the log lines not yet on disk,
// the mark of each mail (synced) names the group's accepted mails until their
// commit. A group whose row or commit failed (another program held the
// data past the wait) is rolled back and its marks kept: the mails they name
// went out without a row on disk, and the next run settles them from the mark.
// The marks forget a group only once its commit is on disk: the master's
// commit ends by deleting its journal, and without a sync of the folder
// after that delete a power cut can bring the journal back and roll the group
// back. The group's commit is made in the database's EXTRA mode, which syncs
// the folder then: one folder sync per group, no more for anything else.
class HistoryGroup {
public:
    HistoryGroup(Database &db, std::function<void()> committed) : m_db(db), m_committed(std::move(committed)) {}
    ~HistoryGroup()
    {
        try {
            if (m_failed) {
                m_db.rollback(); // a second commit would only wait as long again
                restoreSync();
            } else {
                commit();
            }
        } catch (const DbError &) {
        }
    }
    bool record(const QString &mail, const QString &member)
    {
        try {
            if (!m_db.inTransaction()) {
                extraSync();
                m_db.beginDeferredTrans(); // its first statement writes the history
                m_open = true;
                m_started.start();
            }
            const bool isNew = SP_RecordMailHistory(m_db, mail, member, sendclock::now());
            if (++m_rows >= 200 || m_started.elapsed() >= 1000)
                commit();
            return isNew;
        } catch (const DbError &) {
            m_failed = true;
            throw;
        }
    }
    void commit()
    {
        if (m_open) {
            try {
                m_db.commitTrans();
            } catch (const DbError &) {
                m_failed = true;
                throw;
            }
            restoreSync();
            if (m_committed)
                m_committed();
        }
        m_open = false;
        m_rows = 0;
    }

private:
    static QString syncPragma() { return QStringLiteral("PRAGMA ") + quoteId(QLatin1String(MasterSchema)) + QStringLiteral(".synchronous"); }
    void extraSync()
    {
        Statement st = m_db.prepare(syncPragma());
        m_syncBefore = st.next() ? st.int64(0) : -1;
        st.reset();
        m_db.exec(syncPragma() + QStringLiteral(" = EXTRA"));
    }
    void restoreSync()
    {
        if (m_syncBefore >= 0)
            m_db.exec(syncPragma() + QStringLiteral(" = ") + QString::number(m_syncBefore));
        m_syncBefore = -1;
    }
    qint64 m_syncBefore = -1; // the master's mode outside the groups
    Database &m_db;
    std::function<void()> m_committed;
    bool m_open = false;
    bool m_failed = false;
    int m_rows = 0;
    QElapsedTimer m_started;
};

struct Run {
    Database &db;
    const SendRunRequest &request;
    const SendRunHooks &hooks;
    SendRunResult result;
    SendLog log;
    std::optional<SendMark> mark; // made at the run's first mail
    LineBreaks breaks;
    RecipientRefusals refusals;
    smtp::Outcome lastOutcome = smtp::Outcome::OtherError; // what the last mail came to
    QString lastReply;            // and the server's reply to it, if any
    bool lastUnconfirmed = false; // the last mail went out whole, its acceptance never heard
    bool markLost = false;        // the mark of the mail in hand did not reach the disk
    bool breaksLost = false;      // the outcome of the mail in hand could not go into the breaks file

    // No mail goes out without its mark: the run stops before it.
    QString stopWithoutMark()
    {
        mark->SP_ClearSendMark();
        result.markFailure = markUnwritableMessage(request.programCode, result.sent);
        result.state.otherErrorStatus = QStringLiteral("NG");
        return QStringLiteral("NG");
    }

    // One message to one customer (or the test destination): sends, logs,
    // counts. "OK" or "NG".
    QString sendOne(const CampaignMail &mail, const CustomerRecord &customer)
    {
        const bool test = result.state.testFlag == QLatin1String("1");
        if (!test) {
            if (!mark)
                mark.emplace(request.programCode);
            // its sync goes on while the message is made
            if (!mark->SP_MarkSendStarting(mail.record.M6EmlBan, customer))
                return stopWithoutMark();
        }
        const ComposedMail m = composeMail(mail.subject, mail.bodyLines, result.state.testFlag, customer);
        markLost = false;
        const smtp::Transport transport = test ? request.transport : markedTransport(request.transport, *mark, markLost);
        const OneMailResult r = SP_SendOneMail(request.programCode, request.settings, result.state,
                                               customer.M1EmaAdr, m.body, m.subject, transport);
        if (markLost) // the message or its end never went out: the server keeps nothing
            return stopWithoutMark();
        result.state = r.state;
        lastOutcome = r.delivery.outcome;
        lastReply = SP_BlankControlCharacters(r.delivery.serverReply);
        lastUnconfirmed = !test && r.unconfirmed;
        if (!test && passedOverAfterBreaks(mail.record.M6EmlBan, customer, r))
            return QStringLiteral("NG");
        if (breaksLost && r.lineBroken) { // the mail did not go: the run stops before the next
            mark->SP_ClearSendMark();
            return stopWithoutBreaks();
        }
        if (lastUnconfirmed) {
            // Settled like a send a crash cut off: listed for the shop to
            // check, and its history row (written next) keeps every run from
            // mailing the customer again. The mark stays until then.
            const LogOutcome o = log.SP_WriteRecipientResult(QStringLiteral("UK"), customer.M1KaiBan,
                                                             customer.M1EmaAdr, customer.M1MisBan);
            if (!o.ok && hooks.notify)
                hooks.notify(o.message);
            result.cutOff = customerNamed(customer);
        } else if (r.logResult == QLatin1String("RF") && !test) {
            const LogOutcome o = log.SP_WriteRefusedMail(customer.M1KaiBan, customer.M1EmaAdr, customer.M1MisBan, lastReply);
            if (!o.ok && hooks.notify)
                hooks.notify(o.message);
            result.refused << customerNamed(customer) + QStringLiteral("　サーバーの応答：") + lastReply;
        } else if (r.logResult == QLatin1String("DE") && !test) {
            const LogOutcome o = refusals.refused(customer, lastReply, log, result.state);
            if (!o.ok && hooks.notify)
                hooks.notify(o.message);
        } else if (!r.logResult.isEmpty()) {
            // A test files the address it tried, not a customer's.
            const QString address = test ? testDestination(request) : customer.M1EmaAdr;
            const LogOutcome o = test ? log.SP_WriteRecipientResult(r.logResult, QString(), address, QString())
                                      : log.SP_WriteRecipientResult(r.logResult, customer.M1KaiBan, address,
                                                                    customer.M1MisBan);
            if (!o.ok && hooks.notify)
                hooks.notify(o.message);
        }
        if (!test && !lastUnconfirmed)
            mark->SP_ClearSendMark(r.status == QLatin1String("OK")); // the outcome is in the log now
        if (!test && r.status == QLatin1String("OK")) {
            const LogOutcome o = refusals.mailTaken(log, result.state);
            if (!o.ok && hooks.notify)
                hooks.notify(o.message);
        }
        if (!test && (isNg(result.state.connectionStatus) || isNg(result.state.otherErrorStatus))) {
            // The run stops here: why, and whose mail the line broke under.
            result.stopReply = lastReply;
            result.brokeUnder = r.lineBroken ? customerNamed(customer) : QString();
            result.brokeUnderTimedOut = r.delivery.timedOut;
        }
        if (!r.messageText.isEmpty() && hooks.notify)
            hooks.notify(lastUnconfirmed ? cutOffNotice(result.cutOff) + QLatin1Char('\r') + r.messageText
                                         : r.messageText);
        if (r.status == QLatin1String("OK"))
            ++result.sent;
        // Its outcome is settled; the run goes no further.
        if (breaksLost)
            stopWithoutBreaks();
        return r.status;
    }

    // The breaks file cannot be written: the run stops as without a mark,
    // since a break it does not keep would be counted on a guess next time.
    QString stopWithoutBreaks()
    {
        result.markFailure = recordUnwritableMessage(lineBreaksPath(), result.sent);
        result.state.otherErrorStatus = QStringLiteral("NG");
        return QStringLiteral("NG");
    }

    // A recipient under whose mail the line broke again after the server
    // took another recipient's mail is filed as an error ("ST-ER") and the
    // run goes on with the next one; without that proof the break is the
    // run's line error.
    bool passedOverAfterBreaks(const QString &mailNumber, const CustomerRecord &customer, const OneMailResult &r)
    {
        breaksLost = false;
        if (!r.lineBroken) {
            // A server out of reach never heard of the recipient: that try does not count.
            if (r.status == QLatin1String("OK"))
                breaksLost = !breaks.accepted(mailNumber, customer);
            else if (!r.logResult.isEmpty() || r.unconfirmed)
                breaksLost = !breaks.tried(mailNumber, customer);
            return false;
        }
        const LineBreaks::Verdict v = breaks.broke(mailNumber, customer);
        breaksLost = v == LineBreaks::Verdict::Unwritable;
        if (v != LineBreaks::Verdict::File)
            return false;
        const LogOutcome o =
            log.SP_WriteRecipientResult(QStringLiteral("ER"), customer.M1KaiBan, customer.M1EmaAdr, customer.M1MisBan);
        if (!o.ok && hooks.notify)
            hooks.notify(o.message);
        mark->SP_ClearSendMark();
        result.state.otherErrorStatus = QStringLiteral("OK");
        ++result.lineErrors;
        return true;
    }

    // "OK" send, "NG" skip, "OV" stop.
    QString filter(qint32 sequence, const CustomerRecord &c, AlreadySent &already)
    {
        const QString &o = request.option;
        if (o == QLatin1String("1"))
            return QStringLiteral("OK");
        if (o == QLatin1String("4")) {
            if (sequence < request.from)
                return QStringLiteral("NG");
            if (sequence > request.to)
                return QStringLiteral("OV");
            return QStringLiteral("OK");
        }
        if (o == QLatin1String("3") && result.sent >= request.n)
            return QStringLiteral("OV");
        return already(c) ? QStringLiteral("NG") : QStringLiteral("OK");
    }

    // One campaign's recipients; the last recipient's status.
    QString sendToTargets(const CampaignMail &mail)
    {
        const QString number = mail.record.M6EmlBan;
        const Recipients rs = loadRecipients(db, number);
        if (hooks.step)
            hooks.step(QStringLiteral("Step ２"));
        AlreadySent already(db, number);
        HistoryGroup history(db, [this] {
            if (mark)
                mark->SP_NoteHistoryCommitted();
        });
        QString status = QStringLiteral("OK");
        qint32 newRows = 0;
        qint32 tried = 0;
        // Whoever the line broke under waits behind the others: their mails
        // show whether the server breaks it for everybody.
        for (const qsizetype at : breaks.othersFirst(number, rs.customers)) {
            const CustomerRecord &c = rs.customers.at(at);
            const qint32 sequence = qint32(at) + 1;
            const QString f = filter(sequence, c, already);
            // past the range: those waiting behind may still be in it
            if (f == QLatin1String("OV") && request.option == QLatin1String("4"))
                continue;
            if (hooks.progress)
                hooks.progress(++tried, rs.total);
            if (f == QLatin1String("OV"))
                break;
            if (f == QLatin1String("NG"))
                continue;
            status = sendOne(mail, c);
            if (status == QLatin1String("OK")) {
                mark->SP_NoteAcceptedUncommitted(number, c.M1KaiBan); // before the row: a commit it makes forgets it
                if (history.record(number, c.M1KaiBan))
                    ++newRows;
            } else if (lastUnconfirmed) {
                if (history.record(number, c.M1KaiBan))
                    ++newRows;
                history.commit(); // no "ST-OK" line stands for it: the row must be on disk first
                mark->SP_ClearSendMark();
            }
            if (!result.markFailure.isEmpty())
                break;
            if (status != QLatin1String("OK")
                && (isNg(result.state.connectionStatus) || isNg(result.state.otherErrorStatus)))
                break;
        }
        history.commit();
        result.newHistoryRows += newRows;
        SP_UpdateMailSendTotals(db, number, newRows, sendclock::now());
        return status;
    }

    bool open(QStringList &campaigns, bool test)
    {
        if (hooks.step)
            hooks.step(QStringLiteral("Step １"));
        campaigns = campaignsInRange(db, request.mailFrom, request.mailTo);
        if (campaigns.isEmpty()) {
            result.status = QStringLiteral("NG");
            result.message = QStringLiteral("条件にあてはまるデータはありませんでした");
            return false;
        }
        const LogOutcome o = log.SP_OpenSendLog();
        if (!o.ok) {
            result.status = QStringLiteral("NG");
            result.logFailure = o.message;
            return false;
        }
        // What a run cut off left behind goes into a section of its own campaign first.
        if (!test)
            result.unconfirmed = SP_SettleUnconfirmedSends(db, log);
        log.SP_WriteSendLogHeader(request.mailText, request.conditionText, request.senderText);
        return true;
    }

    void run(bool test)
    {
        result.state = request.state;
        result.state.addressErrors = result.state.domainErrors = result.state.otherErrors = 0;
        result.state.otherErrorStatus = result.state.connectionStatus = result.state.domainStatus =
            QStringLiteral("OK");
        result.state.testFlag = test ? QStringLiteral("1") : QString();
        QStringList campaigns;
        if (!open(campaigns, test))
            return;
        for (const QString &number : campaigns) {
            const CampaignMail mail = loadCampaignMail(db, number);
            if (mail.status != QLatin1String("OK")) {
                result.bodySubjectStatus = QStringLiteral("NG");
                break;
            }
            const QString status = test ? sendOne(mail, SP_ClearCustomerRecord()) : sendToTargets(mail);
            if (status != QLatin1String("OK") || !result.markFailure.isEmpty())
                break;
        }
        // Every address refused and no mail taken: the server refuses them all,
        // so none is filed (a run stopped on the line tries them again anyway).
        if (refusals.held() > 0 && !isNg(result.state.connectionStatus) && !isNg(result.state.otherErrorStatus)) {
            result.everyAddressRefused = refusals.held();
            result.everyAddressRefusedReply = refusals.lastReply();
            log.SP_AppendSendLogLine(everyAddressRefusedNotice(refusals.held(), refusals.lastReply(), true));
        }
        log.SP_CloseSendLog();
        const ClosingMessage m = test ? testClosing() : runClosingMessage(result);
        result.status = m.status;
        result.message = m.text;
    }

    // The test send's one mail, told by what it came to.
    ClosingMessage testClosing() const
    {
        const QString ng = QStringLiteral("NG");
        const QString reply = lastReply.isEmpty() ? QString() : QStringLiteral("\rサーバーの応答：") + lastReply;
        if (isNg(result.bodySubjectStatus) || lastOutcome == smtp::Outcome::DataError)
            return {ng, QStringLiteral("メール本文かタイトルにエラーがあります")};
        if (lastOutcome == smtp::Outcome::MailRefused)
            return {ng, QStringLiteral("SMTPサーバーがテスト送信のメールを受け付けませんでした") + reply};
        if (lastOutcome == smtp::Outcome::Unconfirmed)
            return {ng, QStringLiteral("テスト送信のメールを最後まで送りましたが、受け取ったという応答がありませんでした。"
                                       "受信してご確認ください")};
        if (isNg(result.state.connectionStatus) || isNg(result.state.otherErrorStatus))
            return {ng, QStringLiteral("接続エラーでメール送信出来ませんでした") + reply};
        if (result.sent == 1 && result.state.addressErrors == 0)
            return {QStringLiteral("OK"), QStringLiteral("テスト送信しました。受信してご確認ください")};
        return {ng, QStringLiteral("テスト送信での宛先メールアドレスをご確認ください") + reply};
    }
};

} // namespace

namespace {

ClosingMessage closingWithoutDataErrors(const SendRunResult &r);

} // namespace

QString unconfirmedNotice(qsizetype count)
{
    return QString::number(count)
           + QStringLiteral("件　前回の送信が途中で終わったため届いたか確認できません。送信ログの ST-UK のお客様をご確認ください");
}

QString cutOffNotice(const QString &mail)
{
    return QStringLiteral("1件　送信したメールが届いたか確認できません（") + mail
           + QStringLiteral("）。送信ログの ST-UK のお客様をご確認ください");
}

QString lineErrorNotice(qint32 count)
{
    return QString::number(count)
           + QStringLiteral("件　続けて送信の途中で接続が切れたため送信しませんでした（送信ログの ST-ER）");
}

QString refusedMailsNotice(const QStringList &refused)
{
    // A filter refusing the campaign refuses every mail: the first ones named, the rest counted.
    constexpr int Named = 10;
    QStringList lines{QString::number(refused.size())
                      + QStringLiteral("件　SMTPサーバーがメールを受け付けませんでした（送信ログの ST-RF）。"
                                       "送り直すときは「未送信のもの全て」で送信してください")};
    for (const QString &r : refused.mid(0, Named))
        lines << QStringLiteral("　") + r;
    if (refused.size() > Named)
        lines << QStringLiteral("　ほか") + QString::number(refused.size() - Named) + QStringLiteral("件");
    return lines.join(QLatin1Char('\r'));
}

QString brokeUnderNotice(const QString &customer, bool timedOut)
{
    if (timedOut)
        return customer + QStringLiteral(" へのメールの送信中にSMTPサーバーの応答がなくなりました。"
                                         "続けて起きる場合は、このお客様のメールアドレスをご確認ください");
    return QStringLiteral("接続が切れたのは ") + customer
           + QStringLiteral(" へのメールの送信中です。続けて切れる場合は、このお客様のメールアドレスをご確認ください");
}

QString customerNamed(const CustomerRecord &customer)
{
    QStringList named;
    for (const QString &v : {customer.M1KaiBan, customer.M1KhNamZ, customer.M1EmaAdr})
        named << SP_BlankControlCharacters(SP_TrimAll(v));
    return named.join(QLatin1Char(' '));
}

QString sentMailsKeptNotice()
{
    return QStringLiteral("送信を中断しました。それまでに送信したメールは送信済みとして記録されており、"
                          "次の送信で重ねて送られることはありません。");
}

ClosingMessage runClosingMessage(const SendRunResult &r)
{
    if (!r.markFailure.isEmpty() && !isNg(r.bodySubjectStatus)) {
        ClosingMessage m{QStringLiteral("NG"), r.markFailure};
        if (!r.unconfirmed.isEmpty())
            m.text += QLatin1Char('\r') + unconfirmedNotice(r.unconfirmed.size());
        return m;
    }
    ClosingMessage m = closingWithoutDataErrors(r);
    const bool stopped = isNg(r.state.connectionStatus) || isNg(r.state.otherErrorStatus);
    if (stopped && !isNg(r.bodySubjectStatus)) {
        // Why the run stopped: the server's words, the customer the line
        // broke under; and, when it stopped before anything was sent or
        // filed, that trying again later mails nobody twice.
        if (!r.stopReply.isEmpty())
            m.text += QStringLiteral("\rサーバーの応答：") + r.stopReply;
        if (!r.brokeUnder.isEmpty())
            m.text += QLatin1Char('\r') + brokeUnderNotice(r.brokeUnder, r.brokeUnderTimedOut);
        if (r.sent == 0 && r.state.addressErrors == 0 && r.state.domainErrors == 0 && r.state.dataErrors == 0
            && r.lineErrors == 0 && r.refused.isEmpty() && r.cutOff.isEmpty())
            m.text += QStringLiteral("\rどのお客様にも送信しておらず、エラーとして記録したお客様もいません。"
                                     "しばらくしてからもう一度送信しても、重ねて送られることはありません");
    }
    // The line broke after a whole mail: that mail first, the connection
    // after it, then how the rest goes out.
    if (!r.cutOff.isEmpty() && !isNg(r.bodySubjectStatus))
        m.text = cutOffNotice(r.cutOff) + QLatin1Char('\r') + m.text + QLatin1Char('\r')
                 + QStringLiteral("まだ送っていないお客様には「未送信のもの全て」で送信してください");
    if (!r.unconfirmed.isEmpty() && !isNg(r.bodySubjectStatus))
        m.text += QLatin1Char('\r') + unconfirmedNotice(r.unconfirmed.size());
    // The recipients passed over one by one, after the counts.
    QStringList passed;
    if (r.state.dataErrors > 0)
        passed << QString::number(r.state.dataErrors)
                      + QStringLiteral("件　件名か本文に改行などの使えない文字が入るため送信しませんでした（送信ログの ST-DT）");
    if (r.lineErrors > 0)
        passed << lineErrorNotice(r.lineErrors);
    if (!r.refused.isEmpty())
        passed << refusedMailsNotice(r.refused);
    if (r.everyAddressRefused > 0)
        passed << everyAddressRefusedNotice(r.everyAddressRefused, r.everyAddressRefusedReply);
    if (passed.isEmpty() || isNg(r.bodySubjectStatus))
        return m;
    // A server that took no mail and refused every address ends the run as not done.
    const QString status = r.everyAddressRefused > 0 ? QStringLiteral("NG") : QStringLiteral("OK");
    if (m.status == QLatin1String("NG") && m.text == QStringLiteral("条件にあてはまるデータはありませんでした"))
        return {status, passed.join(QLatin1Char('\r'))};
    if (r.everyAddressRefused > 0)
        m.status = status;
    m.text += QLatin1Char('\r') + passed.join(QLatin1Char('\r'));
    return m;
}

namespace {

ClosingMessage closingWithoutDataErrors(const SendRunResult &r)
{
    const qint32 n = r.sent, a = r.state.addressErrors, d = r.state.domainErrors;
    const QString ok = QStringLiteral("OK"), ng = QStringLiteral("NG");
    if (isNg(r.bodySubjectStatus))
        return {ng, QStringLiteral("メール本文かタイトルにエラーがあります")};
    if (isNg(r.state.connectionStatus) || isNg(r.state.otherErrorStatus))
        return {ng, n == 0 ? QStringLiteral("接続エラーでメール送信出来ませんでした")
                           : QString::number(n) + QStringLiteral("件　送信したのち接続エラーで送信出来なくなりました")};
    if (n == 0 && a == 0 && d == 0)
        return {ng, QStringLiteral("条件にあてはまるデータはありませんでした")};
    if (a == 0 && d == 0)
        return {ok, QString::number(n) + QStringLiteral("件　送信しました")};
    const QString sentPart = n > 0 ? QString::number(n) + QStringLiteral("件　送信、　") : QString();
    if (d == 0)
        return {ok, sentPart + QString::number(a) + QStringLiteral("件　アドレス不備で送信出来ませんでした")};
    if (a == 0)
        return {ok, sentPart + QString::number(d) + QStringLiteral("件　ドメインエラーで送信出来ませんでした")};
    return {ok, sentPart + QString::number(d) + QStringLiteral("件　ドメインエラー、　") + QString::number(a) +
                    QStringLiteral("件　アドレス不備で送信出来ませんでした")};
}

} // namespace

SendRunResult SP_RunMailSend(Database &db, const SendRunRequest &request, const SendRunHooks &hooks)
{
    Run run{db, request, hooks, {}, {}};
    run.run(false);
    return run.result;
}

SendRunResult SP_RunTestSend(Database &db, const SendRunRequest &request, const SendRunHooks &hooks)
{
    Run run{db, request, hooks, {}, {}};
    run.run(true);
    return run.result;
}

} // namespace email
