#pragma once
// The "保守" items of the pack menus: the pack's operation manual, its sample
// workbook (opened from a copy in the temporary folder, so the shipped file is
// never opened itself), and the About box with the version and its history.
// The documents lie in the program folder; the About box of the
// data-maintenance menu is the same box over its own version file.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace packextras {

// Documents and About box of one pack (names as they lie in the program folder).
struct PackDocuments {
    QString manual;       // "ルモV1メール収集パックマニュアル.pdf"
    QString sample;       // shipped sample workbook; empty when the pack has none
    QString sampleCopy;   // name of the copy in the temporary folder
    QString versionFile;  // "verdata_t.dat"
    QString aboutForm;    // objectName of the About box, "FRM_TAVZM102"
    QString aboutTitle;   // pack title in the About box, "ルモ メール収集パック"
};

inline constexpr int MaxHistoryLines = 30000;

struct VersionText {
    bool found = false;
    QString version;      // line 1, trimmed
    QStringList history;  // lines 2 to 30,001 as they are
};
// Reads a version file (CP932 lines). A missing or unreadable file gives found false.
VersionText readVersionFile(const QString &path);

QString waitCaption();            // "お待ちください"
QString noAssociationText();      // "関連づけされたプログラムが無いためとりだせません"
QString tempFileFailureText();    // "一時ファイルの作成ができませんでした"
QString noMaintenanceRightText(); // "保守が可能な者以外は使用できません"
// The open-failure message: the number (a blank before one that is not
// negative), a blank, the description, a blank, CR, the fixed text.
QString openFailureMessage(int number, const QString &description, const QString &fixedText);
// The message for a manual or sample that is not there: that it is missing,
// and which file (no associated program is to blame).
QString missingDocumentMessage(const QString &path);
// The message when a version file is not there.
QString missingVersionFileMessage(const QString &path);

// The maker's support page (the installation's support address, as the
// start-up screen links to it) and the support e-mail address (line 2 of the
// same file, else the shipped one).
QString supportPageAddress();
QString supportMailAddress();

// What opens a document with its associated program (SP_ShellExecute; tests
// put another one in). Returns the shell's number: above 32 on success.
using DocumentOpener = std::function<qint16(QWidget *owner, const QString &path)>;
void setDocumentOpener(DocumentOpener opener); // empty: SP_ShellExecute again

struct OpenResult {
    bool ok = false;
    QString path;    // the document opened (the copy, for a sample)
    QString message; // the open-failure message when not ok
};
// Opens the manual of the program folder.
OpenResult openManual(QWidget *owner, const QString &programFolder, const QString &manualName);
// Copies the sample to tempFolder & copyName (replacing an older copy) and opens the copy.
OpenResult openSample(QWidget *owner, const QString &programFolder, const QString &sampleName,
                      const QString &copyName, const QString &tempFolder);
// The temporary folder: TEMP, else TMP, with a trailing "/".
QString temporaryFolder();

// The item on the current menu form reads "お待ちください" while the document
// opens; a failure shows its message. True when opened.
bool SP_OpenPackManual(QWidget *menuForm, const PackDocuments &pack);
bool SP_OpenPackSample(QWidget *menuForm, const PackDocuments &pack);

// The About box (5,955 x 3,195 twips, caption "LUMOについて").
class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(const QString &formName, const QString &packTitle, QWidget *parent = nullptr);
    void fill(const VersionText &text);
    QLabel *lblVer;
    QListWidget *List1;
    QPushButton *cmdSyo;
    QPushButton *Command1;
    QLabel *Label3;
    // "詳細": the box grows downwards over the history.
    void showDetails();


protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_placed = false;
};

// The About item: refused without the maintenance right (the level of the
// login record in the context); otherwise the box of the form name, made once
// and refilled on each call, shown without being modal. A missing version file
// is named in a message; the box then shows an empty version. Returns the box,
// nullptr when refused.
AboutBox *SP_ShowPackAboutBox(QWidget *menuForm, const PackDocuments &pack, bool checkLevel = true);

} // namespace packextras
