#pragma once
// File-system services every program shares: the test before a file is used,
// the check of a file name the user typed, missing folders, path splitting, the
// sorted listing, the save and open dialogs, and the paths of the campaign files.
// Folders here are separated by "/" and a folder text ends with "/".
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

class QListWidget;
class QWidget;

// ---- Tests of files and names --------------------------------------------

struct OpenTest {
    QString status;  // "OK" or "NG"
    QString message; // why the file cannot be used; empty when "OK"
};
// Whether the file can be used: it opens for reading, or it does not exist yet
// in a folder that does (a new file may be made there).
OpenTest testOpenFile(const QString &path);
// The same, showing the reason in a message box when the file cannot be used.
QString SP_TestOpenFile(const QString &path);

// Check of a path the user typed for an output file: "OK" or "NG", no message.
// The name (the part after the last "/") must not hold "," "*" "?" "<" ">" "|",
// more than one ":" or ":" followed by two "\", and must not be a device name
// such as PRN or COM1 (with any extension, in any case).
QString SP_CheckFileName(const QString &path);

// "OK" when the folder exists. Mode "CHK" only tests; any other mode creates the
// folder (one level, its parent must exist) and gives "NG" when that fails.
QString SP_EnsureFolder(const QString &mode, const QString &folder);

// ---- Paths ----------------------------------------------------------------

struct SplitPathResult {
    QString folder; // up to and including the last "/"; empty when there is none
    QString name;
};
SplitPathResult SP_SplitPath(const QString &path);

struct SplitPathExtResult {
    QString folder;
    QString name;      // the file name without its last "." and extension
    QString extension; // after the last "." of the file name; "" when it has none
};
SplitPathExtResult SP_SplitPathExt(const QString &path);

struct ListedFiles {
    QStringList names; // ascending by character code, at most the capacity asked for
    int count = 0;     // number of files found, at most ListFilesLimit
};
constexpr int ListFilesLimit = 900;
// Ordinary files matching the pattern ("folder/*.DAT"; "*" and "?" wildcards,
// letters matched without regard to case), names without their folder.
ListedFiles SP_ListFiles(const QString &pattern, int capacity = ListFilesLimit);

// ---- Save and open dialogs ------------------------------------------------

namespace filedialog {

// Flags of the dialogs, as the callers combine them.
enum Flag : int {
    OverwritePrompt = 2,
    HideReadOnly = 4,
    NoChangeDir = 8,
    AllowMultiSelect = 512,
    PathMustExist = 2048,
    FileMustExist = 4096,
    Explorer = 524288,
    LongNames = 2097152,
};

// Filter of the open dialogs when the caller gives none: pairs of description
// and pattern, separated by "|".
QString defaultFilter();

struct Request {
    bool save = false;   // save dialog; otherwise an open dialog
    QString title;
    QString filter;      // "description|pattern|description|pattern..."
    QString defaultExt;
    QString initDir;
    QString fileName;
    int flags = 0;
    QWidget *parent = nullptr;
};

// Shows a dialog. The answer is the chosen file as a full path; with several
// files chosen, the folder and the names separated by NUL characters.
// nullopt when the user cancelled.
using Runner = std::function<std::optional<QString>(const Request &)>;
// Replaces the dialog (tests); an empty runner restores the real one.
void setRunner(Runner runner);
// The real dialog (QFileDialog).
std::optional<QString> runQtDialog(const Request &request);

// For tests: records every request and answers with the given texts in turn
// (nullopt = cancel). Restores the real dialog when destroyed.
class Recorder {
public:
    Recorder();
    ~Recorder();
    QList<Request> requests;
    QList<std::optional<QString>> answers; // taken from the front; cancel when empty
};

} // namespace filedialog

struct DialogResult {
    QString status; // "OK" or "NG" (cancelled)
    QString folder;
    QString fileName;
};
DialogResult SP_ShowSaveDialog(QWidget *parent, const QString &initDir, const QString &fileName,
                               const QString &pattern, const QString &defaultExt);
DialogResult SP_ShowOpenDialog(QWidget *parent, const QString &initDir, const QString &fileName,
                               const QString &pattern, const QString &defaultExt);
// Like the open dialog, with the filter given whole ("desc|pattern|...").
DialogResult SP_ChooseOpenFile(QWidget *parent, const QString &initDir, const QString &fileName,
                               const QString &filter, const QString &defaultExt);

struct ChooseFilesResult {
    QString status;   // "OK" or "NG"
    QString folder;
    QString fileName; // set when one file was chosen
    QString fileText; // the dialog's answer as it came
    QStringList added; // the full paths added to the list
};
// Open dialog for one or several files; the chosen paths are added to the list
// (which is not emptied first; it may be null).
ChooseFilesResult SP_ChooseFilesToList(QWidget *parent, QListWidget *list, const QString &initDir,
                                       const QString &fileName, const QString &pattern,
                                       const QString &defaultExt);

// ---- Campaign files ---------------------------------------------------------
// Named by the campaign number text as the caller gives it (five digits).

QString SP_DmConditionFilePath(const QString &number);
QString SP_DmTargetFilePath(const QString &number);
QString SP_MailConditionFilePath(const QString &number);
QString SP_MailTargetFilePath(const QString &number);
QString SP_MailBodyFilePath(const QString &number);

enum class CampaignKind { DirectMail, Mail };
// Where a campaign made from analysis results records its source workbook: in
// the target-list folder of the program's kind.
QString SP_AnalysisTargetFilePath(const QString &number, CampaignKind kind);

// "BUN" for the heading of a campaign made from analysis results, else "".
QString SP_AnalysisPackKind(const QString &heading);

// ---- Reasons of failures ---------------------------------------------------

// A short Japanese reason for a refusal of the file system (an errno value),
// as the shop reads it after the path concerned; otherwise for a value
// without a reason of its own. The system's own texts are English.
QString fileErrorReason(int error, const QString &otherwise);
// ENOSPC when the disk of folder (one that exists) has no room or no file
// left, else 0: the reason of a failure whose own errno was lost on the way.
int diskFullError(const QString &folder);

// ---- Access by other accounts -------------------------------------------
// Customer data, login files and backups are for the installation's owner and
// its group only: no other account of the machine may read or write them.

// The process's umask also takes every permission from other accounts, so
// that whatever the program creates from now on is private to owner and group.
// A write past the file size the account may write then fails (EFBIG) and is
// told, rather than ending the program.
void keepNewFilesPrivate();
// The umask the program had before keepNewFilesPrivate widened it (the
// present one when it has not): the user's. Every program it starts gets it
// (startForUser): the office, which makes its folders for every account of
// the computer with it as it would outside, and another program of the suite,
// which so takes the same for the user's, however many menus lie between.
mode_t startingUmask();
// A permission mode (the low nine bits) as a file of the installation gets it:
// without what the umask takes away and without any permission for others.
int privateMode(int mode);
// Takes every permission for other accounts from the file, or from the folder
// and everything below it; symbolic links are left alone. False when a mode
// could not be changed.
bool makePrivate(const QString &path);
