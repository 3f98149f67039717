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
// "quality": [horizontal, vertical], "record": the record's bytes in hex},
// with the sheet's margins in inches ("left", "right", "top", "bottom", absent
// when the sheet has no such record; "header", "footer" from the setup record)
// and whether it has a header or footer text ("hasHeader", "hasFooter") and
// its codes ("headerText", "footerText"); the
// paper's code and the zoom ("paper", "zoom").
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
    depth, setup, sheet = 0, None, {}
    margins = {0x0026: "left", 0x0027: "right", 0x0028: "top", 0x0029: "bottom"}
    for kind, body in records(at):
        if kind == 0x0809:
            depth += 1
        elif kind == 0x00A1 and depth == 1:
            setup = body
        elif kind in margins and depth == 1:
            sheet[margins[kind]] = struct.unpack_from("<d", body)[0]
        elif kind in (0x0014, 0x0015) and depth == 1:
            sheet["hasHeader" if kind == 0x0014 else "hasFooter"] = len(body) >= 2 and struct.unpack_from("<H", body)[0] > 0
            text = ""
            if len(body) >= 3:
                n, wide = struct.unpack_from("<HB", body)
                text = body[3:3 + 2 * n].decode("utf-16-le") if wide & 1 else body[3:3 + n].decode("latin-1")
            sheet["headerText" if kind == 0x0014 else "footerText"] = text
        elif kind == 0x000A:
            depth -= 1
            if depth == 0:
                break
    flags, h, v = struct.unpack_from("<Hhh", setup, 10)
    paper, scale = struct.unpack_from("<HH", setup, 0)
    header, footer = struct.unpack_from("<dd", setup, 16)
    sheet.update({"paper": paper, "zoom": scale, "draft": bool(flags & 0x10), "blackAndWhite": bool(flags & 0x08), "quality": [h, v], "record": setup.hex(),
                  "header": header, "footer": footer})
    out.append(sheet)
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
