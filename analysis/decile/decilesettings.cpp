/*
 * Turns the decile settings into an ordered list of texts in a fixed-length record and back, and
 * checks the date ranges. Reading and writing both walk the fields through eachText, so its order
 * is the file's layout.
 */
#include "analysis/decile/decilesettings.h"

#include "common/recordfile.h"

namespace analysis {

namespace {

// Moving a field here shifts every later text in existing files. Counting from 0, the deciles are
// texts 7 to 16, the excluded names 19 to 58 and the detail fields 59 to 61.
template <class Fn> void eachText(DecileParameterRecord &r, Fn fn)
{
    for (QString *s : {&r.lastVisitFrom, &r.lastVisitTo, &r.months, &r.valueSheet, &r.chartKind, &r.listSheet, &r.listOrder})
        fn(*s);
    for (int i = 1; i <= 10; ++i)
        fn(r.deciles[size_t(i)]);
    fn(r.bookPath);
    fn(r.excludedCount);
    for (int i = 1; i <= 40; ++i)
        fn(r.excluded[size_t(i)]);
    for (QString *s : {&r.detail, &r.detailFrom, &r.detailTo})
        fn(*s);
}

// Must equal the number of calls eachText makes, here 62.
constexpr int TextCount = 7 + 10 + 2 + 40 + 3;

} // namespace

// Returns an empty list and leaves reserved untouched when no record can be read. The texts start
// at byte 2, after the reserved bytes.
QStringList readParameterTexts(const QString &path, int recordLength, int count, QByteArray *reserved)
{
    const std::optional<recfile::Record> rec = recfile::readRecord(path, recordLength, 1);
    if (!rec)
        return {};
    *reserved = rec->raw(0, 2);
    return recfile::readVarTexts(*rec, count, 2);
}

bool writeParameterTexts(const QString &path, int recordLength, const QByteArray &reserved, const QStringList &texts)
{
    recfile::Record rec(recordLength);
    // Padded or cut to exactly two bytes, so the texts begin at the same offset whatever was
    // passed in.
    rec.setRaw(0, reserved.leftJustified(2, '\0', true));
    // If the texts cannot be placed in the record, the file is not written at all.
    return recfile::writeVarTexts(rec, texts, 2) && recfile::writeRecord(path, rec, 1);
}

DecileParameterRecord readDecileParameterFile(const QString &path)
{
    DecileParameterRecord r;
    const QStringList texts = readParameterTexts(path, DecileParameterLength, TextCount, &r.reserved);
    int i = 0;
    // Fields without a text become empty, so a missing file gives an empty record.
    eachText(r, [&](QString &s) { s = i < texts.size() ? texts.at(i++) : QString(); });
    return r;
}

bool writeDecileParameterFile(const QString &path, const DecileParameterRecord &record)
{
    // A copy, because eachText hands out modifiable references.
    DecileParameterRecord r = record;
    QStringList texts;
    eachText(r, [&](QString &s) { texts << s; });
    return writeParameterTexts(path, DecileParameterLength, r.reserved, texts);
}

FieldCheck checkDecileParameters(const DecileDates &d)
{
    FieldCheck r = checkDateRange(d.lastVisitFrom, d.lastVisitTo, QStringLiteral("imdPinRai_F"), QStringLiteral("imdPinRai_T"));
    // With detail off, the second range is not looked at, even if it is reversed.
    if (r.result != QLatin1String("OK") || !d.detail)
        return r;
    return checkDateRange(d.detailFrom, d.detailTo, QStringLiteral("imdPinRai_2F"), QStringLiteral("imdPinRai_2T"));
}

} // namespace analysis
