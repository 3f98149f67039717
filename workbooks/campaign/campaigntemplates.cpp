#include "workbooks/campaign/campaigntemplates.h"

namespace workbooks {

QList<excel::TemplateDefinition> campaignTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    // One line per writer pair.
    return out;
}

} // namespace workbooks
