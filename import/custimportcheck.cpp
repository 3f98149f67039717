#include "import/custimportcheck.h"

#include "common/codec.h"
#include "common/csv.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "data/mailaddress.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace custimport {

namespace F {
enum : int {
    f000 = 1, f010, f020, f030, f040, f041, f050, f051, f060, f070, f080, f090, f091,
    f100, f101, f102, f110, f120, f130, f140, f150, f160, f170
};
}

const std::array<ImportField, FieldSlots> &importFields()
{
    static const std::array<ImportField, FieldSlots> fields = {{
        {"000", QStringLiteral("000:会員番号")},
        {"010", QStringLiteral("010:初回来店年月日")},
        {"020", QStringLiteral("020:登録店番")},
        {"030", QStringLiteral("030:登録機番")},
        {"040", QStringLiteral("040:お名前１（カナ）")},
        {"041", QStringLiteral("041:お名前２（カナ）")},
        {"050", QStringLiteral("050:お名前１（漢字）")},
        {"051", QStringLiteral("051:お名前２（漢字）")},
        {"060", QStringLiteral("060:性別 男女")},
        {"070", QStringLiteral("070:生年月日")},
        {"080", QStringLiteral("080:年齢層（初回来店時点）")},
        {"090", QStringLiteral("090:郵便番号１")},
        {"091", QStringLiteral("091:郵便番号２")},
        {"100", QStringLiteral("100:住所１")},
        {"101", QStringLiteral("101:住所２")},
        {"102", QStringLiteral("102:住所３")},
        {"110", QStringLiteral("110:電話番号１")},
        {"120", QStringLiteral("120:電話番号２")},
        {"130", QStringLiteral("130:メモ")},
        {"140", QStringLiteral("140:メールお知らせ する/しない")},
        {"150", QStringLiteral("150:メールアドレス")},
        {"160", QStringLiteral("160:メール種類")},
        {"170", QStringLiteral("170:ＤＭ発送 する/しない")},
    }};
    return fields;
}

int fieldIndex(const QString &code)
{
    const auto &f = importFields();
    for (int i = 0; i < FieldSlots; ++i)
        if (code == QLatin1String(f[i].code))
            return i + 1;
    return 0;
}

QString fieldHelp(const QString &code)
{
    static const QList<QPair<QString, QStringList>> help = {
        {"000", {"会員番号は、", "指定無し：自動発番します。次画面で頭の桁を指定可能してください。",
                 "指定有り：７桁に満たない場合は、次画面で頭の桁を指定可能です"}},
        {"010", {"初回来店年月日は、", "指定無し：次画面で指定日付の設定も可能です"}},
        {"020", {"登録店番は、", "指定無し：次画面で指定値の設定も可能です"}},
        {"030", {"登録機番は、", "指定無し：次画面で指定値の設定も可能です"}},
        {"040", {"お名前１（カナ）は、", "省略可能です"}},
        {"041", {"お名前２（カナ）は、", "省略可能です", "姓と名に分かれている場合に指定してください"}},
        {"050", {"お名前（漢字）１は、", "必ず指定してください。"}},
        {"051", {"お名前（漢字）２は、", "省略可能です", "姓と名に分かれている場合に指定してください"}},
        {"060", {"性別 男女は、", "省略可能です", "指定有りの場合は、次画面で男女の区別方法を指定してください"}},
        {"070", {"生年月日は、", "省略可能です"}},
        {"080", {"年齢層（初回来店時点）は、", "省略可能です"}},
        {"090", {"郵便番号１は、", "省略可能です"}},
        {"091", {"郵便番号２は、", "省略可能です", "３桁と４桁に分かれている場合に指定してください"}},
        {"100", {"住所１は、", "必ず指定してください。"}},
        {"101", {"住所２は、", "省略可能です"}},
        {"102", {"住所３は、", "省略可能です"}},
        {"110", {"電話番号１は、", "省略可能です"}},
        {"120", {"電話番号２は、", "省略可能です"}},
        {"130", {"メモは、", "省略可能です"}},
        {"140", {"メールお知らせ する/しない　は、", "省略可能です。",
                 "省略した場合はメールアドレスが設定されているデータは全て1:するで設定されます。",
                 "指定有りの場合は、次画面で区別方法を指定してください"}},
        {"150", {"メールアドレスは、", "省略可能です。"}},
        {"160", {"メール種類は、", "省略可能です。省略した場合は自動判定して設定されます。",
                 "指定有りの場合は、次画面で区別方法を指定してください"}},
        {"170", {"ＤＭ発送 する/しない　は、", "省略可能です。",
                 "省略した場合は住所１が設定されているデータは全て1:するで設定されます。",
                 "指定有りの場合は、次画面で区別方法を指定してください"}},
    };
    for (const auto &[c, lines] : help)
        if (c == code)
            return lines.join(QStringLiteral("\r\n"));
    return {};
}

