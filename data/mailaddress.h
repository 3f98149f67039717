#pragma once
// Checks on one customer e-mail address: syntax, PC or mobile-telephone kind
// (M1EmaSbt "1" / "2" / ""), the carriers' mobile mail domains, capital
// letters after the "@", and the split at the "@". Pure functions.
#include <QString>
#include <QStringList>

// "OK" or "NG". Spaces and full-width spaces around the address are ignored.
// An address holding a control character (CR, LF, tab, ...) is "NG": it
// would break the header of the mail it is put into.
QString SP_CheckMailAddressSyntax(const QString &address);

// True when the address, trimmed, passes the syntax check and can go into an
// SMTP command and a header line as it is: printable ASCII only, no blank, no
// angle bracket (which would close the address and let the rest be read as
// command parameters). Nothing ever turns an address into something else.
bool SP_IsSendableMailAddress(const QString &address);

// True when two addresses name the same mailbox as far as the collector can
// tell: trimmed and compared without regard to letter case.
bool SP_SameMailAddress(const QString &a, const QString &b);

// "1" for an address that passes the syntax check, "2" when any entry of the
// carrier table occurs in it (case-sensitive), else "".
QString SP_ClassifyMailAddress(const QString &address);

// The carrier table: 41 entries, eight group labels in square brackets, each
// followed by the mail domains of that group. Entry 1 of the table is
// element 0 of the list; the count is the list's size.
QStringList SP_LoadCarrierDomainTable();

struct DomainCaseCheck {
    QString result;     // "OK" or "NG"
    QString suggestion; // with "NG": the address with its domain in lower case
};
DomainCaseCheck SP_CheckDomainCase(const QString &address);

struct MailAddressParts {
    QString local;  // before the last "@"
    QString domain; // after the last "@"
};
// Split at the last "@"; both parts empty for an address without one.
MailAddressParts SP_SplitMailAddress(const QString &address);
