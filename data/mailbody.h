#pragma once
// Reading the body of an e-mail campaign: ELHB/HN<number>.TXT under the data
// folder, CP932 lines each ended with CR LF, no header. The campaign row keeps
// the file's full path in M6HbnFnm. The mail programs and the campaign
// workbooks both read it.
#include <QString>
#include <QStringList>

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

// <data folder>ELHB/: where the bodies live.
QString mailBodyFolder();
