#pragma once
// Counting the visitors of a campaign: a member who came several times in the
// window counts once, however many point-history rows match.
#include <QSet>
#include <QString>
#include <functional>

class Database;

namespace workbooks {

class VisitedMemberList {
public:
    void clear() { seen_.clear(); }
    // True when the member was not in the list yet (and is now).
    bool add(const QString &member);
    int count() const { return int(seen_.size()); }

private:
    QSet<QString> seen_;
};

// One row of a campaign's window query: a member not yet counted for the
// campaign is added to the list and the campaign's visitors grow by one; with
// a log, its line "<campaign>,<member>," is written. Status always "OK".
QString SP_CountVisitorOnce(VisitedMemberList &list, const QString &campaign, const QString &member, qint32 &visitors,
                            const std::function<void(const QString &line)> &log = {});

// Where a campaign's recipients are kept, and the work table that receives
// their point history for the campaign in hand.
struct CampaignRecipients {
    QString historyTable, historyNumber, historyMember; // MB_お客様ＤＭ履歴, MBDmmBan, MBKaiBan
    QString workTable;                                  // WorkDM抽出A
};
// The work table made again (dropped first) from the campaign's recipients
// joined with their whole point history; it stays for the next run to drop.
void SP_MakeCampaignWorkTable(Database &db, const CampaignRecipients &recipients, const QString &campaign);

// The visitors of one campaign: the work table is made again from the
// campaign's recipients joined with their whole point history (it stays for
// the next run to drop), then every member with a row dated from the planned
// date to the window end, both included, counts once.
qint32 SP_CountCampaignVisitors(Database &db, const CampaignRecipients &recipients, const QString &plannedDate,
                                const QString &windowEnd, const QString &campaign,
                                const std::function<void(const QString &line)> &log = {},
                                const std::function<void(qint32 rows)> &onWindowRow = {});

// Visitors as a share of those sent to: 0 when nothing was sent.
double visitorRate(qint64 visitors, qint64 sent);

} // namespace workbooks
