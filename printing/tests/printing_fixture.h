/*
 * Gives each test a temporary folder with freshly written default print formats, and helpers that
 * point an engine and a writer at that same file. SetUp fills the folder before the test body
 * runs. Call loadFormat before writerParm, because the writer's point size and line count are
 * copied from the engine's status.
 */
#pragma once
#include "printing/p2out.h"
#include "printing/p3keis.h"
#include "printing/printformat.h"
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A data folder with the installation's print formats.
struct PrintingFixture : ::testing::Test {
    QTemporaryDir dir;
    QString formatFile;
    void SetUp() override
    {
        formatFile = dir.filePath(QStringLiteral("INI/FPRINTSYO.SYS"));
        ASSERT_TRUE(printing::SP_WriteDefaultPrintFormatFile(formatFile));
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    printing::P2OutParm writerParm(const QString &out, const printing::P3Keis &e) const
    {
        printing::P2OutParm p;
        p.strIOkbn = out;
        p.intSyoSiki = 1;
        p.intFontKind = 1;
        p.sngImjp = e.printStatus.sngPointSize;
        p.intLineSu = e.printStatus.intLinesPerPage;
        p.intFirstPage = 1;
        p.intScreenWidth = 1024;
        p.strFormatFile = formatFile;
        return p;
    }
    void loadFormat(printing::P3Keis &e, int no = 1) const
    {
        e.SharedP3KeisParm.intFormatNo = qint16(no);
        e.SharedP3KeisParm.strFormatFile = formatFile;
        ASSERT_TRUE(e.loadPrintFormat(e.SharedP3KeisParm));
    }
};

inline QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    // A tool that cannot start or takes over 20 seconds gives an empty string, so a text search in
    // it fails.
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
