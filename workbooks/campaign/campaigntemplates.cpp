/*
 * Joins the template lists of four campaign modules into one, in call order. No definition is
 * built here, so the templates of a further module must be appended by hand.
 */
#include "workbooks/campaign/campaigntemplates.h"
#include "workbooks/campaign/effectiveness.h"
#include "workbooks/campaign/numbercontent.h"
#include "workbooks/campaign/sendhistory.h"
#include "workbooks/campaign/visittrend.h"

namespace workbooks {

QList<excel::TemplateDefinition> campaignTemplateDefinitions()
{
    QList<excel::TemplateDefinition> out;
    out << numberContentTemplates();
    out << sendHistoryTemplateDefinitions();
    out << effectivenessTemplateDefinitions();
    out << visitTrendTemplateDefinitions();
    return out;
}

} // namespace workbooks
