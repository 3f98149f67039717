#pragma once
// Cutting a comma-separated line into fields. Fields may be enclosed in double
// quotes, which protect commas; a double quote inside a quoted field is doubled.
// Every text written by csvField or csvQuoted reads back exactly as it was.
#include <QString>
#include <QStringList>

// Fills fields[1..count] with the fields of the line and empties every other slot
// from 1 to the list's size; slot 0 is left as it is. The list keeps its size
// (callers size it once, e.g. 1001 slots for fields 1 to 1000); a line with more
// fields than that grows the list rather than losing fields.
void SP_SplitCsvLine(const QString &line, QStringList &fields, int &count);

// Convenience: the fields of a line, numbered from 0.
QStringList splitCsvFields(const QString &line);

// A field for a comma-separated line that the splitter reads back whole: quoted
// (inner quotes doubled) only when it holds a comma or a double quote, so
// ordinary lines stay exactly as they always were.
QString csvField(const QString &value);
// A field always enclosed in double quotes, inner quotes doubled.
QString csvQuoted(const QString &value);
