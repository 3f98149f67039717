#pragma once
// The body of an e-mail campaign: ELHB/HN<number>.TXT under the data folder,
// CP932 lines each ended with CR LF, no header. The campaign row keeps the
// file's full path in M6HbnFnm.
#include "data/mailbody.h"

#include <QString>
#include <QStringList>

namespace email {

// The body reader lives with the data files (the campaign workbooks read
// bodies too); the mail programs keep calling it by these names.
using ::MailBodyMaxLines;
using ::MailBodyReadResult;
using ::SP_ReadMailBody;
using ::mailBodyFolder;

// Writes the lines, each followed by CR LF, as the whole file (temporary name,
// then rename, so a failed write keeps the old body). "OK"; the message of
// SP_CheckMailBodyText, nothing written, for lines the file cannot hold as
// they are; "NG" when the file could not be written.
QString SP_WriteMailBody(const QString &path, const QStringList &lines);
// What the user is told when SP_WriteMailBody did not give "OK": its refusal,
// or that the file could not be written.
QString mailBodyWriteMessage(const QString &written, const QString &path);

// Why a body text cannot be kept in its CP932 file: the first character
// CP932 has no code for, with its line, or the line limit; empty when it can.
QString SP_CheckMailBodyText(const QString &text);

// The body as the editor shows it: every line followed by CR LF.
QString joinMailBody(const QStringList &lines);

} // namespace email
