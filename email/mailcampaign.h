#pragma once
// E-mail campaigns: one row of M6_メールマスタ and three files named by the
// five-digit mail number: the body ELHB/HN<n>.TXT, the target list
// ELDT/EM<n>.DAT and the conditions ELFR/EM<n>.SYS. Campaigns made by the
// analysis pack (subject "分析パック：...") are never opened, copied or deleted
// by the mail preparation.
#include "common/database.h"
#include "data/records.h"
#include "selection/conditionrecord.h"
#include "selection/extraction.h"

#include <QString>

class Database;

namespace email {

inline constexpr const char *ModeNew = "追加";
inline constexpr const char *ModeModify = "修正";
inline constexpr const char *ModeDelete = "削除";
inline constexpr const char *ModeCopy = "複写";

// The highest mail number the five-character key holds.
inline constexpr qint32 MaxMailNumber = 99999;

// The number typed on the selection screen checked and its row read.
struct MailNumberCheck {
    QString status;   // "OK" or "NG"
    QString message;  // the text to show when "NG"
    MailMasterRecord record;
};
// purpose: "" (preview, print, delete), "修正" or "複写".
MailNumberCheck SP_CheckMailNumber(Database &db, const QString &numberInput, const QString &purpose);

// The refusal shown for a campaign of the analysis pack.
QString analysisPackRefusal(const QString &purpose);

// Rows of MC_お客様メール履歴 of the mail number, whatever their result.
qint32 SP_CountMailHistory(Database &db, const QString &number);

// The row of the mail number; nullopt-like "NG" when it is not there.
struct MailCampaignRow {
    QString status; // "OK" or "NG"
    MailMasterRecord record;
};
MailCampaignRow readMailCampaignRow(Database &db, const QString &number);

// Opening for editing ("修正" or "複写"): the row, its conditions (the
// defaults of the mail mode when the file is missing or foreign) and its body
// as the editor shows it.
struct OpenedMailCampaign {
    QString status;  // "OK" or "NG"
    QString message; // what to show when "NG"
    MailMasterRecord record;
    selection::ConditionRecord conditions;
    QString bodyText;
};
OpenedMailCampaign SP_OpenMailCampaign(Database &db, const QString &numberInput, const QString &mode);

// Opening for deletion: "OK" and the row, or "NG" and the message. With
// history rows deletable is false and message holds the three-line notice.
struct DeleteGuard {
    QString status;
    QString message;
    bool deletable = false;
    qint32 historyCount = 0;
    MailMasterRecord record;
};
DeleteGuard SP_BeginDeleteMailCampaign(Database &db, const QString &numberInput);
QString historyNoticeMessage(qint32 historyCount);

inline constexpr const char *DeleteConfirmation = "削除してもよろしいですか？";
// Deletes the row (the files stay on disk). Refused ("NG", with the history
// notice of the delete guard) while the campaign has history rows, so a
// campaign that was sent meanwhile keeps its row.
DbResult SP_DeleteMailCampaign(Database &db, const QString &number);

// What the definition screen hands to the save.
struct MailCampaignInput {
    QString mode;             // "追加", "修正" or "複写"
    QString shownNumber;      // the campaign's number (ignored for "追加")
    QString plannedDate;      // "YYYYMMDD" from the date input; "" for 0
    QString subject;
    QString plannedCountText; // as typed; thousands commas accepted
    QString rule;             // "1" all, "2" random sample of the planned count
    QString bodyText;         // the editor's text, lines ending CR (LF)
    selection::ConditionRecord conditions;
};

struct MailCampaignSaved {
    QString status;          // "OK" or "NG"
    QString message;         // what to show when "NG"
    QString number;          // the campaign's number (new or shown)
    MailMasterRecord record; // the row as stored
    qint32 found = 0;        // the extraction's count, for the caller's information
};

// Writes the row and the body together (the body file is written before the
// row commits; either both take the new values or neither does), then rebuilds
// the target list by a fresh extraction and writes the condition file. A new
// campaign draws its number from the counter "00002" first; a drawn number that
// is already in use gives "発番エラー" and the counter stays moved on. A modify
// keeps the last-send columns a send may have written meanwhile.
MailCampaignSaved SP_SaveMailCampaign(Database &db, const MailCampaignInput &input,
                                      const selection::ExtractionOptions &options = selection::ExtractionOptions());

// The copy screen's content: the source row and its body as the editor shows it.
struct MailCopySource {
    QString status;   // "OK" or "NG"
    QString message;  // the number check's message when "NG"
    MailMasterRecord record;
    QString bodyText; // every line followed by CR LF; empty when the body cannot be read
};
MailCopySource SP_OpenMailCopy(Database &db, const QString &numberInput);

// A new campaign from an existing one: the next number, the source's row with
// no last send, its conditions and its body under the new number. The target
// list is made when the copy is saved. The files and the row are made together:
// when the row cannot be added the new files are removed again.
MailCampaignSaved SP_CopyMailCampaign(Database &db, const QString &sourceNumber);

// The number text of a counter value: five digits with leading zeros.
QString formatMailNumber(qint32 number);

} // namespace email
