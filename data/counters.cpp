/*
 * Issues the next number of a key by reading, raising and storing the counter within one
 * transaction that is committed last.
 */
#include "data/counters.h"
#include "common/database.h"

#include <limits>

qint32 SP_NextNumber(Database &db, const QString &key)
{
    Transaction tx(db);
    Statement read = db.prepare(QStringLiteral("SELECT \"M5HatBan\" FROM \"M5_発番マスタ\" WHERE \"M5HatKey\" = ?1"));
    read.bind(1, key);
    const bool found = read.next();
    const qint64 last = found ? read.int64(0) : 0;
    // Ends the read before the same row is written.
    read.reset();
    // Tested before the narrowing to 32 bits and before any write, so the highest number issued is
    // 2,147,483,647.
    if (last >= std::numeric_limits<qint32>::max())
        throw DbError(QStringLiteral("オーバーフローしました。"));
    const qint32 number = qint32(last + 1);
    Statement write = db.prepare(
        found ? QStringLiteral("UPDATE \"M5_発番マスタ\" SET \"M5HatBan\" = ?2 WHERE \"M5HatKey\" = ?1")
              : QStringLiteral("INSERT INTO \"M5_発番マスタ\" (\"M5HatKey\", \"M5HatBan\") VALUES (?1, ?2)"));
    write.bind(1, key).bind(2, qint64(number));
    write.exec();
    tx.commit();
    return number;
}
