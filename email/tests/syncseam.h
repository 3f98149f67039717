#pragma once
// What a power cut would leave, seen by taking fdatasync over for this test
// program (every call still syncs).
#include <QString>
#include <atomic>

namespace syncseam {

// TAVL020's send mark: its state as of its last sync; -1: none synced yet.
extern std::atomic<int> syncedMarkState;
// While set, a sync of TAVL020's mark at "data end handed over" fails as a
// failing disk's does (EIO), without syncing.
extern std::atomic<bool> failDataEndMarkSync;

// From now on, whether the master database was synced (a commit: its file or
// its journal) while an "ST-UK" line of this month's send log was not yet on
// disk: a power cut right after that commit keeps the row and loses the line.
void watchUnsyncedUnconfirmedLines();

// How often the folder (its canonical path) was synced so far.
int folderSyncs(const QString &folder);
bool aCommitLeftAnUnconfirmedLineUnsynced();

} // namespace syncseam
