/*
 * Turns a typed number, or a line picked from the list, into a result for the screen to act on.
 * planForNumber() checks the text and asks the reception file; displayLines() builds the list that
 * lineOfNumber() searches and takeLine() cuts apart, so they depend on that line format. No entry
 * is marked as used here, even when its address is taken.
 */
#include "data/receptionpick.h"
#include "common/dates.h"
#include "data/reception.h"

#include <QRegularExpression>

namespace receptionpick {

NumberPlan planForNumber(const QString &typed, const CollectionSettings &s, const QDate &today)
{
    // The action starts as ShowList, so the branches below that set only an explanation open the
    // list.
    NumberPlan plan;
    // Full-width digits typed through the input method count as digits.
    const QString t = typed.normalized(QString::NormalizationForm_KC).trimmed();
    if (t.isEmpty()) {
        plan.explanation = QStringLiteral("一覧をダブルクリックすると受付番号を入力できます。(有効期限内で未設定のものを表示しています。）");
        plan.fillList = true;
        return plan;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(t).hasMatch()) {
        plan.action = NumberPlan::Refuse;
        plan.message = QStringLiteral("数字以外入力できません\r");
        return plan;
    }
    // Long runs of digits stay text: a number past 9999 simply has no entry.
    QString n = t;
    // Surplus zeros go and short input is padded, so "12" and "000012" both become "0012", the
    // form the list lines start with.
    while (n.size() > 4 && n.startsWith(QLatin1Char('0')))
        n.remove(0, 1);
    plan.number = n.rightJustified(4, QLatin1Char('0'));
    const reception::LookupResult r =
        reception::SP_LookupReceptionNumber(s.collectionId, plan.number, s.validityDays, today);
    if (r.result == QLatin1String("OK")) {
        plan.action = NumberPlan::Take;
        plan.address = r.address;
        return plan;
    }
    if (r.code == QLatin1String("FE")) {
        // The file could not be read: that is no answer about the customer's mail.
        plan.action = NumberPlan::Refuse;
        plan.message = r.message;
        return plan;
    }
    if (r.code == QLatin1String("RT"))
        plan.explanation = QStringLiteral("RT:メールを受信しましたが、エラーで受け付け番号を送信できませんでした");
    else if (r.code == QLatin1String("OT"))
        plan.explanation = QStringLiteral("OT:すでにこの受付番号は、") + SP_FormatTimestamp(r.time) +
                           QStringLiteral(" に会員番号 ") + r.member + QStringLiteral(" の会員に使用しています。");
    else if (r.code == QLatin1String("TE"))
        plan.explanation = QStringLiteral("TE:この受付番号は有効期限が切れています。 受付完了日時は ") +
                           SP_FormatTimestamp(r.time) + QStringLiteral(" でした。");
    else
        plan.explanation = QStringLiteral("RE:まだ受付をおこなっていません。（メールが届いていません）");
    return plan;
}

QStringList displayLines(int display, const CollectionSettings &s, const QDate &today, QString *error)
{
    const QString to = today.toString(QStringLiteral("yyyyMMdd"));
    // With 7 days of validity, display 3 reaches 14 days back and the others 7.
    const int days = display == 3 ? 2 * s.validityDays : s.validityDays;
    const QString from = today.addDays(-qint64(days)).toString(QStringLiteral("yyyyMMdd"));
    const QString flags = display == 1 ? QStringLiteral("110") : QStringLiteral("111");
    return reception::SP_ListReceptionNumbers(s.collectionId, flags, from, to, QStringLiteral("ASC"), error);
}

int lineOfNumber(const QStringList &lines, const QString &number)
{
    if (number.isEmpty())
        return -1;
    // Compares the whole first field as text, so "12" does not find "0012".
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).section(QLatin1Char(','), 0, 0) == number)
            return i;
    return -1;
}

TakenLine takeLine(const QString &line)
{
    TakenLine t;
    t.number = line.mid(0, 4);
    t.status = line.mid(5, 2);
    // The address is everything after the seventh comma (it may hold commas itself).
    int pos = -1;
    // The loop condition does the work: pos moves to the next comma up to seven times. With fewer
    // commas it ends at -1 and the address stays empty.
    for (int i = 0; i < 7 && (pos = line.indexOf(QLatin1Char(','), pos + 1)) >= 0; ++i) {
    }
    t.address = pos >= 0 ? line.mid(pos + 1) : QString();
    // Number, status and address are filled even when the line is refused; the caller goes by
    // result.
    if (t.status != QLatin1String("SS")) {
        t.result = QStringLiteral("NG");
        t.message = QStringLiteral("そのデータは指定できません。");
    } else {
        t.result = QStringLiteral("OK");
    }
    return t;
}

} // namespace receptionpick
