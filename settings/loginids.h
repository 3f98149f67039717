#pragma once
// Keeping the login IDs of S1PASID.DAT: the list lines, the checks of the
// detail screen and the store and rewrite of the whole file. A modification
// never removes the last ID with the maintenance right, so that somebody can
// still enter the data-maintenance menu. Passwords are never shown back.
#include "common/login.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace loginids {

// The editor's table: the file's entries, the entry opened for modification
// (1-based, 0 none) and the mode "ADD" or "UPD".
struct Table {
    QList<LoginUserEntry> entries;
    int selected = 0;
    QString mode;
};

// What the detail screen holds.
struct DetailInput {
    QString id;       // as typed
    QString password; // a new password; empty keeps the stored one
    bool maintenance = false;
    QString memo;
};

// "000:" + ID padded to 8 bytes + " " + "保守可" or "　　　" + " " + memo.
QString listLine(int n, const LoginUserEntry &entry);
QStringList listLines(const QList<LoginUserEntry> &entries);
// Characters 5 to 12 of a list line: the padded ID.
QString keyOfLine(const QString &line);

// The detail screen filled from an entry: the stored password stays out.
DetailInput inputFor(const LoginUserEntry &entry);

QString lastRightOnDeleteMessage();   // blanking the last ID with the right
QString lastRightOnUncheckMessage();  // unchecking the right of the last one
QString duplicateMessage();

// Outcome of the checks: "OK"; "NG" with the message; "ASK" with the deletion
// confirmation (check again with deleteConfirmed after OK).
struct Check {
    QString result;
    QString message;
    QString focus; // objectName of the input that takes the focus
};
Check checkInput(const Table &table, const DetailInput &input, bool deleteConfirmed = false);

// The entry with the detail fields copied in (ID and memo as typed; a typed
// password replaces the stored one).
LoginUserEntry storeFields(const LoginUserEntry &entry, const DetailInput &input);

struct SaveResult {
    QString status;  // "OK"; "NG" with the message (the file unchanged)
    QString message;
    QList<LoginUserEntry> entries; // the file read again after a save
};
// Stores the checked input into the selected entry (mode "UPD") or a new last
// entry of the file read afresh (mode "ADD") and rewrites the file.
SaveResult save(const Table &table, const DetailInput &input);

} // namespace loginids
