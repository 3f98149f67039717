#pragma once
// The template books of the workbook writers, from their definitions here.
#include "excel/templatebooks.h"

#include <QList>

namespace workbooks {

QList<excel::TemplateDefinition> workbookTemplateDefinitions();

// Registers them with the template-book generator (once).
void addWorkbookTemplates();

} // namespace workbooks
