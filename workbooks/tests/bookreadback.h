#pragma once
// Saved .XLS books read back by an independent reader (python3-xlrd): the
// sheet names in order and every sheet's cells as rows of values.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

inline QJsonObject readBook(const QString &path)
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
