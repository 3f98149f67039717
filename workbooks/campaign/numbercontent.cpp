/*
 * Writes books with one sheet per direct-mail or e-mail campaign of a number range, showing its
 * key figures, its selection conditions or data source and, for e-mail, the message body. A job
 * request is turned into a NumberContentStep, SP_BuildNumberContentData reads the campaigns and
 * counts their visitors, and runNumberBooksWriter is handed SP_WriteNumberContentSheet as the
 * callback that fills a sheet. What differs between the two campaign types is mostly held in
 * NumberContentKind, so the same functions serve both. The template builder and the sheet writer
 * meet only through the defined names in cellNames: the one creates them, the other looks them up.
 */
#include "workbooks/campaign/numbercontent.h"

#include "common/codec.h"
#include "common/jobrequest.h"
#include "common/msgbox.h"
#include "common/textfile.h"
#include "common/waitwindow.h"
#include "common/context.h"
#include "common/database.h"
#include "common/dates.h"
#include "common/files.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/analysissource.h"
#include "data/mailbody.h"
#include "data/records.h"
#include "data/tables.h"
#include "excel/cells.h"
#include "workbooks/multibook.h"
#include "selection/conditiondescription.h"
#include "selection/conditionfile.h"
#include "workbooks/sheetnames.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <memory>

namespace workbooks {

namespace {

// Collects what sets the two campaign types apart. The order of cellNames is binding: entry i
// shares its index with CellPlaces, Captioned, NumberCell and the list from
// numberContentCellValues, so a cell has to be added or moved in all of them and in both branches.
NumberContentKind makeKind(bool mail)
{
    NumberContentKind k;
    k.mail = mail;
    if (mail) {
        k.program = QStringLiteral("TAVYP20X");
        k.title = QStringLiteral("メール番号内容");
        k.kindWord = QStringLiteral("メール");
        k.masterTable = tables::mailMasterTable().name;
        k.numberColumn = QStringLiteral("M6EmlBan");
        k.recipients = {tables::mailHistoryTable().name, QStringLiteral("MCEmlBan"), QStringLiteral("MCKaiBan"),
                        QStringLiteral("Workメール抽出A")};
        k.logName = QStringLiteral("TAVYP20.LOG");
        k.counterPrefix = QStringLiteral("メール ");
        k.screenMode = QStringLiteral("EL");
        k.cellNames = {QStringLiteral("メール番号"), QStringLiteral("送信予定日"), QStringLiteral("曜日"),
                       QStringLiteral("メモ"),       QStringLiteral("予定数"),     QStringLiteral("最終送信日"),
                       QStringLiteral("最終送信時刻"), QStringLiteral("最終送信数"), QStringLiteral("来店者数")};
    } else {
        k.program = QStringLiteral("TAVYP10X");
        k.title = QStringLiteral("ＤＭ番号内容");
        k.kindWord = QStringLiteral("ＤＭ");
        k.masterTable = tables::dmMasterTable().name;
        k.numberColumn = QStringLiteral("M4DmmBan");
        k.recipients = {tables::dmHistoryTable().name, QStringLiteral("MBDmmBan"), QStringLiteral("MBKaiBan"),
                        QStringLiteral("WorkDM抽出A")};
        k.logName = QStringLiteral("TAVYP10.LOG");
        k.counterPrefix = QStringLiteral("DM ");
        k.screenMode = QStringLiteral("DM");
        k.cellNames = {QStringLiteral("ＤＭ番号"), QStringLiteral("発送予定日"), QStringLiteral("曜日"),
                       QStringLiteral("メモ"),     QStringLiteral("予定枚数"),   QStringLiteral("最終印刷日"),
                       QStringLiteral("最終印刷時刻"), QStringLiteral("最終枚数"), QStringLiteral("来店者数")};
    }
    return k;
}

// Where the nine cells sit on the model sheet: (row, column) of each value,
// its caption in the column before it; the weekday and the time stand beside
// their dates without one, so the sheet keeps within one page's width.
constexpr int CellPlaces[9][2] = {{2, 4}, {2, 6}, {2, 7}, {3, 4}, {4, 4}, {4, 6}, {4, 7}, {5, 4}, {5, 6}};
constexpr bool Captioned[9] = {true, true, false, true, true, true, false, true, true};
// True at indexes 4, 7 and 8: the planned count, the final count and the visitors. The other six
// cells are formatted as text.
constexpr bool NumberCell[9] = {false, false, false, false, true, false, false, true, true};
// Rows of columns C and D kept as text for the blocks: the conditions (at most
// 30), the body (30) and the row between.
constexpr int TextRowsEnd = 100;

// Brings a master row of either type into the common form. The initialisers are positional, so
// their order must follow the fields of NumberContentCampaign. The literal 0 stands for the
// visitors, which SP_BuildNumberContentData fills in later, and a direct-mail campaign gets an
// empty body path.
NumberContentCampaign campaignOf(const NumberContentKind &kind, const Statement &row)
{
    NumberContentCampaign c;
    if (kind.mail) {
        const MailMasterRecord m = SP_GetMailMasterRecord(row);
        c = {m.M6EmlBan, m.M6KihYot, trimHalfWidthSpaces(m.M6KihMem), m.M6HbnFnm, m.M6TyuYts, m.M6PrnKaz, 0,
             m.M6PrnYMD, m.M6PrnHMS};
    } else {
        const DmMasterRecord m = SP_GetDmMasterRecord(row);
        c = {m.M4DmmBan, m.M4KihYot, trimHalfWidthSpaces(m.M4KihMem), QString(), m.M4TyuYts, m.M4PrnKaz, 0,
             m.M4PrnYMD, m.M4PrnHMS};
    }
    return c;
}

// Lines into C<row>:D<row> from the row after w.row on, D left empty.
void writeLines(WriterState &w, const QStringList &lines)
{
    // With no lines w.row stays put, so a following block starts where this one would have.
    if (lines.isEmpty())
        return;
    excel::Table block;
    for (const QString &line : lines)
        block << QVariantList{line, QString()};
    // w.row names the last row used, not the next free one. If it is 9, three lines go to rows 10
    // to 12 and it becomes 12, ready for the next call.
    writeBlock(*w.current, w.row + 1, 3, 2, block);
    w.row += int(lines.size());
}

} // namespace

const NumberContentKind &dmNumberContentKind()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference or its address, as the template builders do.
    static const NumberContentKind k = makeKind(false);
    return k;
}

