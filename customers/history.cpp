#include "customers/history.h"

#include "common/codec.h"
#include "common/database.h"
#include "common/pointkinds.h"
#include "common/textutil.h"
#include "data/records.h"
#include "data/tables.h"

#include <QListWidget>

namespace customers {

QString sequenceText(qint32 counter) { return QStringLiteral("%1").arg(counter, 4, 10, QLatin1Char('0')); }

QString slashedDate(const QString &d) { return d.mid(0, 4) + u'/' + d.mid(4, 2) + u'/' + d.mid(6, 2); }

QString colonTime(const QString &t) { return t.mid(0, 2) + u':' + t.mid(2, 2) + u':' + t.mid(4, 2); }

QString dmHistoryLine(qint32 counter, const QString &printDate, const QString &dmNumber, const QString &memo)
{
    return sequenceText(counter) + u' ' + slashedDate(printDate) + u' ' + dmNumber + u' ' + memo;
}

QString mailHistoryLine(qint32 counter, const QString &sendDate, const QString &mailNumber, const QString &memo)
{
    return sequenceText(counter) + u' ' + slashedDate(sendDate) + u' ' + mailNumber + u' ' + memo;
}

QString pointHistoryLine(qint32 counter, const PointLineRow &r)
{
    const QString points = QStringLiteral("#,###,###");
    return sequenceText(counter) + u' ' + r.shop + u' ' + r.terminal + u' ' + slashedDate(r.date) + u' ' +
           colonTime(r.time) + u' ' + SP_HistoryKindLabel(r.kind, r.returnCode) + u' ' +
           SP_FormatRight(static_cast<long long>(r.amount), QStringLiteral("###,###")) + u' ' +
           SP_FormatRight(static_cast<long long>(r.current), points) + u' ' +
           SP_FormatRight(static_cast<long long>(r.issued), points) + u' ' +
           SP_FormatRight(static_cast<long long>(r.used), points) + QStringLiteral("  ") + r.mergedFrom + u' ';
}

namespace {

QString t(const tables::Table &table) { return quoteId(table.name); }

// A number column that may be empty or hold decimal text.
qint64 number(const Statement &st, const char *name)
{
    const QString n = QString::fromLatin1(name);
    return st.isNull(n) ? 0 : SP_ToCurrency(st.text(n)) / kCurrencyScale;
}

} // namespace

QStringList dmHistoryLines(Database &db, const QString &memberNumber)
{
    Statement st = db.prepare(QStringLiteral("SELECT h.*, d.M4KihMem AS M4KihMem FROM ") + t(tables::dmHistoryTable()) +
                              QStringLiteral(" h LEFT JOIN ") + t(tables::dmMasterTable()) +
                              QStringLiteral(" d ON h.MBDmmBan = d.M4DmmBan WHERE h.MBKaiBan = ?"
                                             " ORDER BY h.MBPrnYMD DESC, h.MBDmmBan DESC"));
    st.bind(1, memberNumber);
    QStringList lines;
    while (st.next())
        lines << dmHistoryLine(lines.size() + 1, st.text(QStringLiteral("MBPrnYMD")), st.text(QStringLiteral("MBDmmBan")),
                               st.text(QStringLiteral("M4KihMem")));
    return lines;
}

QStringList mailHistoryLines(Database &db, const QString &memberNumber)
{
    Statement st = db.prepare(QStringLiteral("SELECT h.*, m.M6KihMem AS M6KihMem FROM ") + t(tables::mailHistoryTable()) +
                              QStringLiteral(" h LEFT JOIN ") + t(tables::mailMasterTable()) +
                              QStringLiteral(" m ON h.MCEmlBan = m.M6EmlBan WHERE h.MCKaiBan = ?"
                                             " ORDER BY m.M6PrnYMD DESC, m.M6EmlBan DESC"));
    st.bind(1, memberNumber);
    QStringList lines;
    while (st.next())
        lines << mailHistoryLine(lines.size() + 1, st.text(QStringLiteral("MCPrnYMD")), st.text(QStringLiteral("MCEmlBan")),
                                 st.text(QStringLiteral("M6KihMem")));
    return lines;
}

QStringList pointHistoryLines(Database &db, const QString &memberNumber)
{
    Statement st = db.prepare(QStringLiteral("SELECT * FROM ") + t(tables::pointHistoryTable()) +
                              QStringLiteral(" WHERE M2CusCod = ? ORDER BY M2BuyYmd DESC, M2BuyHks DESC"));
    st.bind(1, memberNumber);
    QStringList lines;
    while (st.next()) {
        PointLineRow r;
        r.shop = st.text(QStringLiteral("M2MisBan"));
        r.terminal = st.text(QStringLiteral("M2KikBan"));
        r.date = st.text(QStringLiteral("M2BuyYmd"));
        r.time = st.text(QStringLiteral("M2BuyHks"));
        r.kind = st.text(QStringLiteral("M2FlgSyu"));
        r.returnCode = st.text(QStringLiteral("M2FlgHpn"));
        r.amount = number(st, "M2BuyGak");
        r.current = number(st, "M2PitCur");
        r.issued = number(st, "M2PitKon");
        r.used = number(st, "M2PitUse");
        r.mergedFrom = st.text(QStringLiteral("M2KetCod"));
        lines << pointHistoryLine(lines.size() + 1, r);
    }
    return lines;
}

namespace {
void fill(QListWidget *list, const QStringList &lines)
{
    list->clear();
    list->addItems(lines);
}
} // namespace

void SP_FillDmHistoryList(QListWidget *list, const QString &m) { list->clear(); fill(list, dmHistoryLines(SP_Db(), m)); }
void SP_FillMailHistoryList(QListWidget *list, const QString &m) { list->clear(); fill(list, mailHistoryLines(SP_Db(), m)); }
void SP_FillPointHistoryList(QListWidget *list, const QString &m) { list->clear(); fill(list, pointHistoryLines(SP_Db(), m)); }

} // namespace customers
