#pragma once
// The office process behind one application object: started headless in a
// process group of its own with a private profile and pipe by a small guard
// process that ends the whole group when this program ends in any way (also
// when it is killed) or asks it to. Every instance is registered in the
// instance folder with the program that owns it, so that another program of
// the suite can find an office left behind by a program that has ended, and
// leaves the office of a program still at work alone.
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

namespace excel {

class OfficeProcess {
public:
    OfficeProcess() = default;
    ~OfficeProcess(); // ends the office
    OfficeProcess(const OfficeProcess &) = delete;
    OfficeProcess &operator=(const OfficeProcess &) = delete;

    // Starts the office; Error when it cannot be started.
    void start();
    // The URL that connects to the instance's component context.
    QString connectUrl() const;
    bool alive() const;
    // Waits up to waitMs for the office to end by itself; true when it has.
    bool waitForEnd(int waitMs);
    // Ends the process group (after a grace period of waitMs for an office
    // told to terminate), reaps it, stops the guard and removes the profile.
    void end(int waitMs = 0);
    // After end(): the office had ended by itself with success, not crashed
    // and not killed.
    bool endedCleanly() const { return m_ended == 1; }
    pid_t groupId() const { return m_pid; }
    // Notes the office's pipes once it is up (they are in the system's
    // temporary folder, which the office leaves them in when it is killed):
    // they go when the office has ended, however this program ends.
    void notePipes();
    QString profileFolder() const { return m_profile; }

private:
    pid_t m_pid = -1;
    pid_t m_guard = -1;
    int m_guardPipe = -1;
    int m_statusPipe = -1;
    int m_ended = 0;
    void readEnd();
    QString m_profile;
    QString m_pipeName;
};

// The office pipes (sockets named OSL_PIPE_... in the system's temporary
// folder) the processes hold open.
QStringList officePipesOf(const QList<qint64> &processes);

// How many instances of this program did not end cleanly when they were quit
// (the office crashed on its way out, or had to be killed).
int officeUncleanEnds();

// Folder holding the private profiles of the instances of one installation:
// the work folder's TAVOFFICE/ when a program runs in an installation, else
// one in the temporary folder.
QString officeInstanceFolder();

// Whether another office holds the book open: its lock file (".~lock.<name>#"
// beside it, naming the profile of the office that wrote it) names an office
// still at work. That is a suite office whose program runs, or whose end
// cannot be told here (another computer's, another account's whose instance
// folder is closed to this one), or one outside the suite: on another
// computer, or on this one while an office runs there that may be the one (an
// outside lock of this computer that no running office can have written is
// left over). A lock of an ended suite office, and one of
// ownProfile (the caller's own office, profileFolder()), hold nothing.
// A lock that names no office (empty, cut short, not an office's) holds the
// book as well: who wrote it cannot be told, and the office itself takes the
// book for in use then.
bool bookHeldByAnotherOffice(const QString &bookPath, const QString &ownProfile = QString());
// Why the book at that path (a file, not a link) is not to be written, for
// the user to see to; empty when nothing speaks against it. A lock that names
// no office, and other names of the book (hard links), which a saved book put
// in its place would leave with the older one. ownLock: the lock beside the
// book is known to be the one the caller's own office made when it opened the
// book (on a full disk it may hold no byte), which holds nothing for it.
QString bookRefusalReason(const QString &bookFile, bool ownLock = false);
// Who holds the book open, as the lock beside it names them: the computer
// and the user ("<computer> で <user> が開いています"); the lock itself when
// it names nobody.
QString bookHolder(const QString &bookPath);
// The lock file of a book: ".~lock.<name>#" beside it.
QString bookLockFile(const QString &bookPath);
// The book's lock file when it is there and names no office; empty otherwise.
QString lockNamingNoOffice(const QString &bookPath);

// The folder beside a book in which this program's save writes the book
// before it is put in place (with the office's own temporary files and
// locks): its name tells the program, so that what a save cut off by a
// kill leaves is known for ours.
// A use other than the save (a run's working copy) gives a folder of its
// own, told apart by that word.
QString saveFolderBeside(const QString &bookPath, const QString &use = QString());
// Makes that folder (private to this user) with the suite's mark inside, in
// place of one an earlier save of this program left; 0, or the errno value.
int makeSaveFolder(const QString &folder);
// The folder is a save folder of the suite: it holds the suite's mark.
bool isSaveFolder(const QString &folder);
// Removes what suite programs that have ended left in the book's folder: the
// folders of their saves (those with the suite's mark), and the locks of
// their offices on this computer.
// Nothing else there is touched: not another program's, nor a user's file.
void removeLeftoversBeside(const QString &bookPath);

// The office's program folder, the one that holds its bootstrap file
// (fundamentalrc) and soffice.bin: behind the office command found on PATH
// (through its links, or the paths a start script of a package or a shop
// names), else the first of the usual install folders that holds an office;
// empty when there is none or no command.
QString officeProgramFolder();
// For tests: the install folders looked at when the command leads to no
// program folder; without a value, the usual ones.
void setOfficeInstallFolders(const std::optional<QStringList> &folders);

// The bootstrap file of that office, as the URL the local UNO context takes;
// empty when there is no office.
QString officeBootstrapUrl();
// Gives this process that bootstrap (URE_BOOTSTRAP) before its local UNO
// context is made; the office started never gets it. False when there is no
// office to take it from.
bool useOfficeBootstrap();

} // namespace excel