const NumberContentKind &mailNumberContentKind()
{
    static const NumberContentKind k = makeKind(true);
    return k;
}

QString numberContentLogPath(const NumberContentKind &kind)
{
    // The two parts are joined as they are, so the work folder setting has to end with its own
    // separator.
    return tav::ctx().settings.workFolder + kind.logName;
}

// Works in three stages: open the log, read the campaigns, then count the visitors of one campaign
// after another. A failure to open or commit the log is raised as DbError, so the caller handles
// it like a database failure and gets no partial list.
QList<NumberContentCampaign> SP_BuildNumberContentData(Database &db, const NumberContentKind &kind,
                                                       const NumberContentStep &step)
{
    auto say = [&](const QString &t) {
        if (step.onStep)
            step.onStep(t);
    };
    say(QStringLiteral("Step １"));
    const QString logPath = numberContentLogPath(kind);
    textfile::AtomicFile log(logPath);
    // Opened before the first query, so a log that cannot be created ends the run before any
    // counting.
    if (!log.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("ログファイルを作成できません: ") + logPath);
    // Log lines are gathered in memory as Shift-JIS with CRLF endings and written in one go after
    // the last count.
    QByteArray lines;
    auto logLine = [&](const QString &line) { lines += codec::toSjis(line) + "\r\n"; };

    QList<NumberContentCampaign> campaigns;
    // Both ends of the range are included. The table and column names are put into the text
    // because only values can be bound; the range itself is bound.
    Statement master = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 >= ? AND %2 <= ? ORDER BY %2")
                                      .arg(quoteId(kind.masterTable), kind.numberColumn));
    master.bind(1, step.from);
    master.bind(2, step.to);
    while (master.next())
        campaigns << campaignOf(kind, master);
    // Counting starts only after the master query has been read to its end. c is a reference, so
    // the count lands in the returned list.
    for (qsizetype i = 0; i < campaigns.size(); ++i) {
        NumberContentCampaign &c = campaigns[i];
        say(kind.counterPrefix + textutil::formatNumber(qint64(i + 1), QStringLiteral("###,##0")));
        const QString end = SP_AddMonthsToDate(c.plannedDate, step.months);
        // Without step.log a null callback is passed and no lines are gathered; the file is still
        // committed, then empty.
        c.visitors = SP_CountCampaignVisitors(db, kind.recipients, c.plannedDate, end, c.number,
                                              step.log ? std::function<void(const QString &)>(logLine) : nullptr);
    }
    log.write(lines);
    if (!log.commit())
        throw DbError(textfile::failedWriteMessage(QStringLiteral("ログファイルを書き込めません: ") + logPath));
    return campaigns;
}

