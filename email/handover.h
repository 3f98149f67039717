#pragma once
// The programs of the sending chain start one another and end at once, and
// the one that ends may delete the launch token the started one still has to
// find. The starter therefore waits until the started program has passed its
// start routine before it goes on to its own end.
#include <QString>

namespace email {

// Starts the program without ending and waits (at most waitMs) until it has
// confirmed its start. False when it did not confirm in time.
bool startChainProgram(const QString &programCode, int waitMs = 15000);
// Called by a chain program as soon as its start routine has passed.
void confirmChainStart(const QString &programCode);

// When TAV_TEST_MESSAGES names a file (process tests), every message box of
// the program is written there and answered with its first button; while the
// file TAV_TEST_MESSAGES_HOLD names exists, the answer waits, as a shop that
// has not pressed OK yet (the file <hold>.<process id> stands meanwhile).
void logMessagesForTests(const QString &programCode);

} // namespace email
