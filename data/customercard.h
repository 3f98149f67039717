#pragma once
// The customer card: one page per customer with the master record, the totals
// and points, the latest point transactions with the mean interval between
// visits, and the latest direct-mail and e-mail sendings. The registration's
// card print and the customer content report print it alike.
#include "data/classification.h"
#include "data/records.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

class Database;

namespace cards {

// One call of the report writer: "PRN" (line number, font number, text) or "KAI".
using CardWriter = std::function<QString(const QString &fcd, int lineNo, int fontKind, const QString &text)>;

struct PointHistoryRead {
    QStringList lines;
    bool merged = false; // a line carries the member number it was merged from
};

// The pieces of the card that read the history.
PointHistoryRead latestPointHistory(Database &db, const QString &member);   // 12 latest
qint16 meanVisitInterval(Database &db, const QString &member);              // days, 0 without two visit days
QStringList latestDmHistory(Database &db, const QString &member);           // 6 latest
QStringList latestMailHistory(Database &db, const QString &member);         // 6 latest
// "分類情報 " lines of the card: one when it fits the format's line width, else four.
QStringList classificationLines(const CustomerRecord &rec, const ClassificationTable &table, int lineWidth);

class CardPrint {
public:
    CardPrint(Database &db, ClassificationTable table, int lineWidth, CardWriter writer,
              QDateTime now = QDateTime::currentDateTime());
    // One card per customer from..to (both inclusive) by member number.
    void SP_PrintCustomerCards(const QString &from, const QString &to);
    QString SP_PrintCardPageHeader();
    QString SP_PrintCustomerCardBody(const CustomerRecord &rec);

    qint32 sequence = 0;
    qint16 line = 0, page = 0;

private:
    QString printLine(const QString &text);
    Database &m_db;
    ClassificationTable m_table;
    int m_lineWidth;
    CardWriter m_writer;
    QDateTime m_now;
};

} // namespace cards
