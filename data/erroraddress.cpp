/*
 * Keeps a text file of mail addresses and domains that failed, and asks the user what to do when a
 * checked address is on it. A check goes from SP_CheckDomainErrorList or SP_CheckAddressErrorList
 * through warning() to the list, then through the AskWarning callback to applyChoice, which may
 * remove entries by way of prune. New entries wait in m_pending until SP_SaveMailErrorList merges
 * them into the file. Each of these two changes rewrites the whole file, and does so under a
 * FileLock after reading it again.
 */
#include "data/erroraddress.h"

#include "common/addresswarning.h"
#include "common/codec.h"
#include "common/dates.h"
#include "common/context.h"
#include "common/filelock.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/mailaddress.h"

namespace mailerror {

namespace {

const QString kDomainError = QStringLiteral("DE");
const QString kAddressError = QStringLiteral("AE");

// Column 36 to the end of the line, counted in CP932 bytes like the other columns.
QString fromColumn(const QString &line, int column)
{
    // Columns count from 1: a line of 40 bytes read from column 36 gives 40 - 36 + 1 = 5 bytes,
    // and one of 35 bytes gives an empty text.
    const int width = codec::byteWidth(line);
    if (width < column)
        return QString();
    return codec::midBytes(line, column, width - column + 1);
}

QString domainOf(const QString &address) { return SP_SplitMailAddress(address).domain; }

// No value means the file could not be read, which prune treats differently from an empty list.
std::optional<QStringList> readList(const QString &path)
{
    return textfile::readLines(path, MaxLines);
}

} // namespace

QString mailErrorListPath() { return tav::ctx().paths.sendLogFolder + QStringLiteral("EMLCHKFL.DAT"); }

// Builds the fixed columns that splitErrorLine reads back: kind in 1-2, time in 8-21, member in
// 23-29, shop in 31-34 and the address from 36. The kind must be two bytes long, or every later
// column shifts.
QString SP_MakeMailErrorLine(const QString &kind, const QString &member, const QString &shop,
                             const QString &address, const QDateTime &now)
{
    // One entry, one line: a line break in a stored value must not make another.
    return SP_BlankControlCharacters(kind) + QStringLiteral("0000:") + now.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QLatin1Char(':') + codec::padRightBytes(SP_BlankControlCharacters(member), 7) + QLatin1Char(':') +
           codec::padRightBytes(SP_BlankControlCharacters(shop), 4) + QLatin1Char(':') +
           SP_TrimAll(SP_BlankControlCharacters(address));
}

// The positions are CP932 bytes and skip the "0000" and the colons. They must change together with
// SP_MakeMailErrorLine.
ErrorLineFields splitErrorLine(const QString &line)
{
    return {codec::midBytes(line, 1, 2), codec::midBytes(line, 8, 14), codec::midBytes(line, 23, 7),
            codec::midBytes(line, 31, 4), fromColumn(line, 36)};
}

MailErrorList::MailErrorList(const QString &path) : m_path(path) {}

void MailErrorList::SP_LoadMailErrorList()
{
    // A list that cannot be read counts as empty, so the checks then give no warning.
    m_lines = readList(m_path).value_or(QStringList());
}

bool MailErrorList::SP_RewriteMailErrorList() { return textfile::writeLines(m_path, m_lines); }

ErrorListHit MailErrorList::SP_FindAddressInErrorList(const QString &address) const
{
    ErrorListHit hit;
    for (const QString &line : m_lines) {
        const ErrorLineFields f = splitErrorLine(line);
        // The comparison is exact, upper and lower case included, and the first matching line
        // wins.
        if (f.address == address) {
            hit = {QStringLiteral("ARI"), f.kind, f.time, f.member, f.shop};
            break;
        }
    }
    return hit;
}

ErrorListHit MailErrorList::SP_FindDomainInErrorList(const QString &domain) const
{
    ErrorListHit hit;
    if (domain.isEmpty())
        return hit; // a text without "@" has no domain to warn about
    for (const QString &line : m_lines) {
        const ErrorLineFields f = splitErrorLine(line);
        // One domain entry answers for every address with the same domain, whatever stands before
        // the "@". Address entries are passed over here.
        if (f.kind == kDomainError && domainOf(f.address) == domain) {
            hit = {QStringLiteral("ARI"), f.kind, f.time, f.member, f.shop};
            break;
        }
    }
    return hit;
}

std::optional<ErrorWarning> MailErrorList::warning(const QString &address, bool domain)
{
    if (SP_TrimAll(address).isEmpty())
        return std::nullopt;
    // The file is read at the first check that has an address; later checks use the copy in
    // memory.
    if (!m_loaded) {
        SP_LoadMailErrorList();
        m_loaded = true;
    }
    const ErrorListHit hit = domain ? SP_FindDomainInErrorList(domainOf(address))
                                    : SP_FindAddressInErrorList(address);
    if (hit.found != QLatin1String("ARI"))
        return std::nullopt;
    ErrorWarning w;
    w.address = address;
    w.lblErNai = domain ? QString::fromUtf8("ドメインエラー (最後の @ から後ろのアドレス部分がエラー)")
                        : QString::fromUtf8("アドレスエラー ");
    // A time of "20240131093000" is cut into the date "20240131" and "0930"; the seconds are not
    // shown.
    w.lblErYMD = SP_FormatDateSlash(hit.time.left(8)) + QStringLiteral("  ") + SP_FormatTimeColon(hit.time.mid(8, 4));
    return w;
}

std::optional<ErrorWarning> MailErrorList::domainWarning(const QString &address)
{
    return warning(address, true);
}

std::optional<ErrorWarning> MailErrorList::addressWarning(const QString &address)
{
    return warning(address, false);
}

// Removes the entries for which drop returns true. Without the lock it returns false and leaves
// both the file and the list in memory alone.
bool MailErrorList::prune(const std::function<bool(const ErrorLineFields &)> &drop)
{
    FileLock lock(m_path);
    if (!lock.lock())
        return false;
    // Reading again under the lock keeps entries that another program has added since the list was
    // loaded. If the read fails, the lines in memory are used.
    if (std::optional<QStringList> now = readList(m_path))
        m_lines = *now;
    QStringList kept;
    for (const QString &line : std::as_const(m_lines))
        if (!drop(splitErrorLine(line)))
            kept << line;
    m_lines = kept;
    return SP_RewriteMailErrorList();
}

// Turns the user's choice into the answer for the caller: "NG" when the address is to be
// corrected, otherwise "OK". Only NeverWarnAgain touches the file; NotAnError accepts the address
// this once and the entry stays.
QString MailErrorList::applyChoice(const QString &address, WarningChoice choice, bool domain)
{
    if (choice == WarningChoice::CorrectAddress)
        return QStringLiteral("NG");
    if (choice == WarningChoice::NeverWarnAgain) {
        if (domain) {
            const QString d = domainOf(address);
            // Drops every domain entry of this domain, not just the one that raised the warning,
            // since any other would raise it again.
            prune([&](const ErrorLineFields &f) { return f.kind == kDomainError && domainOf(f.address) == d; });
        } else {
            prune([&](const ErrorLineFields &f) { return f.kind == kAddressError && f.address == address; });
        }
    }
    return QStringLiteral("OK");
}

QString MailErrorList::applyDomainChoice(const QString &address, WarningChoice choice)
{
    return applyChoice(address, choice, true);
}

QString MailErrorList::applyAddressChoice(const QString &address, WarningChoice choice)
{
    return applyChoice(address, choice, false);
}

// Answers with an empty text for a blank address, and with "OK" without asking when the list holds
// nothing against the domain. The callback runs only when there is a warning to show.
QString MailErrorList::SP_CheckDomainErrorList(const QString &address, const AskWarning &ask)
{
    if (SP_TrimAll(address).isEmpty())
        return QString();
    std::optional<ErrorWarning> w = domainWarning(address);
    if (!w)
        return QStringLiteral("OK");
    return applyDomainChoice(address, ask(*w));
}

QString MailErrorList::SP_CheckAddressErrorList(const QString &address, const AskWarning &ask)
{
    if (SP_TrimAll(address).isEmpty())
        return QString();
    std::optional<ErrorWarning> w = addressWarning(address);
    if (!w)
        return QStringLiteral("OK");
    return applyAddressChoice(address, ask(*w));
}

void MailErrorList::SP_AddMailErrorEntry(const QString &kind, const QString &member, const QString &shop,
                                         const QString &address, const QDateTime &now)
{
    // Entries are gathered in memory only, and once MaxLines are waiting further ones are dropped.
    if (m_pending.size() < MaxLines)
        m_pending << SP_MakeMailErrorLine(kind, member, shop, address, now);
}

bool MailErrorList::SP_SaveMailErrorList()
{
    if (m_pending.isEmpty())
        return true;
    // Read and write under the lock, so a prune by the customer screen at the
    // same moment is not undone.
    FileLock lock(m_path);
    if (!lock.lock())
        return false;
    SP_LoadMailErrorList();
    QStringList out;
    // The address is taken back out of the finished line, so it is compared in the same blanked
    // and trimmed form as the stored ones. An address already in the file is not added again.
    for (const QString &line : std::as_const(m_pending))
        if (SP_FindAddressInErrorList(splitErrorLine(line).address).found == QLatin1String("NAS"))
            out << line;
    // New entries go ahead of the old, so a search that stops at its first hit meets them first.
    out << m_lines;
    if (!textfile::writeLines(m_path, out))
        return false;
    // Cleared only after the write has succeeded; a failed save keeps the waiting entries for
    // another attempt.
    m_lines.clear();
    m_pending.clear();
    return true;
}

// Supplies the question as a window. The checks know only the callback, so another one can answer
// without any window. Results 1 and 2 have their own choices, and any other value counts as
// NeverWarnAgain, which removes entries.
AskWarning askWithWarningWindow()
{
    return [](const ErrorWarning &w) {
        switch (SP_ShowAddressWarning(w.address, w.lblErYMD, w.lblErNai)) {
        case 1:
            return WarningChoice::CorrectAddress;
        case 2:
            return WarningChoice::NotAnError;
        default:
            return WarningChoice::NeverWarnAgain;
        }
    };
}

} // namespace mailerror