// ---------------------------------------------------------------- mapping

ImportFieldList SP_SetUpImportFieldList()
{
    ImportFieldList l;
    for (const ImportField &f : importFields()) {
        l.captions << f.caption;
        l.entries << QString();
    }
    return l;
}

QStringList fieldListItems(const ImportFieldList &list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << (list.entries[i].isEmpty() ? list.captions[i]
                                            : list.captions[i] + QStringLiteral(" <--") + list.entries[i]);
    return items;
}

std::optional<QStringList> sourceListItems(const CsvGrid &grid, int n)
{
    if (n > grid.lineCount)
        return std::nullopt;
    QStringList items;
    for (int c = 1; c <= grid.columnCount; ++c)
        items << QStringLiteral("%1:").arg(c, 3, 10, QLatin1Char('0')) + grid.cell(n, c);
    return items;
}

ImportFieldList SP_AssignImportColumn(ImportFieldList list, const QString &entry, const QString &fieldCode)
{
    const QString column = entry.left(3);
    for (int i = 0; i < list.count(); ++i)
        if (!list.entries[i].isEmpty() && list.entries[i].startsWith(column)) {
            list.entries[i].clear();
            break;
        }
    for (int i = 0; i < list.count(); ++i)
        if (list.captions[i].startsWith(fieldCode)) {
            list.entries[i] = entry;
            break;
        }
    return list;
}

ImportFieldList SP_ClearImportColumn(ImportFieldList list, const QString &fieldCode)
{
    if (fieldCode.isEmpty())
        return list;
    for (int i = 0; i < list.count(); ++i)
        if (list.captions[i].startsWith(fieldCode)) {
            list.entries[i].clear();
            break;
        }
    return list;
}

qint16 SP_GetAssignedColumn(const ImportFieldList &list, const QString &fieldCode)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.captions[i].startsWith(fieldCode))
            return list.entries[i].isEmpty() ? 0 : qint16(list.entries[i].left(3).toInt());
    return 0;
}

ImportFieldList restoreMapping(ImportFieldList list, const ImportDefinitionRecord &rec, const QStringList &line1)
{
    const int n = qMin<int>(rec.FieldCount, SavedFieldSlots);
    bool holds = true;
    for (int i = 1; i <= n; ++i) {
        if (rec.FieldCaption.value(i) != list.captions.value(i - 1))
            holds = false;
        const QString e = rec.FieldSourceEntry.value(i);
        if (!e.isEmpty() && !line1.contains(e))
            holds = false;
    }
    if (!holds)
        return list;
    for (int i = 1; i <= n && i <= list.count(); ++i)
        list.entries[i - 1] = rec.FieldSourceEntry.value(i);
    return list;
}

ImportDefinitionRecord storeMapping(ImportDefinitionRecord rec, const ImportFieldList &list)
{
    const auto &f = importFields();
    for (int i = 0; i < FieldSlots; ++i)
        rec.FieldColumn[i + 1] = SP_GetAssignedColumn(list, QLatin1String(f[i].code));
    rec.FieldCount = qint16(list.count());
    for (int i = 1; i <= list.count() && i <= SavedFieldSlots; ++i) {
        rec.FieldCaption[i] = list.captions[i - 1];
        rec.FieldSourceEntry[i] = list.entries[i - 1];
    }
    return rec;
}

QString noMoreLinesMessage() { return QStringLiteral("これ以上はここでは表示できません"); }
QString firstLineMessage() { return QStringLiteral("最初のデータです"); }
QString noSourceItemMessage() { return QStringLiteral("外部データ部分を指定してください"); }
QString noFieldItemMessage() { return QStringLiteral("お客様情報部分を指定してください"); }

// ---------------------------------------------------------------- text helpers

