#pragma once
// The template books of the workbook writers, from their definitions here.
#include "excel/templatebooks.h"

#include <QList>
#include <QStringList>

namespace workbooks {

QList<excel::TemplateDefinition> workbookTemplateDefinitions();

// The template of a list writer: the model sheet with the column headings in
// row 1, and the condition sheet with its heading style in C1.
void buildHeadingListTemplate(excel::Workbook &b, const QStringList &headings);

// Registers them with the template-book generator (once).
void addWorkbookTemplates();

} // namespace workbooks
