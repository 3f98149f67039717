#pragma once
// Condition files: <program>.KQX, CtyuGet.PRM, the *.T01 templates and the
// campaign condition files DMFR/DM<number>.SYS and ELFR/EM<number>.SYS. Record 1
// of a random-access file of 8,192 bytes holds the 161 slots one after another,
// each as a 2-byte little-endian length and its CP932 bytes.
#include "selection/conditionrecord.h"

#include <QByteArray>
#include <stdexcept>

namespace selection {

inline constexpr int ConditionFileRecordLength = 8192;

// A condition file that could not be opened or written.
class ConditionFileError : public std::runtime_error {
public:
    explicit ConditionFileError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Record 1 of a condition file as bytes; false when the texts need more than 8,192 bytes.
bool packConditionRecord(const ConditionRecord &record, QByteArray *bytes);

// The record of the file. A missing file is created empty; a missing, empty or
// foreign file (no "V10DUZ" in slot 0) gives the defaults of the screen mode.
// Throws ConditionFileError when the file cannot be opened (no such folder).
ConditionRecord SP_ReadConditionFile(const QString &path, const QString &screenMode = currentScreenMode());

// Writes the record, stamped with "V10DUZ", as record 1 and returns the stamped
// record. Throws ConditionFileError when it does not fit or cannot be written;
// the file is then left as it was.
ConditionRecord SP_WriteConditionFile(const QString &path, const ConditionRecord &record);

// <work folder><program code>.KQX: the conditions of the program's last selection.
QString programConditionFilePath(const QString &programCode);
// <work folder>CtyuGet.PRM: the condition screen's last input.
QString lastConditionsFilePath();

} // namespace selection
