#include "reports/customerlist.h"

#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "reports/contentselection.h"
#include "reports/jobfields.h"

namespace reports {

namespace {

QString sp(int n) { return QString(n, QLatin1Char(' ')); }
QString num(qint64 v, const char *pattern) { return SP_FormatRight(static_cast<long long>(v), QString::fromLatin1(pattern)); }
QString date(const QString &d) { return SP_FormatDateSlash(d); }

QString wish(const QString &v)
{
    if (v == QLatin1String("1"))
        return QStringLiteral("　する");
    if (v == QLatin1String("2"))
        return QStringLiteral("しない");
    return QStringLiteral("　　　");
}

QString halfTrim(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

QString customerListTier1(const CustomerRecord &c, qint32 sequence, const QDate &today)
{
    const QString sex = c.M1KhSeib == QLatin1String("1") ? QStringLiteral("男")
                        : c.M1KhSeib == QLatin1String("2") ? QStringLiteral("女")
                                                             : QStringLiteral("　");
    const QString kind = c.M1EmaSbt.isEmpty() ? QStringLiteral(" :") : c.M1EmaSbt;
    return num(sequence, "###0") + u':' + c.M1MisBan + u'-' + c.M1KikBan + u'-' + c.M1KaiBan + sp(1) +
           date(c.M1KhSraB) + sp(1) + sex + sp(1) + date(c.M1KhBart) + sp(2) + c.M1KhNenS + sp(3) +
           num(SP_AgeOf(c.M1KhBart, c.M1KhSraB, c.M1KhNenS, today), "#0") + sp(1) + wish(c.M1DmmOsr) + sp(2) +
           num(c.M1SakDmk, "#,##0") + sp(1) + date(c.M1SakDmH) + sp(1) + wish(c.M1EmaOsr) + sp(1) +
           num(c.M1SakEka, "#,##0") + sp(1) + date(c.M1SakSfb) + sp(1) + kind + u':' + c.M1EmaAdr.left(22) + sp(1);
}

QString customerListTier2(const CustomerRecord &c)
{
    return sp(21) + num(c.M1SakRgk, "##,###,##0") + sp(4) + num(c.M1SakRik, "#,##0") + sp(1) + date(c.M1SakHby) +
           sp(1) + SP_FormatTimeColon(c.M1SakHbh) + sp(4) + num(c.M1SakGak, "###,##0") + sp(2) +
           num(c.M1SakPoG, "##,##0") + sp(1) + num(c.M1SakPoL, "##,##0") + sp(5) + num(c.M1SakPoZ, "##,##0") + sp(5) +
           num(c.M1SakPoK, "##,##0") + sp(5) + c.M1SakRak + sp(1);
}

QString customerListTier3(const CustomerRecord &c)
{
    const QStringList values = {c.M1KhNamH, c.M1KhNamZ, c.M1KhZIPC, c.M1KhADD1, c.M1KhADD2,
                                c.M1KhADD3, c.M1KhTEL1, c.M1KhTEL2, c.M1KhMemo};
    QStringList trimmed;
    for (const QString &v : values)
        trimmed << halfTrim(v);
    return sp(5) + trimmed.join(QStringLiteral("｜")).left(70);
}

QString customerListTier4(const CustomerRecord &c, const ClassificationTable &table)
{
    const QString codes[4] = {c.M1BunJC1, c.M1BunJC2, c.M1BunJC3, c.M1BunJC4};
    QString text;
    for (int k = 0; k < 4; ++k) {
        if (SP_ToLong(codes[k]) == 0)
            continue;
        // A code no item carries prints without a name.
        const int i = classificationItemIndex(table[k], codes[k]);
        const QString item = i < 0 ? QString() : table[k].itemNames[size_t(i)];
        text += table[k].name + u' ' + codes[k] + u':' + item + QStringLiteral("  ");
    }
    return sp(5) + text.left(70);
}

CustomerList::CustomerList(ReportPrintState &state, ReportWriter writer, ClassificationTable table)
    : m_st(state), m_w(std::move(writer)), m_table(std::move(table))
{
}

QString CustomerList::SP_PrintCustomerListHeading()
{
    QStringList lines;
    lines << QStringLiteral("     印刷順序:") + sortColumnOf(m_st.job.field(7)).caption;
    lines << conditionBlock(m_st.conditionLines);
    lines << QString();
    lines << QStringLiteral(" SEQ 店-機-会員番号  初回来店日 性  生年月日 年層 推歳 DM発送 DM回数 DM最終印刷 メール  回数 最終送付   種別:メールアドレス(前22)");
    if (tier(m_st.job.field(16)))
        lines << sp(21) + QStringLiteral("累計購買額 利用回数  最終来店日時分  最終購買額   現在Ｐ 生涯Ｐ 最終発行Ｐ 最終交換Ｐ ランク");
    if (tier(m_st.job.field(17)))
        lines << sp(21) + QStringLiteral("お名前（カナ）|お名前（漢字）|郵便番号|住所１|住所２|住所３|電話番号１|電話番号２|メモの前一部");
    if (tier(m_st.job.field(18)))
        lines << sp(21) + QStringLiteral("分類情報");
    lines << QStringLiteral(" ");
    if (SP_PrintPageHeading(m_st, m_w, QStringLiteral(" (TAVP400P) ポイント顧客一覧") + sp(70), lines) != QLatin1String("OK"))
        return QStringLiteral("BR");
    if (m_st.page == 1)
        m_st.conditionLines.clear();
    return QStringLiteral("OK");
}

QString CustomerList::SP_PrintCustomerListEntry(const CustomerRecord &c)
{
    const bool t2 = tier(m_st.job.field(16)), t3 = tier(m_st.job.field(17)), t4 = tier(m_st.job.field(18));
    const int n = 1 + int(t2) + int(t3) + int(t4);
    if (m_st.line + n + m_st.conditionLines.size() > m_st.linesPerPage)
        SP_PrintCustomerListHeading();
    ++m_st.sequence;
    const bool emphasis = t2 || t3;
    QString r = SP_PrintReportLine(m_st, m_w, customerListTier1(c, m_st.sequence), emphasis ? 2 : 1,
                                   emphasis ? DarkBlue : 0);
    if (r != QLatin1String("OK"))
        return r;
    if (t2 && (r = SP_PrintReportLine(m_st, m_w, customerListTier2(c))) != QLatin1String("OK"))
        return r;
    if (t3 && (r = SP_PrintReportLine(m_st, m_w, customerListTier3(c))) != QLatin1String("OK"))
        return r;
    if (t4) {
        const QString t = customerListTier4(c, m_table);
        if (!SP_TrimAll(t).isEmpty() && (r = SP_PrintReportLine(m_st, m_w, t)) != QLatin1String("OK"))
            return r;
    }
    if (t2 || t3 || t4)
        SP_PrintReportLine(m_st, m_w, QStringLiteral(" "));
    return QStringLiteral("OK");
}

void CustomerList::SP_PrintCustomerList(Database &db, const QString &workFolder)
{
    printContentReport(
        db, m_st, QStringLiteral("TAVP400P"), workFolder, m_table, [this] { SP_PrintCustomerListHeading(); },
        [this](const Statement &row) { return SP_PrintCustomerListEntry(SP_GetCustomerRecord(row)); });
}

void SP_StartCustomerListPrint()
{
    runReportProgram({QStringLiteral("TAVP400P"), 2, QStringLiteral("ポイント顧客一覧を印刷しています。")},
                     [](ReportPrintState &st) {
                         CustomerList list(st, programWriter(), SP_ReadClassificationFile());
                         list.SP_PrintCustomerList(SP_Db(), tav::ctx().settings.workFolder);
                     });
}

} // namespace reports