// Values in the order of cellNames. Dates and times are turned into display text here, while the
// three counts stay numbers so that the cell format can group their digits.
QVariantList numberContentCellValues(const NumberContentCampaign &c)
{
    return {c.number,
            SP_FormatDateSlash(c.plannedDate),
            SP_WeekdayName(c.plannedDate),
            c.memo,
            c.planned,
            SP_FormatDateSlash(c.lastDate),
            SP_FormatTimeColon(c.lastTime),
            c.last,
            c.visitors};
}

QStringList campaignConditionLines(const NumberContentKind &kind, const QString &number,
                                   const ClassificationTable &classes)
{
    const QString path = kind.mail ? SP_MailConditionFilePath(number) : SP_DmConditionFilePath(number);
    // The reader would leave an empty file behind for a campaign without one.
    selection::ConditionRecord record = selection::SP_ResetConditionsForMode(selection::ConditionRecord(), kind.screenMode);
    if (QFile::exists(path)) {
        try {
            // The assignment takes place only if the reader returns, so when it throws, record
            // still holds the defaults of the mode set above.
            record = selection::SP_ReadConditionFile(path, kind.screenMode);
        } catch (const selection::ConditionFileError &) {
            // An unreadable file shows the defaults, as a missing one does.
        }
    }
    QStringList out;
    // Each table row is joined without a separator into one string, since writeLines puts a line
    // into a single cell.
    for (const QStringList &line :
         selection::SP_DescribeConditionsAsTable(selection::SP_DescribeConditions(record, classes), classes))
        out << line.join(QString());
    return out;
}

QStringList analysisSourceLines(const NumberContentKind &kind, const QString &number)
{
    const AnalysisSource s = SP_ReadAnalysisSourceFile(
        SP_AnalysisTargetFilePath(number, kind.mail ? CampaignKind::Mail : CampaignKind::DirectMail));
    // Each caption fills five full-width characters before the colon, the second one by means of
    // two blanks, so the values line up in a fixed-pitch font.
    return {QStringLiteral("外部データ:") + s.workbook, QStringLiteral("シート名  :") + s.sheet,
            QStringLiteral("項　目　名:") + s.column};
}

QStringList mailBodySheetLines(const QString &bodyPath)
{
    QStringList lines = SP_ReadMailBody(bodyPath).lines;
    // The result never exceeds BodyRows, the omission note included. With 30 rows, a body of 30
    // lines is kept whole, while one of 31 becomes its first 29 lines and the note.
    if (lines.size() > BodyRows) {
        lines = lines.mid(0, BodyRows - 1);
        lines << QStringLiteral("◆以下省略◆");
    }
    return lines;
}

