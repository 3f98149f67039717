#include "workbooks/campaign/campaigntemplates.h"
#include "workbooks/campaign/effectiveness.h"
#include "workbooks/campaign/sendhistory.h"

#include "workbooks/campaign/visittrend.h"

namespace workbooks {

QList<excel::TemplateDefinition> campaignTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    out << visitTrendTemplateDefinitions();
    // One line per writer pair.
    out.append(effectivenessTemplateDefinitions());
    out.append(sendHistoryTemplateDefinitions());
    return out;
}

} // namespace workbooks
