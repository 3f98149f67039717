#pragma once
// Campaign numbers from the counter table M5_発番マスタ: "00001" numbers the
// direct-mail campaigns, "00002" the e-mail campaigns.
#include <QString>

class Database;

// The next number under the key (the last one issued plus 1; 1 for a key
// without a row). The number is read and written back inside one write
// transaction, so two programs never get the same number; a program that finds
// the counter held by another waits for it (the busy time-out). Engine errors
// and the overflow past 2,147,483,647 throw DbError, leaving the counter as it
// was.
qint32 SP_NextNumber(Database &db, const QString &key);

// Counter keys.
inline constexpr const char *DmNumberKey = "00001";
inline constexpr const char *MailNumberKey = "00002";