namespace {

// Half-width katakana U+FF61..U+FF9F and their full-width forms.
// Half-width spaces only (a full-width space is data).
QString trimHalf(const QString &t)
{
    int b = 0, e = int(t.size());
    while (b < e && t[b] == QLatin1Char(' '))
        ++b;
    while (e > b && t[e - 1] == QLatin1Char(' '))
        --e;
    return t.mid(b, e - b);
}

bool hasDoubleByte(const QString &t) { return SP_ByteLength(t) != t.size(); }

} // namespace

QString dateText(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{1,4})\s*[/\-.年]\s*(\d{1,2})\s*[/\-.月]\s*(\d{1,2})\s*日?(\s+\d{1,2}:\d{2}(:\d{2})?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    int y = m.captured(1).toInt();
    if (m.captured(1).size() <= 2)
        y += y < 30 ? 2000 : 1900; // two-digit years as the shop's PCs read them
    const QDate d(y, m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return {};
    return d.toString(QStringLiteral("yyyyMMdd"));
}

bool isNumberText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    return re.match(text).hasMatch();
}

QString composeMemberNumber(const QString &number, const QString &head, qint16 maxDigits)
{
    // Rounded to a whole number, a half to the even neighbour, as digits.
    QString t = number;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        t.remove(0, 1);
    const int dot = int(t.indexOf(QLatin1Char('.')));
    QString whole = dot < 0 ? t : t.left(dot);
    const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    bool up = false;
    if (!frac.isEmpty()) {
        const int first = frac[0].digitValue();
        const bool restNonZero = frac.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
        up = first > 5 || (first == 5 && (restNonZero || whole.back().digitValue() % 2 == 1));
    }
    if (up) {
        int i = int(whole.size()) - 1;
        while (i >= 0 && whole[i] == QLatin1Char('9'))
            whole[i--] = QLatin1Char('0');
        if (i < 0)
            whole.prepend(QLatin1Char('1'));
        else
            whole[i] = QChar(whole[i].unicode() + 1);
    }
    QString d = whole.rightJustified(16, QLatin1Char('0'));
    d = d.right(16);
    const QString h = QString::number(SP_ToLong(head)).rightJustified(2, QLatin1Char('0'));
    if (maxDigits >= 7)
        return d.right(7);
    if (maxDigits == 6)
        return h.mid(1, 1) + d.right(6);
    return h.left(2) + d.right(5);
}

// ---------------------------------------------------------------- survey

namespace {
constexpr int kCodedFields[4] = {F::f060, F::f140, F::f160, F::f170};

void addDistinct(QStringList &list, const QString &t)
{
    if (t.isEmpty() || list.contains(t) || list.size() >= 99)
        return;
    list << t;
}

QStringList lineFields(const QString &line)
{
    QStringList fields(MaxLineFields + 1);
    int count = 0;
    SP_SplitCsvLine(line, fields, count);
    return fields;
}
} // namespace

Survey SP_SurveyImportData(const QString &path, const ImportDefinitionRecord &rec, const LineProgress &tick)
{
    Survey s;
    const auto lines = textfile::readLines(path, MaxLines);
    if (!lines)
        return s;
    s.readable = true;
    const bool header = rec.FirstRowIsHeader == QLatin1String("1");
    for (int n = 1; n <= lines->size(); ++n) {
        if (n == 1 && header)
            continue;
        const QStringList fields = lineFields(lines->at(n - 1));
        ++s.lineCount;
        if (tick)
            tick(s.lineCount);
        if (const int k = rec.FieldColumn[F::f000]; k > 0) {
            const QString t = trimHalf(fields.value(k));
            if (t.size() > s.memberNumberMaxDigits)
                s.memberNumberMaxDigits = qint16(t.size());
        }
        for (int i = 0; i < 4; ++i)
            if (const int k = rec.FieldColumn[kCodedFields[i]]; k > 0)
                addDistinct(s.values[i], trimHalf(fields.value(k)));
    }
    return s;
}

QString memberNumberStatus(qint16 column, qint16 maxDigits)
{
    if (column == 0)
        return QStringLiteral("省略されています。自動発番する会員番号の頭2桁を指定");
    if (maxDigits > 7)
        return QStringLiteral("指定されていますが、７桁を超えています。後ろの７桁のみを対象");
    if (maxDigits == 7)
        return QStringLiteral("指定されています。データ上の最大桁数は７桁なので入力不要です。");
    if (maxDigits == 6)
        return QStringLiteral("指定されています。データ上の最大桁数は6桁なので頭1桁を指定");
    return QStringLiteral("指定されています。データ上の最大桁数は5桁以下なので頭2桁を指定");
}

