/*
 * Starts the customer card report: it registers the job with the report framework and supplies the
 * two callbacks that load the classifications and print the cards.
 */
#include "customers/cardprint.h"

#include "common/database.h"
#include "common/jobrequest.h"
#include "printing/p2out.h"
#include "printing/p3keis.h"
#include "printing/reportjob.h"

#include <QApplication>

namespace customers {

namespace {

// Line number and font travel through the writer's shared parameter block, so they must be set
// before each write.
QString writeCardLine(const QString &fcd, int lineNo, int fontKind, const QString &text)
{
    printing::P2OutParm &p = printing::reportWriterParm();
    p.intLineNo = qint16(lineNo);
    p.intFontKind = qint16(fontKind);
    return printing::reportWrite(fcd, text);
}

} // namespace

void SP_StartCustomerCardPrint()
{
    QApplication::processEvents();
    QApplication::processEvents();
    // Static, so both callbacks reach it without a capture.
    static ClassificationTable table;
    printing::installReportJobHooks({QStringLiteral("TAVA010P"), 1, QStringLiteral("お客様情報を印刷しています。")});
    tav::ReportProgram program;
    program.readClassificationNames = [] { table = SP_ReadClassificationFile(); };
    program.produce = [](const tav::JobRequestRecord &job) {
        CardPrint card(SP_Db(), table, printing::engine().activeFormat().intFormatExtra, writeCardLine);
        // Fields 5 and 6 of the job request bound the member range.
        card.SP_PrintCustomerCards(job.field(5), job.field(6));
    };
    tav::SP_ReportProgramMain(program);
}

} // namespace customers
