#pragma once
// The extraction: the customers of a ConditionRecord, with the purchase-rank
// and age items (Work抽出2 / Work抽出4) applied and excluded and refusing
// customers left out, their member numbers copied into work tables of the work
// database (Work抽出A, then Work抽出3 / Work抽出5 joined with the item's columns
// when the rank or age item is required), counted, and written to a member
// list, whole or as a random sample. The work tables stay after the run until
// the next run drops them.
#include "selection/conditionquery.h"
#include "selection/conditionrecord.h"
#include "selection/memberlist.h"

#include <QDate>
#include <functional>

class Database;

namespace selection {

inline constexpr const char *CustomerMasterTable = "M1_お客様マスタ";

struct ExtractionOptions {
    QString screenMode = currentScreenMode(); // "DM" and "EL" drop the refusers
    QDate today = QDate::currentDate();       // reference of ages and months-since items
    Clock clock;                              // time stamps of the list
    std::function<double()> random;           // [0, 1) for the sample; the system's when empty
    std::function<void(const QString &)> onStep; // "Step  1" ... "Step  8", for the wait window
};

struct ExtractionResult {
    qint32 found = 0;     // customers after the exclusions (not the sample size)
    QString status;       // the age step's answer: "OK" when the age item was applied, else "NG"
    QString currentTable; // the work table that holds the selection
    qint32 written = 0;   // records written to the list
};

struct ItemStepResult {
    QString status; // "OK" when at least one member is in the item table
    qint32 members = 0;
    qint64 customers = 0; // of the whole master, where the step counted them
};
// Purchase-rank members (TmpKaiBan) by position in descending purchase total
// over the whole customer master; ties by member number.
ItemStepResult BuildPurchaseRankWorkTable(Database &db, const ConditionRecord &record, const QString &table);
// Age members (TmpKaiBan, TmpKhBart, TmpKhSraB, TmpKhNenS, TmpCulkNr), in the
// master's order; only those of the master that meet within when it is given,
// the status still "OK" when anybody of the master is of those ages.
ItemStepResult BuildAgeWorkTable(Database &db, const ConditionRecord &record, const QString &table,
                                 const QDate &today = QDate::currentDate(), const SqlCondition &within = {});

// action "CR" writes the list at listPath, "KN" only counts; sampling "RND"
// cuts the list to wanted members (more only when random numbers tie at the
// last place) when more match. The database work runs in one transaction; the
// list is written after it. Database errors throw DbError, list errors
// MemberListError.
ExtractionResult SP_RunExtraction(Database &db, const QString &action, const ConditionRecord &record,
                                  const QString &listPath, const QString &sampling, qint32 wanted,
                                  const ExtractionOptions &options = ExtractionOptions());

} // namespace selection
