#include "workbooks/campaign/visitors.h"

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

double visitorRate(qint64 visitors, qint64 sent)
{
    return sent > 0 ? double(visitors) / double(sent) : 0.0;
}

} // namespace workbooks
