#include "printing/pdfprinter.h"

#include "common/files.h"
#include "common/outside.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

namespace printing::printers {

namespace {
std::function<void(const QString &)> &opener()
{
    static std::function<void(const QString &)> o;
    return o;
}
QString unattendedFolder() { return qEnvironmentVariable("TAV_PDF_OUTPUT"); }
} // namespace

QString pdfPrinterName() { return QStringLiteral("PDF ファイルに出力"); }

bool isPdfPrinter(const QString &name) { return name == pdfPrinterName(); }

QString proposedPdfName(const QString &program)
{
    const QString stem = program.trimmed().isEmpty() ? QStringLiteral("印刷") : program.trimmed();
    return stem + QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_hhmmss")) + QStringLiteral(".pdf");
}

QString choosePdfFile(const QString &program, QWidget *parent)
{
    const QString name = proposedPdfName(program);
    if (const QString folder = unattendedFolder(); !folder.isEmpty())
        return QDir(folder).filePath(name);
    // The documents folder, or the home folder of a user who has none.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir(documents).exists())
        documents = QDir::homePath();
    // The shared save dialog, so tests answer it like every other file question.
    const DialogResult d = SP_ShowSaveDialog(parent, documents, name, QStringLiteral("*.pdf"), QStringLiteral("pdf"));
    if (d.status != QLatin1String("OK") || d.fileName.isEmpty())
        return QString();
    QString chosen = QDir(d.folder).filePath(d.fileName);
    if (!chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".pdf");
    return chosen;
}

QString noViewerMessage(const QString &path)
{
    return QStringLiteral("PDF ファイルを表示するプログラムが見つかりません。") + QLatin1Char('\r') + savedFileLocationText(path);
}

QString openFinishedPdf(const QString &path)
{
    if (opener()) {
        opener()(path);
        return QString();
    }
    if (!unattendedFolder().isEmpty())
        return QString();
    // A desktop without a PDF viewer still has the file: the user must learn where it went.
    if (SP_ShellExecute(nullptr, path, QString(), QString()) <= 32)
        return noViewerMessage(path);
    return QString();
}

void setPdfOpener(std::function<void(const QString &)> o) { opener() = std::move(o); }

} // namespace printing::printers
