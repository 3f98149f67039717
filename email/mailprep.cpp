#include "email/mailprep.h"
#include "email/mailbody.h"
#include "common/context.h"
#include "common/database.h"
#include "common/files.h"
#include "common/recordfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/tables.h"
#include "selection/memberlist.h"

#include <QDir>

namespace email {

QString mailPrepSettingsPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVL010.PRM"); }

MailPrepSettings SP_LoadMailPrepSettings()
{
    MailPrepSettings s;
    if (const auto rec = recfile::readRecord(mailPrepSettingsPath(), 2560, 1, true)) {
        s.mailNumber = SP_TrimAll(rec->text(0, 12));
        s.order = SP_TrimAll(rec->text(12, 1));
    }
    if (s.order.isEmpty())
        s.order = QStringLiteral("1");
    return s;
}

bool SP_SaveMailPrepSettings(const QString &mailNumberText, const QString &orderText)
{
    return recfile::updateRecord(mailPrepSettingsPath(), 2560, 1, [&](recfile::Record &r) {
        r.setText(0, 12, mailNumberText);
        r.setText(12, 1, orderText);
    });
}

tav::JobRequestRecord campaignSheetJob(const QString &mailNumberText, bool preview)
{
    tav::JobRequestRecord job = tav::fillRequestHeader(tav::SP_ClearJobRequest(tav::JobRequestRecord()),
                                                       QStringLiteral("TAVL010"),
                                                       preview ? QStringLiteral("SCR") : QStringLiteral("LPT"));
    job.setField(5, mailNumberText);
    job.setField(6, mailNumberText);
    return job;
}

MailCampaignView mailCampaignView(const MailMasterRecord &r)
{
    MailCampaignView v;
    v.plannedDate = SP_TrimAll(r.M6KihYot).toInt();
    v.rule = r.M6TyuOvf == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("2");
    v.subject = SP_TrimAll(r.M6KihMem);
    v.plannedCount = SP_FormatRight(long(r.M6TyuYts), QStringLiteral("#,###,##0")).trimmed();
    v.targetCount =
        SP_FormatRight(long(selection::readMemberList(SP_MailTargetFilePath(r.M6EmlBan)).size()), QStringLiteral("###,##0"))
            .trimmed();
    const QString d = SP_TrimAll(r.M6PrnYMD), t = SP_TrimAll(r.M6PrnHMS);
    if (!d.isEmpty())
        v.lastSend = d.left(4) + QLatin1Char('/') + d.mid(4, 2) + QLatin1Char('/') + d.mid(6, 2) + QLatin1Char(' ') +
                     t.left(2) + QLatin1Char(':') + t.mid(2, 2) + QLatin1Char(' ');
    v.lastCount = SP_FormatRight(long(r.M6PrnKaz), QStringLiteral("#,###,###")).trimmed();
    return v;
}

CampaignCheck SP_ValidateMailCampaign(const CampaignCheckInput &in)
{
    const QString ng = QStringLiteral("NG");
    if (in.plannedDate == 0)
        return {ng, QStringLiteral("省略できません。"), QStringLiteral("imdKihYot")};
    const QString subject = SP_TrimAll(in.subject);
    if (subject.isEmpty())
        return {ng, QStringLiteral("見出しを入力してください"), QStringLiteral("txtKihMem")};
    if (SP_TrimAll(QString(in.bodyText).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '))).isEmpty())
        return {ng, QStringLiteral("本文を入力してください"), QStringLiteral("cmdBig")};
    for (QChar c : in.plannedCountText)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char(','))
            return {ng, QStringLiteral("数字以外は指定できません(マイナスも指定できません)"), QStringLiteral("txtTyuYts")};
    if (in.rule == QLatin1String("2") && SP_ToLong(QString(in.plannedCountText).remove(QLatin1Char(','))) <= 0)
        return {ng, QStringLiteral("送信予定数を設定してください"), QStringLiteral("txtTyuYts")};
    if (in.mode == QStringLiteral("追加") && !in.conditionsSeen)
        return {ng, QStringLiteral("抽出条件を１度は確認してください"), QString()};
    if (subject.startsWith(QStringLiteral("分析パック：")))
        return {ng, QStringLiteral("分析パック：という文字は使用できません"), QStringLiteral("txtKihMem")};
    return {QStringLiteral("OK"), {}, {}};
}

QStringList bodyCopyNumbers(const QString &currentNumber)
{
    QStringList numbers;
    const QStringList names = QDir(mailBodyFolder()).entryList({QStringLiteral("HN*.TXT")}, QDir::Files, QDir::Name);
    for (const QString &name : names.mid(0, 900)) {
        const QString n = name.mid(2, 5);
        if (n != currentNumber)
            numbers << n;
    }
    return numbers;
}

QString bodyCopyText(const QString &number)
{
    return joinMailBody(SP_ReadMailBody(mailBodyFolder() + QStringLiteral("HN") + number + QStringLiteral(".TXT")).lines);
}

QStringList signatureShopCodes(Database &db)
{
    Statement st = db.prepare(QStringLiteral("SELECT M3ShpCod FROM ") + quoteId(tables::shopTable().name) +
                              QStringLiteral(" ORDER BY M3ShpCod"));
    QStringList codes;
    while (st.next())
        codes << st.text(0);
    return codes;
}

std::optional<QString> shopSignature(Database &db, const QString &shopCode)
{
    Statement st = db.prepare(QStringLiteral("SELECT M3EmaSym FROM ") + quoteId(tables::shopTable().name) +
                              QStringLiteral(" WHERE M3ShpCod = ?"));
    st.bind(1, shopCode);
    if (!st.next())
        return std::nullopt;
    return st.text(0);
}

} // namespace email