// ---------------------------------------------------------------- checks

void ImportErrorList::add(const QString &message)
{
    if (entries.size() < ErrorListSize)
        entries << message;
    else
        entries[ErrorListSize - 1] = QStringLiteral("エラーが多すぎます。以降省略");
}

QString importErrorText(int lineNo, const QString &message, const QString &data)
{
    return SP_FormatRight(lineNo, QStringLiteral("####0")) + QStringLiteral("行目") + message +
           QStringLiteral("　データ内容(") + data + QStringLiteral(")");
}

namespace {

struct LineChecker {
    const CheckContext &ctx;
    const QStringList &fields;
    int lineNo;
    ImportErrorList &errors;

    QString raw(int f) const { return fields.value(ctx.column(f)); }
    QString trimmed(int f) const { return trimHalf(raw(f)); }
    void fail(const char *msg, const QString &data) const
    {
        errors.add(importErrorText(lineNo, QString::fromUtf8(msg), data));
    }

    QString memberNumber() const
    {
        if (!ctx.assigned(F::f000))
            return {};
        const QString t = trimmed(F::f000);
        if (t.isEmpty()) {
            fail("会員番号に空白のものがある", t);
            return {};
        }
        if (!isNumberText(t)) {
            fail("会員番号に数字以外のものがある", t);
            return {};
        }
        return composeMemberNumber(t, ctx.rec.MemberNumberHead, ctx.memberNumberMaxDigits);
    }

    QString date(int f, const QString &dflt, const char *msg) const
    {
        if (!ctx.assigned(f))
            return dflt;
        const QString t = trimmed(f);
        if (t.isEmpty())
            return {};
        if (const QString d = dateText(t); !d.isEmpty())
            return d;
        if (t.size() == 8 && isNumberText(t))
            return t;
        fail(msg, t);
        return {};
    }

    QString shortCode(int f, const QString &dflt, int max, const char *wideMsg, const char *longMsg) const
    {
        if (!ctx.assigned(f))
            return dflt;
        const QString t = trimmed(f);
        if (t.isEmpty())
            return {};
        if (hasDoubleByte(t)) {
            fail(wideMsg, t);
            return {};
        }
        if (t.size() > max) {
            fail(longMsg, t);
            return t.right(max);
        }
        return t;
    }

    QString wide(int f, int max, const char *longMsg) const
    {
        if (!ctx.assigned(f))
            return {};
        const QString t = toFullWidth(trimmed(f));
        if (t.size() > max) {
            fail(longMsg, t);
            return t.left(max);
        }
        return t;
    }

    QString narrow(int f, int max, const char *wideMsg, const char *longMsg) const
    {
        if (!ctx.assigned(f))
            return {};
        const QString t = toHalfWidth(trimmed(f));
        if (hasDoubleByte(t)) {
            fail(wideMsg, t);
            return {};
        }
        if (t.size() > max) {
            fail(longMsg, t);
            return t.left(max);
        }
        return t;
    }

    QString coded(int f, const QStringList &pair, const char *msg) const
    {
        const QString t = trimmed(f);
        const QString a = pair.value(1), b = pair.value(2);
        if (t == a)
            return QStringLiteral("1");
        if (t == b)
            return QStringLiteral("2");
        if (a.contains(QStringLiteral("→以外")))
            return QStringLiteral("1");
        if (b.contains(QStringLiteral("←以外")))
            return QStringLiteral("2");
        fail(msg, t);
        return {};
    }
};

} // namespace

