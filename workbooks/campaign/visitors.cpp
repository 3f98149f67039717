/*
 * Counts how many different members came in a date window after a campaign.
 * SP_CountCampaignVisitors has the work table rebuilt, reads the window's rows from it and hands
 * each row's member to SP_CountVisitorOnce, where a VisitedMemberList keeps repeats out. The
 * rebuild has to come before the window query, because that query reads the new table. The list is
 * created inside the call, so nothing carries over from one campaign to the next.
 */
#include "workbooks/campaign/visitors.h"

#include "common/database.h"
#include "data/tables.h"

namespace workbooks {

bool VisitedMemberList::add(const QString &member)
{
    if (seen_.contains(member))
        return false;
    seen_.insert(member);
    return true;
}

QString SP_CountVisitorOnce(VisitedMemberList &list, const QString &campaign, const QString &member, qint32 &visitors,
                            const std::function<void(const QString &line)> &log)
{
    if (list.add(member)) {
        ++visitors;
        if (log)
            log(campaign + QLatin1Char(',') + member + QLatin1Char(','));
    }
    return QStringLiteral("OK");
}

void SP_MakeCampaignWorkTable(Database &db, const CampaignRecipients &r, const QString &campaign)
{
    const QString work = quoteId(r.workTable);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(work));
    // Table and column names cannot be bound, so they go into the text; the campaign number alone
    // is bound. The two history columns go in unquoted and must be plain column names.
    Statement make = db.prepare(QStringLiteral("CREATE TABLE %1 AS SELECT h.*, p.* FROM %2 AS h INNER JOIN %3 AS p "
                                               "ON h.%4 = p.M2CusCod WHERE h.%5 = ?")
                                    .arg(work, quoteId(r.historyTable), quoteId(tables::pointHistoryTable().name),
                                         r.historyMember, r.historyNumber));
    make.bind(1, campaign);
    make.exec();
}

qint32 SP_CountCampaignVisitors(Database &db, const CampaignRecipients &r, const QString &plannedDate,
                                const QString &windowEnd, const QString &campaign,
                                const std::function<void(const QString &line)> &log,
                                const std::function<void(qint32 rows)> &onWindowRow)
{
    SP_MakeCampaignWorkTable(db, r, campaign);
    const QString work = quoteId(r.workTable);
    VisitedMemberList visited;
    qint32 visitors = 0, rows = 0;
    Statement window =
        db.prepare(QStringLiteral("SELECT M2CusCod FROM %1 WHERE M2BuyYmd >= ? AND M2BuyYmd <= ?").arg(work));
    window.bind(1, plannedDate);
    window.bind(2, windowEnd);
    while (window.next()) {
        if (onWindowRow)
            onWindowRow(++rows);
        // Rows for members A, B, A leave visitors at 2 and log two lines, while onWindowRow has
        // been told 1, 2 and 3.
        SP_CountVisitorOnce(visited, campaign, window.text(0), visitors, log);
    }
    return visitors;
}

double visitorRate(qint64 visitors, qint64 sent)
{
    // Dividing as doubles keeps the fraction: 30 of 120 gives 0.25, not 0.
    return sent > 0 ? double(visitors) / double(sent) : 0.0;
}

} // namespace workbooks
