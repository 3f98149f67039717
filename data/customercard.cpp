/*
 * Prints one card page per customer in a range of member numbers: the range loop writes a page
 * header, then the body lays out that customer's lines. Free functions turn the point, campaign
 * and classification data into finished text, which the body only has to place. Output goes
 * through the writer callback, whose answer can end the run. The sequence, page and line counters
 * are shared: the loop resets the first two, the header sets the line, and each printed line
 * advances it.
 */
#include "data/customercard.h"

#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/tables.h"

#include <QDate>
#include <cmath>

namespace cards {

using textutil::toFullWidth;

namespace {

QString spaces(int n) { return QString(n, QLatin1Char(' ')); }
const QString kMargin = QStringLiteral("        ");

// Cuts by position without checking the date: "20240305" gives "2024/03/05", and an empty text
// gives "//".
QString slashed(const QString &d) { return d.mid(0, 4) + u'/' + d.mid(4, 2) + u'/' + d.mid(6, 2); }

QString right(qint64 v, const char *picture)
{
    return SP_FormatRight(static_cast<long long>(v), QString::fromLatin1(picture));
}

// A null column counts as 0. The currency value is a scaled integer, so dividing by the scale
// leaves whole units and drops any fraction.
qint64 numberOf(const Statement &st, const QString &name)
{
    return st.isNull(name) ? 0 : SP_ToCurrency(st.text(name)) / kCurrencyScale;
}

QString kindText(const QString &kind)
{
    // The two lists run in parallel: a new kind needs its key and its label at the same position.
    // Each label fills six print columns (a full-width character takes two), which is why an
    // unknown kind becomes six blanks and the columns after it stay in line.
    static const QStringList keys = {"1", "2", "3", "4", "6", "8", "9", "B"};
    static const QStringList labels = {"1:買物", "2:Ｐ使", "3:買消", "4:Ｐ消", "6:来Ｐ", "8:再発", "9:カ発", "B:カ交"};
    const int i = keys.indexOf(kind);
    return i < 0 ? spaces(6) : labels[i];
}

QString returnText(const QString &sub)
{
    return sub == QLatin1String("1") ? QStringLiteral("1:返品") : sub == QLatin1String("2") ? QStringLiteral("2:返消") : spaces(6);
}

} // namespace

// Newest purchase first, at most twelve rows. Each becomes one finished line whose column order
// must match the heading printed by SP_PrintCustomerCardBody.
PointHistoryRead latestPointHistory(Database &db, const QString &member)
{
    Statement st = db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(tables::pointHistoryTable().name) +
                              QStringLiteral(" WHERE M2CusCod = ? ORDER BY M2BuyYmd DESC, M2BuyHks DESC LIMIT 12"));
    st.bind(1, member);
    PointHistoryRead r;
    while (st.next()) {
        const QString ymd = st.text(QStringLiteral("M2BuyYmd")), hms = st.text(QStringLiteral("M2BuyHks"));
        QString line = st.text(QStringLiteral("M2MisBan")) + u' ' + st.text(QStringLiteral("M2KikBan")) + u' ' +
                       slashed(ymd) + u' ' + hms.mid(0, 2) + u':' + hms.mid(2, 2) + u' ' +
                       kindText(st.text(QStringLiteral("M2FlgSyu"))) + u' ' +
                       returnText(st.text(QStringLiteral("M2FlgHpn"))) + u' ' +
                       right(numberOf(st, QStringLiteral("M2BuyGak")), "#,###,###") + u' ' +
                       right(numberOf(st, QStringLiteral("M2PitCur")), "###,###") + u' ' +
                       right(numberOf(st, QStringLiteral("M2PitKon")), "###,###") + u' ' +
                       right(numberOf(st, QStringLiteral("M2PitUse")), "###,###") + u' ';
        const QString merged = st.text(QStringLiteral("M2KetCod"));
        // A row with a non-blank M2KetCod gets that number after an asterisk. The flag tells the
        // card body to print the line that explains the asterisk.
        if (!SP_TrimAll(merged).isEmpty()) {
            line += u'*' + merged;
            r.merged = true;
        }
        r.lines << line;
    }
    return r;
}

