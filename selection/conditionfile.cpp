/*
 * Saves and loads a condition record as the first record of a fixed-length file, and builds the
 * paths of two such files. The tag slot links the two directions: writing stamps it, and reading
 * falls back to the screen mode's defaults when it does not match.
 */
#include "selection/conditionfile.h"

#include "common/context.h"
#include "common/recordfile.h"
#include "common/textfile.h"

#include <QFileInfo>
#include <QStringList>

namespace selection {

bool packConditionRecord(const ConditionRecord &record, QByteArray *bytes)
{
    recfile::Record rec(ConditionFileRecordLength);
    QStringList texts;
    for (const QString &s : record.values)
        texts << s;
    // On failure *bytes keeps its previous content.
    if (!recfile::writeVarTexts(rec, texts))
        return false;
    *bytes = rec.bytes();
    return true;
}

ConditionRecord SP_ReadConditionFile(const QString &path, const QString &screenMode)
{
    const std::optional<recfile::Record> rec = recfile::readRecord(path, ConditionFileRecordLength, 1, true);
    if (!rec)
        throw ConditionFileError(QStringLiteral("条件ファイルを開けません: ") + path);
    const QStringList texts = recfile::readVarTexts(*rec, ConditionSlots);
    ConditionRecord r;
    // A record with fewer texts leaves the remaining slots as ConditionRecord creates them.
    for (int i = 0; i < ConditionSlots && i < texts.size(); ++i)
        r[i] = texts[i];
    if (r[slot::Tag] != QLatin1String(ConditionVersionTag))
        return SP_ResetConditionsForMode(r, screenMode);
    return r;
}

ConditionRecord SP_WriteConditionFile(const QString &path, const ConditionRecord &record)
{
    // The stamp goes on a copy; the caller's record changes only if it takes the returned one.
    ConditionRecord stamped = record;
    stamped[slot::Tag] = QLatin1String(ConditionVersionTag);
    QByteArray bytes;
    // Packing comes before any file access, so a record that is too long never reaches the disk.
    if (!packConditionRecord(stamped, &bytes))
        throw ConditionFileError(QStringLiteral("条件が長すぎて保存できません: ") + path);
    if (!recfile::writeRecord(path, recfile::Record(bytes), 1))
        throw ConditionFileError(textfile::failedWriteMessage(QStringLiteral("条件ファイルに書き込めません: ") + path));
    return stamped;
}

QString programConditionFilePath(const QString &programCode)
{
    // No separator is inserted, so workFolder has to end with one.
    return tav::ctx().settings.workFolder + programCode + QStringLiteral(".KQX");
}

QString lastConditionsFilePath()
{
    return tav::ctx().settings.workFolder + QStringLiteral("CtyuGet.PRM");
}

} // namespace selection
