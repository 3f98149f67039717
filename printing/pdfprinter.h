#pragma once
// PDF output offered as a printer of its own in every printer choice, so a
// shop without a printer still gets its lists and cards on paper later: the
// user names the file (in the documents folder unless told otherwise), the
// page engine writes the pages into it like onto any printer, and the file is
// opened with the desktop's PDF viewer when the document is done.
//
// Unattended runs (scripts, tests) set TAV_PDF_OUTPUT to a folder: the file then
// goes there under its proposed name without asking, and no viewer is opened.
#include <QString>
#include <functional>

class QWidget;

namespace printing::printers {

// The entry of the PDF output in printer lists.
QString pdfPrinterName();
bool isPdfPrinter(const QString &name);

// The file proposed for a document of the program, e.g. "TAVP400P_20240131_093005.pdf".
QString proposedPdfName(const QString &program);
// Asks the user for the PDF file; empty when the user cancelled. A name without
// ".pdf" gets it.
QString choosePdfFile(const QString &program, QWidget *parent = nullptr);
// Opens a finished PDF file with the desktop's viewer (not in unattended runs).
// Returns the message for the screen to show when no viewer could open it
// (where the file was saved); empty when it was opened or nothing is to be said.
QString openFinishedPdf(const QString &path);
QString noViewerMessage(const QString &path);
// Replaces the viewer (tests); an empty function restores the desktop's.
void setPdfOpener(std::function<void(const QString &path)> opener);

} // namespace printing::printers
