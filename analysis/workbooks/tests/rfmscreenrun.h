#pragma once
// An RFM analysis run from its screens as staff run it: last visits in 2026,
// the sample thresholds and grouping, every sheet and every group, into the
// book given.
#include "analysis/workbooks/analysisbooks.h"
#include "analysis/workbooks/analysisrun.h"

#include "common/msgbox.h"
#include "common/testsupport/testsupport.h"

#include <QPushButton>
#include <QTest>

struct RfmScreenRun {
    bool reachedOutput = false; // false: the first screen refused (message)
    QString message;            // the last message box, or the program's end message
};

inline RfmScreenRun runRfmFromTheScreens(const QString &book)
{
    RfmScreenRun run;
    analysis::setRfmWorkbookWriter(analysisbooks::SP_WriteRfmWorkbook);
    analysis::RfmProgram *program = analysis::StartRfmAnalysis();
    analysis::RfmParameterScreen *p = program->first();
    analysis::RfmOutputScreen *o = program->output();
    msgbox::Recorder boxes;
    p->imdPinRai_F->setNumber(20260101);
    p->imdPinRai_T->setNumber(20261215);
    QTest::mouseClick(p->findChild<QPushButton *>("cmdHi1"), Qt::LeftButton);
    QTest::mouseClick(p->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QTest::mouseClick(p->findChild<QPushButton *>("Command2"), Qt::LeftButton);
    p->cmdF12->click();
    run.reachedOutput = o->isVisible();
    if (run.reachedOutput) {
        QTest::mouseClick(o->findChild<QPushButton *>("Command9"), Qt::LeftButton); // every sheet
        QTest::mouseClick(o->findChild<QPushButton *>("Command2"), Qt::LeftButton); // every group
        o->txtOtFname->setText(book);
        const QString end = tavtest::endMessage([&] { o->cmdF12->click(); });
        run.message = boxes.lastText().isEmpty() ? end : boxes.lastText();
    } else {
        run.message = boxes.lastText();
    }
    analysis::setRfmWorkbookWriter({});
    return run;
}
