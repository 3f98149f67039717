#include "workbooks/campaign/campaigntemplates.h"
#include "workbooks/campaign/effectiveness.h"

namespace workbooks {

QList<excel::TemplateDefinition> campaignTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    // One line per writer pair.
    out.append(effectivenessTemplateDefinitions());
    return out;
}

} // namespace workbooks
