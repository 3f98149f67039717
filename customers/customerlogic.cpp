#include "customers/customerlogic.h"

#include "common/codec.h"
#include "common/context.h"
#include "common/database.h"
#include "common/era.h"
#include "common/inputcheck.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/tables.h"

#include <QDate>
#include <QFile>

namespace customers {

bool usesShopPrefixedNumbers(int terminalKind, int memberNumberMode)
{
    return terminalKind == 2 && memberNumberMode == 1;
}

QString normaliseMemberNumber(const QString &typed, bool shopPrefixed, const QString &shopTail)
{
    const qint32 n = SP_ToLong(typed);
    if (shopPrefixed && n < 99999 && SP_TrimAll(typed).size() < 6)
        return shopTail + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
    if (n < 0)
        return QStringLiteral("-%1").arg(-qint64(n), 6, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
}

QString normaliseShopTail(const QString &typed)
{
    return QStringLiteral("%1").arg(SP_ToInt(typed), 2, 10, QLatin1Char('0'));
}

// ----------------------------------------------------------- parameter file

QString parameterFilePath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVA010.PRM"); }

EditorParameters loadEditorParameters(const QString &path)
{
    QByteArray bytes;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        bytes = f.read(ParameterRecordLength);
    EditorParameters p;
    p.memberNumber = SP_TrimAll(codec::fromSjis(bytes.mid(0, 7)));
    p.orderChoice = SP_TrimAll(codec::fromSjis(bytes.mid(7, 1)));
    const QString tail = SP_TrimAll(codec::fromSjis(bytes.mid(8, 2)));
    p.shopTail = SP_ToInt(tail) != 0 ? tail : QStringLiteral("01");
    if (p.orderChoice.isEmpty())
        p.orderChoice = QStringLiteral("1");
    return p;
}

bool saveEditorParameters(const EditorParameters &p, const QString &path)
{
    // The rest of the record is not ours: keep what is there.
    QByteArray bytes;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    f.close();
    if (bytes.size() < ParameterRecordLength)
        bytes.append(QByteArray(ParameterRecordLength - bytes.size(), ' '));
    const QByteArray fields = codec::fitBytes(p.memberNumber, 7) + codec::fitBytes(p.orderChoice, 1) +
                              codec::fitBytes(p.shopTail, 2);
    bytes.replace(0, fields.size(), fields);
    return textfile::writeFileAtomic(path, bytes);
}

// --------------------------------------------------------------- birth date

static QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

BirthBoxes birthDateToBoxes(const QString &stored)
{
    BirthBoxes b;
    // The era converter decides the era on its real first day (令和 included). A
    // month or day not known ("00") counts as the first, so the year still shows.
    const int y = SP_ToInt(stored.left(4));
    if (y != 0) {
        const int m = SP_ToInt(stored.mid(4, 2)), d = SP_ToInt(stored.mid(6, 2));
        QString probe = stored.left(4) + two(m >= 1 && m <= 12 ? m : 1) + two(d >= 1 && d <= 31 ? d : 1);
        if (!QDate::fromString(probe, QStringLiteral("yyyyMMdd")).isValid())
            probe = stored.left(4) + probe.mid(4, 2) + QStringLiteral("01");
        const HidukeResult h = SP_HIDUKE(QStringLiteral("S2W"), probe, QStringLiteral("0"), QStringLiteral("YMD"));
        if (h.year != 0 && h.era != QLatin1String("G")) {
            b.era = h.era;
            b.year = QString::number(h.year); // "##"
        }
    }
    b.month = stored.mid(4, 2);
    b.day = stored.mid(6, 2);
    return b;
}


QString boxesToBirthDate(const BirthBoxes &b)
{
    const QString era = b.era.toUpper();
    const int year = SP_ToInt(b.year), month = SP_ToInt(b.month), day = SP_ToInt(b.day);
    QString yearPart = QStringLiteral("0000");
    if (year != 0) {
        const HidukeResult h =
            SP_HIDUKE(QStringLiteral("W2S"), era + two(year) + two(month) + two(day), QStringLiteral("0"), QStringLiteral("YMD"));
        yearPart = QStringLiteral("%1").arg(int(h.year), 4, 10, QLatin1Char('0'));
    }
    return yearPart + two(month) + two(day);
}

// ----------------------------------------------------------- text forms


QString amountText(qint64 value) { return textutil::formatNumber((long long)value, QStringLiteral("###,##0")); }
QString pointText(qint64 value) { return textutil::formatNumber((long long)value, QStringLiteral("###,###")); }

// ------------------------------------------------------------ input checks

static bool isNumericText(const QString &text)
{
    QString t = SP_TrimAll(text);
    if (t.startsWith(u'-') || t.startsWith(u'+'))
        t = t.mid(1);
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

std::optional<FieldProblem> findCustomerInputProblem(const CustomerInput &in)
{
    const QString cr = QStringLiteral("\r");
    auto selection = [](const QString &control, const QString &text, const QString &allowed,
                        const QString &mode) -> std::optional<FieldProblem> {
        const QString m = selectionMessage(text, allowed, mode);
        if (m.isEmpty())
            return std::nullopt;
        return FieldProblem{control, m};
    };
    if (auto p = selection(QStringLiteral("txtKhSeib"), in.sex, QStringLiteral(" 12"), QStringLiteral("NULLOK")))
        return p;
    const QString notDigits = QStringLiteral("数字以外入力できません") + cr;
    const QString yy = SP_TrimAll(in.year), mm = SP_TrimAll(in.month), dd = SP_TrimAll(in.day);
    if (!yy.isEmpty() && !isNumericText(yy))
        return FieldProblem{QStringLiteral("txtKhBart_yy"), notDigits};
    if (!mm.isEmpty() && !isNumericText(mm))
        return FieldProblem{QStringLiteral("txtKhBart_mm"), notDigits};
    if (!dd.isEmpty() && !isNumericText(dd))
        return FieldProblem{QStringLiteral("txtKhBart_dd"), notDigits};
    const int year = SP_ToInt(yy), month = SP_ToInt(mm), day = SP_ToInt(dd);
    if (month < 0 || month > 12)
        return FieldProblem{QStringLiteral("txtKhBart_mm"), QStringLiteral("あり得ない月です") + cr};
    if (day < 0 || day > 31)
        return FieldProblem{QStringLiteral("txtKhBart_dd"), QStringLiteral("あり得ない日です") + cr};
    if (auto p = selection(QStringLiteral("txtKhBart_gg"), in.era, QStringLiteral("RHSTM"), QStringLiteral("NULLOK")))
        return p;
    const QString era = SP_TrimAll(in.era);
    if (!era.isEmpty() && yy.isEmpty())
        return FieldProblem{QStringLiteral("txtKhBart_yy"),
                            QStringLiteral("元号が入力されていますので、年も入力してください") + cr};
    if (!yy.isEmpty() && era.isEmpty())
        return FieldProblem{QStringLiteral("txtKhBart_gg"),
                            QStringLiteral("年が入力されていますので、元号も入力してください") + cr};
    if (year != 0 && month != 0 && day != 0) {
        const HidukeResult h = SP_HIDUKE(QStringLiteral("W2S"), era.toUpper() + two(year) + two(month) + two(day),
                                         QStringLiteral("0"), QStringLiteral("YMD"));
        if (!QDate(h.year, month, day).isValid() || h.year <= 0)
            return FieldProblem{QStringLiteral("txtKhBart_mm"), QStringLiteral("日付が不正です") + cr};
    }
    if (auto p = selection(QStringLiteral("txtEmaOsr"), in.mailNotice, QStringLiteral("123"), QStringLiteral("NULLNG")))
        return p;
    if (auto p = selection(QStringLiteral("txtDmmOsr"), in.dmNotice, QStringLiteral("12"), QStringLiteral("NULLNG")))
        return p;
    if (in.dmNotice == QLatin1String("1") && SP_TrimAll(in.kanjiName).isEmpty())
        return FieldProblem{QStringLiteral("txtKhNamZ"), QStringLiteral("ＤＭ送付をする場合\r名前は省略できません")};
    if (in.dmNotice == QLatin1String("1") && SP_TrimAll(in.address1).isEmpty())
        return FieldProblem{QStringLiteral("txtKhADD1"), QStringLiteral("ＤＭ送付をする場合\r住所１は省略できません")};
    if (in.mailNotice == QLatin1String("1") && SP_TrimAll(in.mailAddress).isEmpty())
        return FieldProblem{QStringLiteral("txtEmaAdr"),
                            QStringLiteral("メールお知らせをする場合\rメールアドレスは省略できません")};
    if (auto p = selection(QStringLiteral("txtEmaSbt"), in.mailKind, QStringLiteral("12"), QStringLiteral("NULLOK")))
        return p;
    if (in.ageBandActive) {
        const QString m = digitsMessage(in.ageBand);
        if (!m.isEmpty())
            return FieldProblem{QStringLiteral("txtKhNenS"), m};
    }
    return std::nullopt;
}

QString mailSyntaxQuestion() { return QStringLiteral("メールアドレスが間違っているかもしれません。修正しますか？"); }

QString domainCaseQuestion()
{
    return QStringLiteral("メールアドレスの @ から後に大文字があります。\r@ から後は小文字が多いので確認します。\r小文字に変換しますか？\r");
}

QString mailKindSuggestion(const QString &kind)
{
    return kind == QLatin1String("2") ? QStringLiteral("2:携帯 と思われます。") : QStringLiteral("1:PC   と思われます。");
}

QString blankKindQuestion(const QString &kind)
{
    return QStringLiteral("メール種別が入力されていませんが \r") + mailKindSuggestion(kind) + QStringLiteral("\r自動設定しますか？");
}

QString differentKindQuestion(const QString &entered, const QString &kind)
{
    return QStringLiteral("メール種別が ") + entered + QStringLiteral(" と入力していますが\r") + mailKindSuggestion(kind) +
           QStringLiteral("\r自動修正しますか？");
}

// ----------------------------------------------------------------- writes

bool customerExists(Database &db, const QString &memberNumber)
{
    Statement st = db.prepare(QStringLiteral("SELECT 1 FROM ") + quoteId(tables::customerTable().name) +
                              QStringLiteral(" WHERE M1KaiBan = ?"));
    st.bind(1, memberNumber);
    return st.next();
}

void saveCustomerRow(Database &db, const CustomerRecord &rec)
{
    Transaction t(db);
    const bool exists = customerExists(db, rec.M1KaiBan);
    Statement st = db.prepare(exists ? tables::updateSql(tables::customerTable())
                                     : tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, rec);
    st.exec();
    t.commit();
}

void saveEditedCustomer(Database &db, const CustomerRecord &edited, const CustomerRecord &opened)
{
    static QString CustomerRecord::*const owned[] = {
        &CustomerRecord::M1KhSraB, &CustomerRecord::M1SakSfb, &CustomerRecord::M1SakDmH, &CustomerRecord::M1SakHby,
        &CustomerRecord::M1KhBart, &CustomerRecord::M1MisBan, &CustomerRecord::M1KikBan, &CustomerRecord::M1KhSeib,
        &CustomerRecord::M1KhNenS, &CustomerRecord::M1KhTEL1, &CustomerRecord::M1KhTEL2, &CustomerRecord::M1EmaOsr,
        &CustomerRecord::M1EmaAdr, &CustomerRecord::M1EmaSbt, &CustomerRecord::M1DmmOsr, &CustomerRecord::M1KhNamH,
        &CustomerRecord::M1KhNamZ, &CustomerRecord::M1KhADD1, &CustomerRecord::M1KhADD2, &CustomerRecord::M1KhADD3,
        &CustomerRecord::M1KhMemo, &CustomerRecord::M1KhZIPC, &CustomerRecord::M1BunJh1, &CustomerRecord::M1BunJh2,
        &CustomerRecord::M1BunJh3, &CustomerRecord::M1BunJh4, &CustomerRecord::M1BunJC1, &CustomerRecord::M1BunJC2,
        &CustomerRecord::M1BunJC3, &CustomerRecord::M1BunJC4,
    };
    Transaction t(db);
    const ReadCustomerResult now = SP_ReadCustomer(db, edited.M1KaiBan);
    if (now.status != QLatin1String("OK")) {
        Statement st = db.prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(st, edited);
        st.exec();
        t.commit();
        return;
    }
    CustomerRecord row = now.record;
    for (const auto column : owned) {
        if (edited.*column != opened.*column)
            row.*column = edited.*column;
    }
    Statement st = db.prepare(tables::updateSql(tables::customerTable()));
    SP_PutCustomerRecord(st, row);
    st.exec();
    t.commit();
}

void deleteCustomerCascade(Database &db, const QString &memberNumber)
{
    Transaction t(db);
    const std::pair<const tables::Table *, const char *> steps[] = {
        {&tables::customerTable(), "M1KaiBan"},
        {&tables::pointHistoryTable(), "M2CusCod"},
        {&tables::dmHistoryTable(), "MBKaiBan"},
        {&tables::mailHistoryTable(), "MCKaiBan"},
    };
    for (const auto &[table, column] : steps) {
        Statement st = db.prepare(QStringLiteral("DELETE FROM ") + quoteId(table->name) + QStringLiteral(" WHERE ") +
                                  QLatin1String(column) + QStringLiteral(" = ?"));
        st.bind(1, memberNumber);
        st.exec();
    }
    t.commit();
}

AddressSplit splitAddress(const QString &address, int line1MaxBytes)
{
    const int half = line1MaxBytes / 2;
    if (address.size() < half)
        return {address, std::nullopt};
    return {address.left(half), address.mid(half)};
}

QString zeroFilled(const QString &text, int width)
{
    if (text.isEmpty())
        return text;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return text;
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), QLatin1Char('0')) + text;
}

bool isKanaText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const ushort u = c.unicode();
        const bool kana = (u >= 0x3041 && u <= 0x3096) || (u >= 0x30A1 && u <= 0x30FC) || (u >= 0xFF66 && u <= 0xFF9F);
        if (!kana)
            return false;
    }
    return true;
}

namespace {
QString trimHalfSpaces(const QString &s)
{
    int b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}
} // namespace

QString kanaWithReading(const QString &present, const QString &reading)
{
    const QString wideSpace = QStringLiteral("　");
    QString base = trimHalfSpaces(present);
    base.replace(wideSpace + wideSpace, wideSpace);
    return trimHalfSpaces(base + wideSpace + toFullWidth(reading));
}

} // namespace customers