// Averages the days between successive different purchase dates over the member's whole history.
// Dates 1, 1, 5 and 12 January give gaps of 4 and 7, 11 days over 2 gaps, 5.5, returned as 6; a
// mean of 4.5 would return 4. With fewer than two different dates the result is 0.
qint16 meanVisitInterval(Database &db, const QString &member)
{
    Statement st = db.prepare(QStringLiteral("SELECT M2BuyYmd FROM ") + quoteId(tables::pointHistoryTable().name) +
                              QStringLiteral(" WHERE M2CusCod = ? ORDER BY M2BuyYmd, M2BuyHks"));
    st.bind(1, member);
    QDate previous;
    qint64 sum = 0;
    int gaps = 0;
    while (st.next()) {
        const QDate d = QDate::fromString(SP_FormatDateSlash(st.text(0)), QStringLiteral("yyyy/MM/dd"));
        if (!d.isValid())
            continue; // a row without a real date says nothing about the visits
        if (!previous.isValid()) {
            // Several purchases on one day are one visit: an equal date adds no gap, so it does
            // not pull the mean down.
            previous = d;
        } else if (d > previous) {
            sum += previous.daysTo(d);
            ++gaps;
            previous = d;
        }
    }
    if (gaps == 0)
        return 0;
    return qint16(std::nearbyint(double(sum) / gaps)); // halves to the even number
}

namespace {
// Shared by both campaign histories: the query takes the member number as its one parameter and
// must return the three named columns. The order of the lines is that of the query.
QStringList campaignLines(Database &db, const QString &sql, const QString &member, const char *date,
                          const char *number, const char *memo)
{
    Statement st = db.prepare(sql);
    st.bind(1, member);
    QStringList lines;
    // The size is tested before the next row is fetched, so the query needs no LIMIT and reading
    // ends after six lines.
    while (lines.size() < 6 && st.next()) {
        QString line = slashed(st.text(QString::fromLatin1(date))) + u' ' + st.text(QString::fromLatin1(number)) + u' ';
        // The memo comes from the joined master row and is null when there is none; the line then
        // ends after the number. Otherwise its first 30 characters are printed.
        if (!st.isNull(QString::fromLatin1(memo)))
            line += st.text(QString::fromLatin1(memo)).left(30);
        lines << line;
    }
    return lines;
}
} // namespace

// The left join keeps a history row whose campaign is no longer in the master table; it prints
// without a memo.
QStringList latestDmHistory(Database &db, const QString &member)
{
    return campaignLines(db,
                         QStringLiteral("SELECT h.*, d.M4KihMem AS M4KihMem FROM ") + quoteId(tables::dmHistoryTable().name) +
                             QStringLiteral(" h LEFT JOIN ") + quoteId(tables::dmMasterTable().name) +
                             QStringLiteral(" d ON h.MBDmmBan = d.M4DmmBan WHERE h.MBKaiBan = ?"
                                            " ORDER BY h.MBPrnYMD DESC, h.MBPrnHMS DESC"),
                         member, "MBPrnYMD", "MBDmmBan", "M4KihMem");
}

// Works like latestDmHistory on the e-mail tables, with the memo again taken from the master row
// if one exists.
QStringList latestMailHistory(Database &db, const QString &member)
{
    return campaignLines(db,
                         QStringLiteral("SELECT h.*, m.M6KihMem AS M6KihMem FROM ") + quoteId(tables::mailHistoryTable().name) +
                             QStringLiteral(" h LEFT JOIN ") + quoteId(tables::mailMasterTable().name) +
                             QStringLiteral(" m ON h.MCEmlBan = m.M6EmlBan WHERE h.MCKaiBan = ?"
                                            " ORDER BY m.M6PrnYMD DESC"),
                         member, "MCPrnYMD", "MCEmlBan", "M6KihMem");
}

// Returns either one line with all four classifications or exactly four lines, one for each, where
// a classification without a usable code leaves just the prefix.
QStringList classificationLines(const CustomerRecord &rec, const ClassificationTable &table, int lineWidth)
{
    const QString prefix = kMargin + u' ' + QStringLiteral("分類情報 ");
    const QString codes[4] = {rec.M1BunJC1, rec.M1BunJC2, rec.M1BunJC3, rec.M1BunJC4};
    QString pieces[4];
    for (int i = 0; i < 4; ++i) {
        // A code that amounts to zero or does not begin with a digit counts as not set, and its
        // classification is left out, name included. A usable code that matches no item still
        // prints the classification's name, with nothing after it.
        if (SP_ToLong(codes[i]) == 0 || !codes[i].at(0).isDigit())
            continue;
        const ClassificationRecord &c = table[i];
        pieces[i] = c.name + u' ' + classificationItemText(c, codes[i]) + QStringLiteral("  ");
    }
    const QString one = prefix + pieces[0] + pieces[1] + pieces[2] + pieces[3];
    // Counts every character as two columns, half-width ones too, so the estimate never falls
    // below the real width. With a line width of 160, 80 characters stay on one line and 81 are
    // split.
    if (2 * one.size() <= lineWidth)
        return {one};
    return {prefix + pieces[0], prefix + pieces[1], prefix + pieces[2], prefix + pieces[3]};
}

