#pragma once
// The template books of the campaign writers.
#include "excel/templatebooks.h"

#include <QList>

namespace workbooks {

QList<excel::TemplateDefinition> campaignTemplateDefinitions();

} // namespace workbooks
