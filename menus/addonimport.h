#pragma once
// Import of features sold separately (FRM_TAVM9103): the add-on medium holds
// QXEXP/QXEXP01.QXS (an LHA archive of program files) and optionally
// QXEXP/QXEXP01.NXT (first line: the program to start afterwards). The archive
// is unpacked into a staging folder under the data folder and its files copied
// into the program folder. Only what the archive holds goes there: an archive
// with absolute member names or ".." is refused whole, the import says when a
// member did not unpack or copy, and the follow-up program, a program code of
// the program folder, starts only after a complete import.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace addon {

// A "drive" of the drive list: a mounted volume.
struct Volume {
    QString root;  // mount point, ends with "/"
    QString label; // volume name; may be empty
};
// The mounted volumes (QStorageInfo), or what a test put in their place.
using VolumeLister = std::function<QList<Volume>()>;
void setVolumeLister(VolumeLister lister); // empty: the real volumes again
QList<Volume> mountedVolumes();

// Entry of the drive list: the root, then the label in brackets.
QString driveText(const Volume &v);

// Files of the medium: root & "QXEXP/QXEXP01.QXS" and "QXEXP/QXEXP01.NXT"
// (a name the medium spells in other letter case is found too).
QString archivePath(const QString &root);
QString followUpPath(const QString &root);
// data folder & "upd/"; the staging folder is that & "UPDATE".
QString stagingParent();

QString noDriveMessage();      // "ドライブが指定されていません。"
QString noMediumMessage();     // "別売機能のCD-ROMが見つかりません"
QString confirmMessage();      // "別売機能を取り込みます" CR "よろしいですか"
QString doneMessage();         // "正常に終了しました" CR
QString badArchiveMessage();   // "正常な拡張用ファイルではありません"

// First line of the follow-up file; "" when missing, empty or unreadable.
QString readFollowUpLine(const QString &path);

struct FollowUp {
    QString code;    // program code to start; empty when none
    QString message; // why the line was not taken; empty when fine
};
// The follow-up line as a program of the program folder: letters, digits and
// "_" (a trailing ".EXE" is left out); a folder, a drive or arguments are refused.
FollowUp followUpProgram(const QString &line);

struct InstallResult {
    QString result;        // "FOK" after a complete import, else "NG"
    QString message;       // what went wrong
    QStringList installed; // file names copied into the program folder
};
// Empties the staging folder (stagingParentFolder & "UPDATE"), unpacks the
// archive into it ("e -cm"), copies each file into programFolder (replacing
// one of the same name through a temporary name) and deletes it from the
// staging folder. Stops at the first file that cannot be copied.
InstallResult SP_InstallAddOnArchive(const QString &archive, const QString &stagingParentFolder,
                                     const QString &programFolder);

// Ordinary, not hidden files of a folder matching the pattern ("*.*"), names only.
QStringList SP_ListFolderFiles(const QString &folder, const QString &pattern);

// FRM_TAVM9103.
class AddOnImportForm : public QWidget {
    Q_OBJECT
public:
    explicit AddOnImportForm(QWidget *menuForm, QWidget *parent = nullptr);
    QComboBox *Drive1;
    QPushButton *cmdF12;
    QLabel *cmdESC;
    // Fills the drive list (the chosen drive stays chosen when it is still there).
    void refreshDrives();
    // F12: the import. Ends the program when a follow-up program is started.
    void SP_ImportAddOns();
    // Esc: back to the menu, nothing imported.
    void SP_CloseAddOnImport();
    // The result of the last import ("" before the first one).
    const InstallResult &lastResult() const { return m_last; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_menuForm;
    bool m_loaded = false;
    InstallResult m_last;
};

} // namespace addon