// The time is fixed here once, so all pages of a run carry the same time stamp and all ages are
// reckoned to the same day.
CardPrint::CardPrint(Database &db, ClassificationTable table, int lineWidth, CardWriter writer, QDateTime now)
    : m_db(db), m_table(std::move(table)), m_lineWidth(lineWidth), m_writer(std::move(writer)), m_now(std::move(now))
{
}

// Both ends of the range are included. The customer query stays open while the body runs its own
// history queries on the same database.
void CardPrint::SP_PrintCustomerCards(const QString &from, const QString &to)
{
    sequence = 0;
    page = 0;
    Statement st = m_db.prepare(QStringLiteral("SELECT * FROM ") + quoteId(tables::customerTable().name) +
                                QStringLiteral(" WHERE M1KaiBan >= ? AND M1KaiBan <= ? ORDER BY M1KaiBan"));
    st.bind(1, from).bind(2, to);
    while (st.next()) {
        SP_PrintCardPageHeader();
        const CustomerRecord rec = SP_GetCustomerRecord(st);
        // Any answer but "OK" from the body ends the whole run, not just this card.
        if (SP_PrintCustomerCardBody(rec) != QLatin1String("OK"))
            return;
    }
}

QString CardPrint::SP_PrintCardPageHeader()
{
    ++page;
    // The page change is requested only from the second page on, so a run does not start with an
    // empty sheet. If the writer answers "BR" here, no heading is written.
    if (page > 1 && m_writer(QStringLiteral("KAI"), 0, 1, QString()) == QLatin1String("BR"))
        return QStringLiteral("BR");
    const QString title = QStringLiteral(" (TAVA010P) ポイント顧客内容") + spaces(31) +
                          m_now.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")) + spaces(4) +
                          QString::number(page) + QStringLiteral("頁");
    m_writer(QStringLiteral("PRN"), 1, 2, title);
    m_writer(QStringLiteral("PRN"), 2, 1, QString());
    m_writer(QStringLiteral("PRN"), 3, 1, QStringLiteral(" SEQ 会員番号 お名前（漢字） お名前（カナ）"));
    m_writer(QStringLiteral("PRN"), 4, 1, QString());
    line = 4;
    return QStringLiteral("OK");
}

// Hands the writer's answer back unchanged, so the caller can decide whether to go on.
QString CardPrint::printLine(const QString &text)
{
    ++line;
    return m_writer(QStringLiteral("PRN"), line, 1, text);
}

