#pragma once
// What the collector reads out of one received mail: who sent it, whether its
// subject is empty (a customer's registration mail), and whether it was sent by
// a machine (auto-replies, bounces, mailing lists), which must never be answered.
#include <QString>
#include <QStringList>

namespace collect {

// The header of one received mail, read once: its fields in order, each with
// its continuation lines joined on, the server's "+OK" line left out. The
// collector asks about ten questions of every mail; each answer is then a walk
// over a few fields instead of another pass over the whole text.
class MailHeader {
public:
    explicit MailHeader(const QString &mailText);
    // The value of the first field of that name as written after its colon
    // (field names ignore case); null when the mail has no such field.
    QString raw(const QString &name) const;
    // The same unfolded and trimmed; empty when the mail has none.
    QString value(const QString &name) const;
    // True when a field's name starts so (letter case aside), as "List-" does
    // for every field a mailing list adds.
    bool hasFieldStartingWith(const QString &prefix) const;

private:
    const QString *first(const QString &prefix) const; // the first field that starts so
    QStringList m_fields;
};

struct ParsedAddress {
    QString address;
    QString result; // "OK" or "NG" (empty)
};

// The address between the angle brackets of the Return-Path header; "NG" when
// there is none or it is empty ("<>", a bounce).
ParsedAddress SP_ParseReturnPath(const QString &mailText);
ParsedAddress SP_ParseReturnPath(const MailHeader &header);
// "OK" when the subject is empty or missing (a registration mail), "AR" otherwise.
QString SP_GetSubjectFlag(const QString &mailText);
QString SP_GetSubjectFlag(const MailHeader &header);

// The value of the first header field of that name (unfolded, trimmed); empty
// when the mail has none. Only the header part of the mail is searched.
QString headerValue(const QString &mailText, const QString &name);
// The bare address of a From or Reply-To value ("Name <a@b>" or "a@b").
QString bareAddress(const QString &fieldValue);

// Where the customer wants the answer: Reply-To when present, else From.
struct Sender {
    QString replyTo;    // the address the reply goes to
    QString from;       // the From address
    QString returnPath; // the Return-Path address (envelope sender)
};
Sender senderOf(const QString &mailText);
Sender senderOf(const MailHeader &header);

// Why a mail must not be answered: a non-empty reason for auto-submitted mail,
// bulk or list mail, bounces (empty return path, MAILER-DAEMON) and mail from
// the shop's own address; empty when a reply may go out.
QString machineMailReason(const QString &mailText, const QString &ownAddress);
QString machineMailReason(const MailHeader &header, const QString &ownAddress);

// True for a mail the collector itself sent: marked as automatic and from the
// shop's own or the forward address (letter case aside).
bool sentByCollector(const QString &mailText, const QString &ownAddress, const QString &forwardAddress);
bool sentByCollector(const MailHeader &header, const QString &ownAddress, const QString &forwardAddress);

struct FillResult {
    QString text;
    QString result; // "OK", or "NG" when the template holds no marker
};
// Reply texts: "★１★"/"★1★" become the reception number; "★２★"/"★2★" the
// previous reception ("YYYY/MM/DD HH:MM:SS 受付番号 nnnn").
FillResult SP_FillReceptionNumber(const QString &number, const QString &templateText);
FillResult SP_FillPreviousReception(const QString &previous, const QString &templateText);

} // namespace collect
