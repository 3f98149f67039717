#include "excel/templatebooks.h"

#include "excel/presence.h"
#include "excel/spreadsheet.h"

#include <QDir>
#include <QFile>

namespace excel {

namespace {

// TAVYS03X.EXL: the model of the index sheet that the combine and index tools
// copy in front of a book; they write rows 1 and 2 and from row 3 down.
void buildSheetIndexTemplate(Workbook &book)
{
    auto s = book.sheet(1);
    s->setName(QString::fromUtf8(IndexModelSheet));
    s->setFontName(QStringLiteral("A1:C3"), QStringLiteral("IPAPGothic"));
    s->setFontSize(QStringLiteral("A1"), 14);
    s->setFontBold(QStringLiteral("A1"), true);
    s->setFontSize(QStringLiteral("A2:C2"), 10);
    s->setInteriorColorIndex(QStringLiteral("A2:C2"), 35);
}

// TAVYS04X.EXL: one worksheet whose page setup the page-setup tool starts from.
void buildPageSetupTemplate(Workbook &book)
{
    auto s = book.sheet(1);
    s->setName(QStringLiteral("ページ設定"));
    s->setValue(1, 1, QStringLiteral("このシートのページ設定を各ブックに反映します。"));
    s->setPageSetup(QStringLiteral("PaperSize"), 9);
    s->setPageSetup(QStringLiteral("Orientation"), 1);
}

QList<TemplateDefinition> &added()
{
    static QList<TemplateDefinition> list;
    return list;
}

} // namespace

QList<TemplateDefinition> templateDefinitions()
{
    QList<TemplateDefinition> all = {
        {QStringLiteral("TAVYS03X"), buildSheetIndexTemplate},
        {QStringLiteral("TAVYS04X"), buildPageSetupTemplate},
    };
    for (const TemplateDefinition &d : added()) {
        bool replaced = false;
        for (TemplateDefinition &a : all)
            if (a.program == d.program) {
                a = d;
                replaced = true;
            }
        if (!replaced)
            all << d;
    }
    return all;
}

void addTemplateDefinitions(const QList<TemplateDefinition> &definitions) { added() << definitions; }

QString templateBookPath(const QString &programFolder, const QString &program)
{
    QString folder = programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + program + QStringLiteral(".EXL");
}

void setModelPrint(Workbook &book)
{
    for (int i = 1; i <= book.sheetCount(); ++i) {
        auto sheet = book.sheet(i);
        // A sheet with its chart prints one page wide, so a chart beside its
        // table is never cut off from it; the rows run on down as they grow.
        if (!sheet->chartNames().isEmpty() && sheet->pageSetup(QStringLiteral("FitToPagesWide")).toInt() == 0) {
            sheet->setPageSetup(QStringLiteral("FitToPagesWide"), 1);
            sheet->setPageSetup(QStringLiteral("FitToPagesTall"), 0);
        }
    }
}

void writeTemplateBook(Application &app, const TemplateDefinition &definition, const QString &programFolder)
{
    auto book = app.add();
    definition.build(*book);
    setModelPrint(*book);
    book->sheet(1)->activate();
    book->saveAs(templateBookPath(programFolder, definition.program), FileFormat::Excel97);
    book->close();
}

bool writeTemplateBooks(const QString &programFolder, QString *error)
{
    if (!SP_IsExcelInstalled())
        return true;
    try {
        auto app = createApplication();
        for (const TemplateDefinition &d : templateDefinitions())
            writeTemplateBook(*app, d, programFolder);
        app->quit();
    } catch (const Error &e) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}

} // namespace excel