// Writes the card from top to bottom; the order of the calls is the layout on paper, since each
// line lands just below the one before.
QString CardPrint::SP_PrintCustomerCardBody(const CustomerRecord &r)
{
    const QString m1 = kMargin + spaces(1), m3 = kMargin + spaces(3), m11 = kMargin + spaces(11);
    auto stop = [this](const QString &text) { return printLine(text); };
    // CARD_STOP is a macro because it has to return from this method, which a lambda cannot do.
    // Its do-while wrapper makes it a single statement, usable under an if or for without braces.
    auto ok = [](const QString &res) { return res == QLatin1String("OK"); };
#define CARD_STOP(text)                                                                                                \
    do {                                                                                                               \
        const QString res_ = stop(text);                                                                               \
        if (!ok(res_))                                                                                                 \
            return res_;                                                                                               \
    } while (0)
    // Raised before printing; as the range loop starts it at 0, the first card is number 1.
    ++sequence;
    CARD_STOP(right(sequence, "###0") + u':' + r.M1KaiBan + QStringLiteral("  ") + r.M1KhNamZ + QStringLiteral("  ") +
              r.M1KhNamH + QStringLiteral("  "));
    const QString sex = r.M1KhSeib == QLatin1String("1") ? QStringLiteral("男") : r.M1KhSeib == QLatin1String("2") ? QStringLiteral("女") : QString();
    CARD_STOP(kMargin + QStringLiteral("登録店番-機番:") + r.M1MisBan + u'-' + r.M1KikBan + QStringLiteral("    初回来店日:") +
              SP_FormatDateKanji(r.M1KhSraB) + QStringLiteral("    性別:") + sex);
    // Uses the run's date, the same one printed beside the age.
    const int age = SP_AgeOf(r.M1KhBart, r.M1KhSraB, r.M1KhNenS, m_now.date());
    CARD_STOP(kMargin + QStringLiteral("生年月日:") + SP_FormatDateKanji(r.M1KhBart) + QStringLiteral("  年齢層（初回来店時）:") +
              r.M1KhNenS + QStringLiteral("  ") + SP_FormatDateKanji(m_now.date().toString(QStringLiteral("yyyyMMdd"))) +
              QStringLiteral("時点年齢:") + right(age, "#0") + QStringLiteral(" 才"));
    CARD_STOP(kMargin + QStringLiteral("〒") + r.M1KhZIPC.mid(0, 3) + u'-' + r.M1KhZIPC.mid(3, 4) + u' ' + r.M1KhADD1);
    // The first address line shares its line with the postal code and is always printed. These two
    // start with a blank margin, so an empty address leaves only blanks and takes up no line.
    for (const QString &address : {r.M1KhADD2, r.M1KhADD3}) {
        const QString text = m11 + address;
        // Only half-width blanks make a line empty; a full-width space is content.
        if (text.count(QLatin1Char(' ')) != text.size())
            CARD_STOP(text);
    }
    CARD_STOP(m11 + QStringLiteral("Tel1 ") + r.M1KhTEL1 + QStringLiteral("    Tel2 ") + r.M1KhTEL2);
    CARD_STOP(m11 + QStringLiteral("メモ ") + r.M1KhMemo);
    CARD_STOP(m1 + QStringLiteral("Email 種別/Addres: ") + r.M1EmaSbt + u'/' + r.M1EmaAdr);
    CARD_STOP(m1 + QStringLiteral("Email情報    送付:") + r.M1EmaOsr + QStringLiteral("           送付回数:") +
              right(r.M1SakEka, "##,###") + QStringLiteral("       最終送付日:") + SP_FormatDateKanji(r.M1SakSfb));
    CARD_STOP(m1 + QStringLiteral("DM情報       送付:") + r.M1DmmOsr + QStringLiteral("           送付回数:") +
              right(r.M1SakDmk, "##,###") + QStringLiteral("       最終送付日:") + SP_FormatDateKanji(r.M1SakDmH));
    for (const QString &c : classificationLines(r, m_table, m_lineWidth))
        CARD_STOP(c);
    CARD_STOP(m1 + QStringLiteral("累計情報 利用回数:") + right(r.M1SakRik, "##,###") + QStringLiteral("    累計購買額:") +
              right(r.M1SakRgk, "##,###,###"));
    CARD_STOP(m1 + QStringLiteral("最終情報 最終来店日時:") + SP_FormatDateKanji(r.M1SakHby) + u' ' + r.M1SakHbh.mid(0, 2) +
              u':' + r.M1SakHbh.mid(2, 2));
    CARD_STOP(kMargin + spaces(21) + QStringLiteral("ランク:") + r.M1SakRak + QStringLiteral("                   最終購買額:") +
              right(r.M1SakGak, "##,###,###"));
    CARD_STOP(m11 + QStringLiteral("    現在(累計)ポイント:") + right(r.M1SakPoG, "##,###,###") +
              QStringLiteral("        生涯ポイント:") + right(r.M1SakPoL, "##,###,###"));
    CARD_STOP(m11 + QStringLiteral("最終発行ポイント:") + right(r.M1SakPoZ, "##,###,###") +
              QStringLiteral("    最終交換ポイント:") + right(r.M1SakPoK, "##,###,###"));
    // The interval covers the whole point history, not just the twelve rows listed below. A result
    // of 0 means there was no gap to average, and the title then leaves the phrase out.
    const qint16 interval = meanVisitInterval(m_db, r.M1KaiBan);
    QString title = m1 + QStringLiteral("ポイント履歴 最近１２回分");
    if (interval != 0)
        title += QStringLiteral("   全ポイント履歴中の平均来店間隔日数") + toFullWidth(right(interval, "###")) + QStringLiteral("日");
    printLine(title);
    printLine(m3 + QStringLiteral("店番 機番     購買日時   操作種別 返品    購買額     現Ｐ  発行Ｐ  使用Ｐ"));
    const PointHistoryRead points = latestPointHistory(m_db, r.M1KaiBan);
    // Eleven blanks equal the margin of 8 plus 3 used for the column heading, so rows and heading
    // start in the same column.
    for (const QString &l : points.lines)
        CARD_STOP(spaces(11) + l);
    // The explanation of the asterisk appears only when at least one listed row carries it.
    if (points.merged)
        printLine(kMargin + spaces(62) + QStringLiteral(" * は結合元の会員番号"));
    printLine(m1 + QStringLiteral("ＤＭ履歴 最近６回分"));
    printLine(m3 + QStringLiteral("印刷日     DM番号   メモ"));
    for (const QString &l : latestDmHistory(m_db, r.M1KaiBan))
        CARD_STOP(spaces(11) + l);
    printLine(m1 + QStringLiteral("メール履歴 最近６回分"));
    printLine(m3 + QStringLiteral("送信日 メール番号   メモ"));
    for (const QString &l : latestMailHistory(m_db, r.M1KaiBan))
        CARD_STOP(spaces(11) + l);
    printLine(QStringLiteral(" "));
#undef CARD_STOP
    // Reached only when no checked line was stopped; this answer lets SP_PrintCustomerCards go on
    // to the next customer.
    return QStringLiteral("OK");
}

} // namespace cards