LineValues checkLine(const CheckContext &ctx, const QStringList &fields, int lineNo, ImportErrorList &errors)
{
    const LineChecker c{ctx, fields, lineNo, errors};
    const auto &r = ctx.rec;
    LineValues v;
    v[F::f000] = c.memberNumber();
    v[F::f010] = c.date(F::f010, r.FirstVisitDate, "初回来店日に日付以外のものがある");
    v[F::f020] = c.shortCode(F::f020, r.ShopNumber, 4, "登録店番に全角文字がある", "登録店番に桁数が５以上ものがある");
    v[F::f030] = c.shortCode(F::f030, r.TerminalNumber, 3, "登録機番に全角文字がある", "登録機番に桁数が４以上ものがある");
    v[F::f040] = c.wide(F::f040, 16, "お案前１（カナ）に桁数が１７以上ものがある");
    v[F::f041] = c.wide(F::f041, 16, "お案前２（カナ）に桁数が１７以上ものがある");
    v[F::f050] = c.wide(F::f050, 16, "お案前１（漢字）に桁数が１７以上ものがある");
    v[F::f051] = c.wide(F::f051, 16, "お案前２（漢字）に桁数が１７以上ものがある");
    if (ctx.assigned(F::f060) && !c.trimmed(F::f060).isEmpty())
        v[F::f060] = c.coded(F::f060, r.SexValue, "男女区分に指定以外のものがある");
    v[F::f070] = c.date(F::f070, QString(), "生年月日に日付以外のものがある");
    if (ctx.assigned(F::f080)) {
        const QString t = c.trimmed(F::f080);
        if (t.isEmpty())
            v[F::f080] = QString();
        else if (hasDoubleByte(t))
            c.fail("年齢層に全角文字がある", t);
        else if (!isNumberText(t))
            c.fail("年齢層に数字以外のものがある", t);
        else
            v[F::f080] = t;
    }
    for (const auto &[f, msg] : {std::pair{int(F::f090), "郵便番号１に全角文字がある"},
                                 std::pair{int(F::f091), "郵便番号２に全角文字がある"}}) {
        if (!ctx.assigned(f))
            continue;
        const QString t = c.trimmed(f);
        if (hasDoubleByte(t))
            c.fail(msg, t);
        else
            v[f] = t;
    }
    v[F::f100] = c.wide(F::f100, 20, "住所１に桁数が２１以上ものがある");
    v[F::f101] = c.wide(F::f101, 20, "住所２に桁数が２１以上ものがある");
    v[F::f102] = c.wide(F::f102, 20, "住所３に桁数が２１以上ものがある");
    v[F::f110] = c.narrow(F::f110, 14, "電話番号１に全角文字がある", "電話番号１に桁数が１５以上ものがある");
    v[F::f120] = c.narrow(F::f120, 14, "電話番号２に全角文字がある", "電話番号２に桁数が１５以上ものがある");
    v[F::f130] = c.wide(F::f130, 60, "メモに桁数が６１以上ものがある");
    const bool hasAddress = ctx.assigned(F::f150) && !c.trimmed(F::f150).isEmpty();
    if (ctx.assigned(F::f140))
        v[F::f140] = c.coded(F::f140, r.MailNoticeValue, "メールお知らせに指定以外のものがある");
    else
        v[F::f140] = hasAddress ? QStringLiteral("1") : QStringLiteral("2");
    v[F::f150] = c.narrow(F::f150, 64, "メールアドレスに全角文字がある", "メールアドレスに桁数が６５以上ものがある");
    if (ctx.assigned(F::f160))
        v[F::f160] = c.coded(F::f160, r.MailKindValue, "メール種類に指定以外のものがある");
    else
        v[F::f160] = hasAddress ? SP_ClassifyMailAddress(c.raw(F::f150)) : QStringLiteral("1");
    if (ctx.assigned(F::f170))
        v[F::f170] = c.coded(F::f170, r.DmSendValue, "ＤＭ発送に指定以外のものがある");
    else
        v[F::f170] = ctx.assigned(F::f100) && !c.trimmed(F::f100).isEmpty() ? QStringLiteral("1") : QStringLiteral("2");
    return v;
}

CheckRun SP_CheckImportLines(const QString &path, const CheckContext &ctx, const LineProgress &progress)
{
    CheckRun run;
    const auto lines = textfile::readLines(path, MaxLines);
    if (!lines)
        return run;
    run.readable = true;
    const bool header = ctx.rec.FirstRowIsHeader == QLatin1String("1");
    for (int n = 1; n <= lines->size(); ++n) {
        if (n == 1 && header)
            continue;
        if (progress)
            progress(n - 1);
        checkLine(ctx, lineFields(lines->at(n - 1)), n, run.errors);
    }
    return run;
}

QString ignoreErrorsQuestion() { return QStringLiteral("エラーを無視して処理してもよろしいですか？"); }

} // namespace custimport
