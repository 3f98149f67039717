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

// Runs a reader script of Debian's python3 on one file and takes what it prints as JSON.
inline QJsonDocument runReader(const char *script, const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        ADD_FAILURE() << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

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
    return runReader(script, path).object();
}

// The setup record of every sheet of a saved 97-2003 book, read with xlrd's
// compound file reader and a walk of the records: {"draft", "blackAndWhite",
// "quality": [horizontal, vertical], "record": the record's bytes in hex}.
inline QJsonArray readXlsPrintSetups(const QString &path)
{
    const char *script = R"(
import json, struct, sys
from xlrd import compdoc
data = open(sys.argv[1], "rb").read()
mem, base, size = compdoc.CompDoc(data).locate_named_stream(u"Workbook")
w = mem[base:base + size]
def records(pos):
    while pos + 4 <= len(w):
        kind, n = struct.unpack_from("<HH", w, pos)
        yield kind, w[pos + 4:pos + 4 + n]
        pos += 4 + n
sheets = []
for kind, body in records(0):
    if kind == 0x0085:
        sheets.append(struct.unpack_from("<I", body)[0])
    if kind == 0x000A:
        break
out = []
for at in sheets:
    depth, setup = 0, None
    for kind, body in records(at):
        if kind == 0x0809:
            depth += 1
        elif kind == 0x00A1 and depth == 1:
            setup = body
        elif kind == 0x000A:
            depth -= 1
            if depth == 0:
                break
    flags, h, v = struct.unpack_from("<Hhh", setup, 10)
    out.append({"draft": bool(flags & 0x10), "blackAndWhite": bool(flags & 0x08), "quality": [h, v], "record": setup.hex()})
print(json.dumps(out))
)";
    return runReader(script, path).array();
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
