#include "excel/cells.h"

#include "common/files.h"
#include "common/msgbox.h"

#include <QFileInfo>
#include <QDir>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace excel {

QString ColumnLetters(int column)
{
    QString letters;
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar('A' + (n - 1) % 26));
    return letters;
}

QString SP_RangeAddress(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    return ColumnLetters(firstColumn) + QString::number(firstRow) + QLatin1Char(':') + ColumnLetters(lastColumn) +
           QString::number(lastRow);
}

QString SP_SpecialFolderPath(int folder)
{
    if (folder != DocumentsFolder)
        return QString();
    QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty() || !QDir(path).exists())
        return QString();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString documentsOrHomeFolder()
{
    const QString docs = SP_SpecialFolderPath(DocumentsFolder);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

namespace {
// Whether a file can be made in the folder: tried, since the permission bits
// do not tell (a read-only mount, another owner's folder).
bool folderWritable(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tavwrite-XXXXXX")));
    return probe.open();
}

QString refuse(QLineEdit *box, const QString &message)
{
    box->setFocus();
    msgbox::show(message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), box->window());
    return QStringLiteral("NG");
}
} // namespace

QString completedOutputBookName(const QString &typed)
{
    // A name without a folder, and one whose folder is not a full path
    // ("売上/年間"), goes into the user's documents folder (the home folder
    // when there is none), never into the program folder the programs run
    // in; folders are separated by "/" on this system.
    const QString name = typed.trimmed();
    return QDir::isRelativePath(name) ? documentsOrHomeFolder() + QLatin1Char('/') + name : name;
}

QString SP_CheckOutputBookName(QLineEdit *box)
{
    const QString name = box->text().trimmed();
    if (name.isEmpty())
        return refuse(box, QStringLiteral("指定して下さい"));
    // The name is checked where the book will go, not in the folder this
    // program runs in.
    const QString completed = completedOutputBookName(name);
    if (SP_CheckFileName(completed) == QLatin1String("NG"))
        return refuse(box, QStringLiteral("正しいファイル名ではありません"));
    if (completed != name)
        box->setText(completed);
    const QString folder = SP_SplitPath(completed).folder;
    const QString extension = SP_SplitPathExt(name).extension;
    if (!extension.isEmpty() && extension.toUpper() != QLatin1String("XLS")) {
        box->setFocus();
        msgbox::show(QStringLiteral("エクセルファイル(XLS)以外は扱えません。"), msgbox::Icon::None, msgbox::Buttons::Ok,
                     QString(), box->window());
        return QStringLiteral("NG");
    }
    // Found now rather than when the finished book cannot be saved.
    if (!folderWritable(folder))
        return refuse(box, QStringLiteral("保存先のフォルダに書き込めません"));
    return QStringLiteral("OK");
}

QString quotedSheetName(const QString &sheet)
{
    QString inner = sheet;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString r1c1Reference(const QString &sheet, int firstRow, int firstCol, int lastRow, int lastCol)
{
    QString ref = QStringLiteral("=%1!R%2C%3").arg(quotedSheetName(sheet)).arg(firstRow).arg(firstCol);
    if (firstRow != lastRow || firstCol != lastCol)
        ref += QStringLiteral(":R%1C%2").arg(lastRow).arg(lastCol);
    return ref;
}

QString a1Reference(const QString &sheet, const QString &cell)
{
    return quotedSheetName(sheet) + QLatin1Char('!') + cell;
}

QString bookPathWithExtension(const QString &path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".xls") : path;
}

QString withXlsExtension(const QString &fileName)
{
    const QString padded = QStringLiteral("     ") + fileName;
    if (padded.at(padded.size() - 4) != QLatin1Char('.'))
        return fileName + QStringLiteral(".XLS");
    return fileName;
}

QString SP_ChooseOutputBook(QWidget *parent, QLineEdit *box, QString &folder)
{
    const DialogResult d = SP_ShowSaveDialog(parent, folder, QString(), QStringLiteral("*.XLS"), QString());
    if (d.status != QLatin1String("OK"))
        return QString();
    const QString name = withXlsExtension(d.fileName);
    QString dir = d.folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    box->setText(dir + name);
    folder = d.folder;
    return name;
}

} // namespace excel
