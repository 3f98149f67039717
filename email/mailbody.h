#pragma once
// The body of an e-mail campaign: ELHB/HN<number>.TXT under the data folder,
// CP932 lines each ended with CR LF, no header. The campaign row keeps the
// file's full path in M6HbnFnm.
#include <QString>
#include <QStringList>

namespace email {

// The line table every body reader and writer keeps: at most this many lines.
inline constexpr int MailBodyMaxLines = 9999;

struct MailBodyReadResult {
    QString status;    // "OK" read (also an empty file), "NG" no path or no readable file
    QStringList lines; // at most MailBodyMaxLines, without their line ends
};

// Reads a body. Lines end at CR LF or a lone CR (a lone LF stays inside its
// line); a last line without a line end counts. Unless mode is "NO" a stored
// path whose drive letter differs from the body folder's takes the body
// folder's drive letter, so bodies are found after the data folder moved to
// another drive.
MailBodyReadResult SP_ReadMailBody(const QString &path, const QString &mode = QString());

// Writes the lines, each followed by CR LF, as the whole file (temporary name,
// then rename, so a failed write keeps the old body). "OK", or "NG" when the
// file could not be written.
QString SP_WriteMailBody(const QString &path, const QStringList &lines);

// Why a body text cannot be kept in its CP932 file: the first character
// CP932 has no code for, with its line, or the line limit; empty when it can.
QString SP_CheckMailBodyText(const QString &text);

// <data folder>ELHB/: where the bodies live.
QString mailBodyFolder();

// The body as the editor shows it: every line followed by CR LF.
QString joinMailBody(const QStringList &lines);

} // namespace email
