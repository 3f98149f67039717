#pragma once
// The office process behind one application object: started headless in a
// process group of its own with a private profile and pipe by a small guard
// process that ends the whole group when this program ends in any way (also
// when it is killed) or asks it to. Every instance is registered in the
// instance folder with the program that owns it, so that another program of
// the suite can find an office left behind by a program that has ended, and
// leaves the office of a program still at work alone.
#include <QString>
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

// How many instances of this program did not end cleanly when they were quit
// (the office crashed on its way out, or had to be killed).
int officeUncleanEnds();

// Folder holding the private profiles of the instances of one installation:
// the work folder's TAVOFFICE/ when a program runs in an installation, else
// one in the temporary folder.
QString officeInstanceFolder();

} // namespace excel
