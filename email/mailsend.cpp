#include "email/mailsend.h"
#include "email/sendclock.h"
#include "email/mailcampaign.h"
#include "email/sendlog.h"
#include "common/context.h"
#include "common/database.h"
#include "common/filelock.h"
#include "common/files.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/mailaddress.h"
#include "data/records.h"
#include "data/setupnotices.h"
#include "data/tables.h"
#include "selection/memberlist.h"

#include <QDir>

namespace email {

namespace {

QString workFile(const char *name) { return tav::ctx().settings.workFolder + QString::fromLatin1(name); }

const QString ok = QStringLiteral("OK");
const QString ng = QStringLiteral("NG");

bool digitsOnly(const QString &t)
{
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

const QString DigitsMessage = QStringLiteral("数字以外は指定できません(マイナスも指定できません)");

// A schedule field as the reader takes it back: quoted when it holds a comma or a quote.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

SmtpSenderSettings senderSettingsOf(const ShopRecord &shop)
{
    SmtpSenderSettings s;
    s.senderAddress = SP_TrimAll(shop.M3EmaAdr).left(32);
    s.smtpServer = SP_TrimAll(shop.M3EmaSMP).left(32);
    s.accountName = SP_TrimAll(shop.M3EmaPOP).left(32);
    s.password = SP_TrimAll(shop.M3EmaPsw).left(32);
    s.port = smtpPortFromSetting(shop.M3PORT2008);
    s.authMode = SP_TrimAll(shop.M3SMTP2008).left(1);
    return s;
}

std::optional<ShopRecord> readShop(Database &db, const QString &shopCode)
{
    Statement st = db.prepare(tables::selectByKeySql(tables::shopTable()));
    st.bind(QStringLiteral("M3ShpCod"), shopCode);
    if (!st.next())
        return std::nullopt;
    return SP_GetShopRecord(st);
}

MailSendParameters SP_LoadMailSendSettings()
{
    MailSendParameters p;
    if (const auto r = recfile::readRecord(workFile("TAVL020.PRM"), 2560, 1, true)) {
        p.mailNumber = SP_TrimAll(r->text(0, 12));
        p.order = SP_TrimAll(r->text(12, 1));
        p.shopCode = r->text(13, 4);
        p.option = SP_TrimAll(r->text(17, 1));
        p.kEn = QString::number(SP_ToInt(r->text(18, 4)));
        p.keFr = QString::number(SP_ToInt(r->text(22, 4)));
        p.keTo = QString::number(SP_ToInt(r->text(26, 4)));
        p.jdoKEn = QString::number(SP_ToInt(r->text(30, 4)));
        p.jdoFun = QString::number(SP_ToInt(r->text(34, 4)));
    }
    if (p.order.isEmpty())
        p.order = QStringLiteral("1");
    if (const auto r = recfile::readRecord(workFile("TAVL020.PR2"), 2560, 1, true)) {
        p.testChoice = r->text(0, 1);
        p.testAddress = SP_TrimAll(r->text(1, 64));
    }
    return p;
}

bool SP_SaveMailSendSettings(const MailSendParameters &p)
{
    const bool a = recfile::updateRecord(workFile("TAVL020.PRM"), 2560, 1, [&](recfile::Record &r) {
        r.setText(0, 12, p.mailNumber);
        r.setText(12, 1, p.order);
        r.setText(13, 4, p.shopCode);
        if (!p.option.isEmpty())
            r.setText(17, 1, p.option);
        r.setText(18, 4, p.kEn);
        r.setText(22, 4, p.keFr);
        r.setText(26, 4, p.keTo);
        r.setText(30, 4, p.jdoKEn);
        r.setText(34, 4, p.jdoFun);
    });
    const bool b = recfile::updateRecord(workFile("TAVL020.PR2"), 2560, 1, [&](recfile::Record &r) {
        r.setText(0, 1, p.testChoice);
        r.setText(1, 64, SP_TrimAll(p.testAddress));
    });
    return a && b;
}

QString preparedMailNumber()
{
    const auto r = recfile::readRecord(workFile("TAVL010.PRM"), 2560, 1, true);
    return r ? r->text(0, 12) : QString();
}

InputVerdict SP_ValidateMailSendInputs(Database &db, const MailSendInputs &in)
{
    if (readMailCampaignRow(db, SP_TrimAll(in.mailNumber)).status != ok)
        return {ng, QStringLiteral("該当№のデータはありません。"), false, QStringLiteral("txtMailBan")};
    if (selection::SP_OpenMemberList(SP_MailTargetFilePath(SP_TrimAll(in.mailNumber))) == 0)
        return {ng, QStringLiteral("まだメールの準備がなされていません(対象件数が０です）"), true, {}};
    if (in.shopItem.isEmpty())
        return {ng, SP_ShopChoiceMessage(db), true, {}};
    if (in.option == QLatin1String("3")) {
        if (SP_ToInt(in.kEn) == 0)
            return {ng, QStringLiteral("件数を指定してください"), true, QStringLiteral("txtKEn")};
        if (!digitsOnly(in.kEn))
            return {ng, DigitsMessage, true, QStringLiteral("txtKEn")};
    }
    if (in.option == QLatin1String("4")) {
        const qint32 from = SP_ToLong(in.keFr), to = SP_ToLong(in.keTo);
        if (from == 0 && to == 0)
            return {ng, QStringLiteral("範囲を指定してください"), true, QStringLiteral("txtKeFr")};
        if (to < from)
            return {ng, QStringLiteral("範囲の指定が間違っています"), true, QStringLiteral("txtKeFr")};
        if (!digitsOnly(in.keFr))
            return {ng, DigitsMessage, true, QStringLiteral("txtKeFr")};
        if (!digitsOnly(in.keTo))
            return {ng, DigitsMessage, true, QStringLiteral("txtKeTo")};
    }
    if (in.option == QLatin1String("5")) {
        if (SP_ToInt(in.jdoKEn) == 0)
            return {ng, QStringLiteral("送信件数を指定してください"), true, QStringLiteral("txtJdoKEn")};
        if (!digitsOnly(in.jdoKEn))
            return {ng, DigitsMessage, true, QStringLiteral("txtJdoKEn")};
        if (SP_ToInt(in.jdoFun) == 0)
            return {ng, QStringLiteral("送信間隔を指定してください"), true, QStringLiteral("txtJdoFun")};
        if (!digitsOnly(in.jdoFun))
            return {ng, DigitsMessage, true, QStringLiteral("txtJdoFun")};
    }
    return {ok, {}, false, {}};
}

SenderCheck SP_CheckSender(Database &db, const QString &shopItem)
{
    SenderCheck c;
    c.status = ng;
    const auto shop = readShop(db, shopItem.left(4));
    if (!shop) {
        c.message = QStringLiteral("差出人情報ファイルにエラーがあります");
        return c;
    }
    c.settings = senderSettingsOf(*shop);
    if (SP_TrimAll(c.settings.smtpServer).isEmpty()) {
        c.message = QStringLiteral("差出人情報が不完全です。\r店情報設定の差出人情報を調べてください。\r");
        return c;
    }
    if (SP_CheckMailAddressSyntax(c.settings.senderAddress) != ok) {
        c.message = QStringLiteral("差出人アドレスにエラーがあります");
        return c;
    }
    c.status = ok;
    return c;
}

tav::JobRequestRecord mailSendJob(const tav::JobRequestRecord &previous, const MailSendInputs &in,
                                  const QString &command, const QString &subject)
{
    tav::JobRequestRecord job = tav::SP_ClearJobRequest(previous);
    QString device = command;
    if (command == QLatin1String("LPT") && tav::ctx().settings.debugSwitch == 1)
        device = QStringLiteral("SCR");
    job.setField(1, QStringLiteral("TAVL020"));
    job.setField(2, device);
    job.setField(3, QStringLiteral("OUT"));
    job.setField(4, tav::ctx().settings.outputTarget);
    job.setField(5, in.mailNumber);
    job.setField(6, in.mailNumber);
    job.setField(12, in.option);
    job.setField(13, in.kEn);
    job.setField(14, in.keFr);
    job.setField(15, in.keTo);
    job.setField(19, in.jdoKEn);
    job.setField(20, in.jdoFun);
    job.setField(21, SP_TrimAll(subject));
    job.setField(22, in.shopItem.left(4));
    job.setField(23, in.shopItem);
    job.setField(24, QStringLiteral("0"));
    job.setField(25, QString());
    return job;
}

QString rangeOptionCaption(const QString &option)
{
    static const QStringList captions{QStringLiteral("全て（送信済み/未送信にかかわらず全て送信）"),
                                      QStringLiteral("未送信のもの全て"), QStringLiteral("未送信のものを"),
                                      QStringLiteral("範囲を指定"), QStringLiteral("未送信のものを")};
    const int i = option.toInt();
    return i >= 1 && i <= 5 ? captions.at(i - 1) : QString();
}

RunHeaderTexts runHeaderTexts(const MailSendInputs &in, const QString &subjectLabel, bool test,
                              const SmtpSenderSettings &settings)
{
    RunHeaderTexts t;
    t.mail = in.mailNumber + QLatin1Char(' ') + subjectLabel;
    if (test) {
        t.condition = QStringLiteral("テスト送信");
    } else {
        t.condition = rangeOptionCaption(in.option);
        if (in.option == QLatin1String("3"))
            t.condition += QLatin1Char(' ') + in.kEn + QStringLiteral("件送信");
        else if (in.option == QLatin1String("4"))
            t.condition += QLatin1Char(' ') + in.keFr + QStringLiteral("～") + in.keTo;
    }
    t.sender = SP_TrimAll(in.shopItem) + QLatin1Char(' ') + SP_TrimAll(settings.senderAddress);
    return t;
}

bool gmailRefusesTest(const QString &accountName, const QString &choice, const QString &typedAddress)
{
    if (!accountName.contains(QStringLiteral("@gmail.com")))
        return false;
    return choice == QLatin1String("1") || SP_TrimAll(typedAddress) == SP_TrimAll(accountName);
}

QString timedSendLimitText(qint32 targets)
{
    if (targets <= TimedSendLimit)
        return {};
    return QStringLiteral("このメール番号のメール数 ") + SP_FormatRight(long(targets), QStringLiteral("##,##0")).trimmed() +
           QStringLiteral(" 件");
}

namespace {
// The timed-send list as it was stays when the new one cannot be written.
QString scheduleUnsaved()
{
    return textfile::failedWriteMessage(QStringLiteral("指定時刻送信の予定を書き込めませんでした"));
}
} // namespace

bool updateSchedule(const std::function<::Schedule(const ::Schedule &)> &change)
{
    const QString path = tav::ctx().paths.sendSchedule;
    FileLock lock(path);
    lock.lock();
    return SP_SaveSchedule(path, change(SP_LoadSchedule(path)));
}

InputVerdict SP_AddScheduleEntry(Database &db, const ::Schedule &shown, const ScheduleAddInput &in,
                                 const QDateTime &now)
{
    if (in.date == 0)
        return {ng, QStringLiteral("年月日を指定してください"), true, QStringLiteral("imdYMD")};
    if (in.date < now.date().toString(QStringLiteral("yyyyMMdd")).toInt())
        return {ng, QStringLiteral("本日以降をを指定してください"), true, QStringLiteral("imdYMD")};
    if (SP_TrimAll(in.hour).isEmpty())
        return {ng, QStringLiteral("指定してください"), true, QStringLiteral("cmbHH")};
    const qint32 hour = SP_ToLong(in.hour);
    if (hour > 21 || hour < 8)
        return {ng, QStringLiteral("8～22時で指定してください\r22～7時の間に送信したい場合は\rWebで送信をご使用ください"), true,
                QStringLiteral("cmbHH")};
    if (SP_TrimAll(in.minute).isEmpty())
        return {ng, QStringLiteral("指定してください"), true, QStringLiteral("cmbMM")};
    const qint32 minute = SP_ToLong(in.minute);
    if (minute > 59 || minute < 0)
        return {ng, QStringLiteral("0～59分で指定してください"), true, QStringLiteral("cmbMM")};
    const QString d = QString::number(in.date);
    const QString date = d.left(4) + QLatin1Char('/') + d.mid(4, 2) + QLatin1Char('/') + d.mid(6, 2);
    const QString time = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    for (const QString &line : shown.lines) {
        const QStringList f = line.split(QLatin1Char(','));
        if (f.value(5) != in.mailNumber)
            continue;
        const QString state = f.value(0).trimmed();
        if (state == QLatin1String("3"))
            return {ng, QStringLiteral("そのメール番号のデータは現在メール送信実行中です"), true, {}};
        if (state == QLatin1String("1") || state == QLatin1String("2"))
            return {ng, QStringLiteral("そのメール番号のデータはすでに設定済みです"), true, {}};
        // a done entry of the number does not hide a waiting one after it
    }
    LookupResult memo = SP_LookupMailMemo(db, in.mailNumber);
    const QString subject = SP_TrimAll(memo.text);
    const bool saved = updateSchedule([&](const ::Schedule &s) {
        ::Schedule out = s;
        out.lines << QStringList{QStringLiteral("2"), QString::number(s.highestEntryNumber + 1), in.shopItem.left(4), date,
                                 time, in.mailNumber, QStringLiteral("5"), in.n, in.m, csvField(subject),
                                 QStringLiteral("送信実行指定待ち ") + now.toString(QStringLiteral("yyyy/MM/dd HH:mm"))}
                         .join(QLatin1Char(','));
        return out;
    });
    if (!saved)
        return {ng, scheduleUnsaved(), true, {}};
    return {ok, {}, false, {}};
}

QString SP_CancelScheduleEntry(const QString &entryNumber)
{
    const QString n = SP_TrimAll(entryNumber);
    if (n.isEmpty())
        return QStringLiteral("削除するものをクリックしてから行ってください");
    const bool saved = updateSchedule([&](const ::Schedule &s) {
        ::Schedule out = s;
        out.lines.clear();
        for (const QString &line : s.lines)
            if (SP_ToLong(line.section(QLatin1Char(','), 1, 1)) != SP_ToLong(n))
                out.lines << line;
        return out;
    });
    return saved ? QString() : scheduleUnsaved();
}

void SP_ForceEndAutoSend()
{
    SP_ClearAutoSendRunning();
    SP_WriteDispatchState(QStringLiteral("NRN"));
    updateSchedule([](const ::Schedule &s) {
        return SP_ChangeScheduleState(s, QStringLiteral("3"), QStringLiteral("2"));
    });
}

QString SP_ExportAutoSendList(const QStringList &lines, const QString &fileName)
{
    const QString path = QDir(exportFolder()).filePath(fileName);
    return textfile::writeLines(path, lines) ? path : QString();
}

} // namespace email
