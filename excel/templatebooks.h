#pragma once
// Template books <program>.EXL of the workbook programs: model sheets, named
// cells and charts that the programs copy and fill. Each book is made from a
// definition in code and saved in the 97-2003 workbook format into the
// program folder (by the installer, and by tests on the fly).
#include <QList>
#include <QString>
#include <functional>

namespace excel {

class Application;
class Workbook;

struct TemplateDefinition {
    QString program;                      // the book is <program>.EXL
    std::function<void(Workbook &)> build; // fills a new book with one sheet
};

// Every template book of the suite. The tools' own are here; each workbook
// writer adds its definition with addTemplateDefinitions before the books are
// written (TAVSETUP does so for all).
QList<TemplateDefinition> templateDefinitions();
void addTemplateDefinitions(const QList<TemplateDefinition> &definitions);

QString templateBookPath(const QString &programFolder, const QString &program);

// The print of the model sheets as the programs' books print them: no header
// or footer of the application's own (a new book has none), a sheet carrying
// charts fitted to one page wide unless its definition fitted it otherwise.
void setModelPrint(Workbook &book);

// Writes one template book with the application (replacing an older one).
// Error when it cannot be made.
void writeTemplateBook(Application &app, const TemplateDefinition &definition, const QString &programFolder);
// Writes every template book into the program folder. Without the office
// nothing is written and the result is still true (the workbook programs say
// then that the office is missing); false with a reason on a failure.
bool writeTemplateBooks(const QString &programFolder, QString *error);

// The index model sheet of the tools' template book TAVYS03X.EXL.
inline constexpr const char *IndexModelSheet = "シート一覧";

} // namespace excel