// Reports its result as text: "OK" on success, otherwise the message. An excel::Error is caught
// and returned this way, but exceptions of other types pass through to the caller.
QString SP_WriteNumberContentSheet(WriterState &w, const NumberContentKind &kind, const NumberContentCampaign &c,
                                   const ClassificationTable &classes)
{
    excel::Sheet &s = *w.current;
    try {
        // The names belong to the template's model sheet; every copy has the
        // cells at the same places.
        const QVariantList values = numberContentCellValues(c);
        for (int i = 0; i < kind.cellNames.size(); ++i) {
            // A missing name ends the sheet with a message; cells filled before it keep their
            // values.
            const std::optional<excel::Workbook::NamedRange> place = w.templ->namedRange(kind.cellNames[i]);
            if (!place)
                return QStringLiteral("元シート に 名前 %1 がない").arg(kind.cellNames[i]);
            // Only the top left cell of the named range is written, on the current sheet rather
            // than on the model.
            s.setValue(excel::absoluteAddress({place->range.row, place->range.col, 1, 1}), values[i]);
        }
        // Set one row above the block because writeLines starts at the row after w.row.
        w.row = ConditionFirstRow - 1;
        // The memo decides the source of the block: for the kind "BUN" the campaign's analysis
        // source file is described, otherwise its condition file.
        const bool fromAnalysis = SP_AnalysisPackKind(c.memo) == QLatin1String("BUN");
        s.setValue(ConditionFirstRow, 2, fromAnalysis ? QStringLiteral("抽出元") : QStringLiteral("抽出条件"));
        writeLines(w, fromAnalysis ? analysisSourceLines(kind, c.number) : campaignConditionLines(kind, c.number, classes));
        if (kind.mail) {
            // A long condition list pushes the body down rather than being
            // overwritten by it.
            w.row = std::max(BodyFirstRow - 1, w.row);
            const QStringList body = mailBodySheetLines(c.bodyPath);
            // The caption belongs beside the first body line, so it is written before writeLines
            // moves w.row on. An empty body gets no caption.
            if (!body.isEmpty())
                s.setValue(w.row + 1, 2, QStringLiteral("本文"));
            writeLines(w, body);
        }
    } catch (const excel::Error &e) {
        return e.text();
    }
    return QStringLiteral("OK");
}

namespace {

// Lays out the model sheet and gives each value cell a defined name. SP_WriteNumberContentSheet
// finds the cells by these names, so a place changed in CellPlaces needs no change there.
void buildNumberContentTemplate(excel::Workbook &b, const NumberContentKind &kind)
{
    std::shared_ptr<excel::Sheet> s = b.sheet(1);
    const QString model = QString::fromUtf8(ModelSheetName);
    s->setName(model);
    s->addHyperlink(QStringLiteral("B1"), a1Reference(QString::fromUtf8(ConditionSheetName), QStringLiteral("A1")),
                    QStringLiteral("抽出条件へ"));
    s->setValue(1, 3, kind.title);
    s->setFontBold(QStringLiteral("C1"), true);
    s->setFontSize(QStringLiteral("C1"), 14);
    for (int i = 0; i < kind.cellNames.size(); ++i) {
        const int row = CellPlaces[i][0], col = CellPlaces[i][1];
        // The first entry, {2, 4}, puts the campaign number into D2 and its caption into C2. The
        // weekday in G2 goes without one, because F2 to its left already holds the planned date.
        if (Captioned[i]) {
            s->setValue(row, col - 1, kind.cellNames[i]);
            s->setFontBold(excel::SP_RangeAddress(row, col - 1, row, col - 1), true);
        }
        const QString cell = excel::SP_RangeAddress(row, col, row, col);
        // Campaign numbers keep their leading zeros; dates and times stay as shown.
        s->setNumberFormat(cell, NumberCell[i] ? QStringLiteral("#,##0") : QStringLiteral("@"));
        b.defineName(kind.cellNames[i], model, cell);
    }
    // Condition and body lines are shown as written, also one that starts
    // with "=" or looks like a number.
    s->setNumberFormat(excel::SP_RangeAddress(ConditionFirstRow, 3, TextRowsEnd, 4), QStringLiteral("@"));

    std::shared_ptr<excel::Sheet> index = b.addSheet(QString::fromUtf8(ConditionSheetName));
    index->setFontBold(QStringLiteral("C1"), true);
    index->setFontSize(QStringLiteral("C1"), 14);
}

} // namespace

