#include "workbooks/campaign/campaigntemplates.h"
#include "workbooks/campaign/numbercontent.h"

namespace workbooks {

QList<excel::TemplateDefinition> campaignTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    // One line per writer pair.
    out << numberContentTemplates();
    return out;
}

} // namespace workbooks
