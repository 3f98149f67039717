#pragma once
// A saved 97-2003 book read back by an independent reader (python3-xlrd):
// {"sheets": names in order, "cells": {name: rows of values}}; and the pages of
// a book printed into a PDF.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace tavtest {

inline QJsonObject readXlsBook(const QString &path)
{
    const char *script = R"(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
out = {"sheets": [], "cells": {}}
for s in b.sheets():
    out["sheets"].append(s.name)
    out["cells"][s.name] = [[s.cell_value(r, c) for c in range(s.ncols)] for r in range(s.nrows)]
print(json.dumps(out))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        ADD_FAILURE() << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The rows of one sheet of a book read back.
inline QJsonArray xlsRows(const QJsonObject &book, const QString &sheet)
{
    return book[QStringLiteral("cells")].toObject()[sheet].toArray();
}

// Pages of a PDF (a book printed into one), read by pdfinfo; -1 when it cannot be read.
inline int pdfPageCount(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace tavtest