QList<excel::TemplateDefinition> numberContentTemplates()
{
    QList<excel::TemplateDefinition> out;
    // Capturing the pointer is enough: both kinds are function statics and outlive the builders.
    for (const NumberContentKind *k : {&dmNumberContentKind(), &mailNumberContentKind()})
        out << excel::TemplateDefinition{k->program, [k](excel::Workbook &b) { buildNumberContentTemplate(b, *k); }};
    return out;
}

// Runs a whole job: takes the range, the months and the log flag from the request, builds the data
// behind a wait window and hands the campaigns to the book writer. Returns an empty string when
// the data could not be built.
QString SP_WriteNumberContentBooks(const NumberContentKind &kind, const tav::JobRequestRecord &request,
                                   const ClassificationTable &classes)
{
    NumberContentStep step;
    step.from = request.field(5);
    step.to = request.field(8);
    step.months = SP_ToInt(request.field(14));
    // Only "1" asks for the log lines; other values leave the log file empty.
    step.log = request.field(34) == QLatin1String("1");
    auto wait = std::make_unique<OMATI_LONG>();
    wait->show();
    step.onStep = [&](const QString &t) {
        wait->lblMsg2->setText(t);
        // The counting runs on this same thread, so the window would not show the new text without
        // handling events here.
        QCoreApplication::processEvents();
    };
    QList<NumberContentCampaign> campaigns;
    try {
        campaigns = SP_BuildNumberContentData(SP_Db(), kind, step);
    } catch (const DbError &e) {
        // The wait window is hidden before the message appears. WriterEnd is called here because
        // this path returns without reaching runNumberBooksWriter.
        wait->hide();
        msgbox::show(e.message(), msgbox::Icon::Critical);
        tav::WriterEnd(request);
        return QString();
    }
    wait->hide();
    QCoreApplication::processEvents();
    // With no campaign the run still saves a book holding the index alone.
    if (campaigns.isEmpty())
        msgbox::show(QStringLiteral("条件にあてはまるデータはありませんでした"));

    NumberBooksWriter writer;
    writer.program = kind.program;
    writer.progressCaption = kind.title;
    writer.form = kind.mail ? CountMessageForm::A : CountMessageForm::B;
    writer.sheetsFromSlot22 = true;
    writer.savingLabels = true;
    writer.index.title = kind.title;
    writer.index.kindWord = kind.kindWord;
    for (const NumberContentCampaign &c : campaigns)
        writer.items << MultiBookItem{c.number, c.memo};
    // The items were added in the order of campaigns, so i selects the campaign belonging to the
    // sheet. The captured references to locals hold because the writer is run before this function
    // returns.
    writer.writeSheet = [&](WriterState &w, int i) {
        return SP_WriteNumberContentSheet(w, kind, campaigns.at(i), classes);
    };
    return runNumberBooksWriter(request, writer);
}

QString SP_WriteDmNumberContentBooks(const tav::JobRequestRecord &request)
{
    // The classification file is read anew for each request, so a change to it takes effect with
    // the next job.
    return SP_WriteNumberContentBooks(dmNumberContentKind(), request, SP_ReadClassificationFile());
}

QString SP_WriteMailNumberContentBooks(const tav::JobRequestRecord &request)
{
    return SP_WriteNumberContentBooks(mailNumberContentKind(), request, SP_ReadClassificationFile());
}

void SP_NumberContentWriterMain(const NumberContentKind &kind)
{
    tav::WorkbookWriter writer;
    // The path of the saved book is not used here. kind is captured by reference and must stay
    // alive while WriterMain runs.
    writer.entry = [&kind](const tav::JobRequestRecord &request) {
        if (kind.mail)
            SP_WriteMailNumberContentBooks(request);
        else
            SP_WriteDmNumberContentBooks(request);
    };
    tav::WriterMain(kind.program, writer);
}

} // namespace workbooks
