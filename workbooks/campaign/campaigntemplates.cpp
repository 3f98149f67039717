#include "workbooks/campaign/campaigntemplates.h"
#include "workbooks/campaign/visittrend.h"

namespace workbooks {

QList<excel::TemplateDefinition> campaignTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    // One line per writer pair.
    out << visitTrendTemplateDefinitions();
    return out;
}

} // namespace workbooks
