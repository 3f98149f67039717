/*
 * Exercises the customer import without its screens: the stored definition record, reading and
 * recognising the source text, mapping columns to fields, checking values, and writing to the
 * customer master. The tests put CP932 text into the intermediate CSV file, describe its columns
 * in a definition record wrapped in a CheckContext, and hand both to the survey, check or import
 * run. The survey's longest member number has to be in the context before the later runs use it.
 * Results are read back from the database, the run's result lines and the files on disk. Data
 * lives in a DataInstallation created by the test that needs it, so nothing stored carries over to
 * the next one.
 */
#include "import/custimportcheck.h"
#include "import/custimportdef.h"
#include "import/custimportrun.h"

#include "common/codec.h"
#include "common/database.h"
#include "common/textfile.h"
#include "data/tests/fixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace custimport;

namespace {

// A file that cannot be opened reads as empty bytes, so a comparison with expected content fails
// at the caller rather than here.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Returns void because ASSERT_TRUE needs that; a failed open ends this helper but not the calling
// test. The QFile destructor flushes and closes on return, so the code under test sees the
// complete text.
void writeSjis(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(codec::toSjis(text));
}

// The definition record as the mapping and options screens leave it.
ImportDefinitionRecord mapped(std::initializer_list<std::pair<const char *, int>> columns, bool header = true)
{
    // Columns count from 1, and a field left at 0 has no column. mapped({{"050", 2}}) therefore
    // takes the field with code 050 from the second column of the file and leaves the other fields
    // unassigned.
    ImportDefinitionRecord r;
    r.SourceKind = QStringLiteral("2");
    r.TextFilePath = QStringLiteral("/shop/顧客.csv");
    r.FirstRowIsHeader = header ? QStringLiteral("1") : QStringLiteral("0");
    for (const auto &[code, col] : columns)
        r.FieldColumn[fieldIndex(QLatin1String(code))] = qint16(col);
    r.FirstVisitDate = QStringLiteral("0");
    return r;
}

// Uses EXPECT_EQ because ASSERT_EQ cannot stand in a function that returns a value. When the
// number is not found the test goes on with whatever record came back, and the message names the
// number.
CustomerRecord stored(Database &db, const QString &number)
{
    const ReadCustomerResult r = SP_ReadCustomer(db, number);
    EXPECT_EQ(r.status, QStringLiteral("OK")) << number.toStdString();
    return r.record;
}

int customerCount(Database &db)
{
    Statement st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM \"M1_お客様マスタ\""));
    st.next();
    return int(st.int64(0));
}

// A fixed clock passed into the runs so that stamps can be compared exactly. The one-digit hour,
// minute and second show the zero padding: the time is stored as 090507 and logged as 09:05.
const QDateTime kNow(QDate(2026, 12, 19), QTime(9, 5, 7));

} // namespace

TEST(CustImportDefinition, RecordLayoutAndRoundTripThroughTheFile)
{
    DataInstallation inst(false);
    // A missing file is created and reads as an empty record.
    const ReadDefinition first = SP_ReadImportDefinition();
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.record, ImportDefinitionRecord());
    EXPECT_TRUE(QFile::exists(definitionPath()));

    ImportDefinitionRecord r;
    r.SourceKind = QStringLiteral("2");
    r.FirstRowIsHeader = QStringLiteral("1");
    r.TextFilePath = QStringLiteral("C:/顧客.csv");
    // 3 and 258 are picked for their bytes: 258 is 0x0102 and must be stored as 02 01, which a
    // swapped byte order would turn into 01 02.
    r.FieldColumn[1] = 3;
    r.FieldColumn[23] = 258;
    r.FieldCount = 23;
    r.FieldCaption[1] = QStringLiteral("000:会員番号");
    r.SexValue[2] = QStringLiteral("女");
    ASSERT_TRUE(SP_WriteImportDefinition(r));
    const QByteArray bytes = fileBytes(definitionPath());
    ASSERT_EQ(bytes.size(), DefinitionRecordLength);
    // Counted CP932 texts, then 24 little-endian int16 right after the sheet name.
    const QByteArray path = codec::toSjis(r.TextFilePath);
    // Each text is a two-byte count followed by its bytes: "2", "1", an empty text, the path, an
    // empty sheet name, then the first column number, 3. The count is in CP932 bytes, so C:/顧客.csv
    // counts 11 although it has 9 characters. The literals are split so that a hex escape does not
    // swallow the digit after it, and carry explicit sizes because they contain zero bytes.
    QByteArray head = QByteArray("\x01\x00" "2" "\x01\x00" "1" "\x00\x00", 8) + char(path.size()) + '\0' + path +
                      QByteArray("\x00\x00" "\x03\x00", 4);
    EXPECT_EQ(bytes.left(head.size()), head);
    // Offset of the first int16: 2+1+2+1+2+2+11+2 = 23. The first slot is FieldColumn[1], so
    // FieldColumn[23] sits 22 slots on, at byte 67, and FieldCount follows it as 17 00, which is
    // 23.
    const int ints = 2 + 1 + 2 + 1 + 2 + 2 + path.size() + 2;
    EXPECT_EQ(bytes.mid(ints + 22 * 2, 4), QByteArray("\x02\x01\x17\x00", 4));
    EXPECT_EQ(SP_ReadImportDefinition().record, r);

    // A kind change empties the source and the mapping; the same kind keeps all.
    EXPECT_EQ(SP_SaveImportSourceChoice(r, QStringLiteral("2")), r);
    // The result must equal a record that holds nothing but the new kind, so the path, header
    // flag, columns, captions and sex values are all dropped together. Old column numbers would
    // point into a different source.
    const ImportDefinitionRecord changed = SP_SaveImportSourceChoice(r, QStringLiteral("1"));
    ImportDefinitionRecord expected;
    expected.SourceKind = QStringLiteral("1");
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(sourceProgramFor(QStringLiteral("1")), QStringLiteral("TAVV012"));
    EXPECT_EQ(sourceProgramFor(QStringLiteral("2")), QStringLiteral("TAVV011"));
    // An unset kind has no follow-on program and gives an empty name.
    EXPECT_EQ(sourceProgramFor(QString()), QString());

    // Another text file empties the mapping; the same one keeps it.
    EXPECT_EQ(SP_SaveTextFileSource(r, QStringLiteral(" C:/顧客.csv "), true), r);
    const ImportDefinitionRecord other = SP_SaveTextFileSource(r, QStringLiteral("C:/別.csv"), false);
    EXPECT_EQ(other.FieldCount, 0);
    EXPECT_EQ(other.FieldColumn[1], 0);
    EXPECT_EQ(other.SexValue[2], QString());
    EXPECT_EQ(other.FirstRowIsHeader, QStringLiteral("0"));
}

TEST(CustImportSource, GridPreviewAndCopy)
{
    DataInstallation inst(false);
    const QString src = inst.work + QStringLiteral("src.csv");
    // Three lines of different width: three fields with a comma inside quotes, five fields, and
    // two fields with a doubled quote.
    writeSjis(src, QStringLiteral("会員,\"名前, 漢字\",住所\r\n1,山田,東京,x,y\r\n2,\"鈴\"\"木\"\r\n"));
    const CsvGrid g = SP_ReadCsvLines(src, 100);
    EXPECT_EQ(g.lineCount, 3);
    EXPECT_EQ(g.columnCount, 3);
    EXPECT_EQ(g.cell(1, 2), QStringLiteral("名前, 漢字"));
    EXPECT_EQ(g.rows[1], (QStringList{"1", "山田", "東京"}));
    EXPECT_EQ(g.cell(3, 2), QStringLiteral("鈴\"木"));
    EXPECT_EQ(g.cell(3, 3), QString());
    const CsvPreview withHeader = csvPreview(g, true);
    EXPECT_EQ(withHeader.keys, (QStringList{"Key001", "Key002", "Key003"}));
    EXPECT_EQ(withHeader.headers.at(0), QStringLiteral("会員"));
    EXPECT_EQ(withHeader.rows.size(), 2);
    EXPECT_EQ(csvPreview(g, false).headers, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(SP_ReadCsvLines(inst.work + QStringLiteral("none.csv"), 100).lineCount, 0);

    EXPECT_EQ(SP_CheckTextFile(src), QStringLiteral("OK"));
    EXPECT_EQ(SP_CheckTextFile(inst.work + QStringLiteral("none.csv")), QStringLiteral("NG"));
    ASSERT_TRUE(copyToIntermediate(src));
    EXPECT_EQ(fileBytes(intermediateCsvPath()), fileBytes(src));

    // The cases fit one rule: a name with a dot as its fourth character from the end stays as it
    // is, and other names get .CSV appended. So a.xlsx, whose fourth character from the end is x,
    // becomes a.xlsx.CSV, and .txt is left alone.
    for (const auto &[in, out] : std::vector<std::pair<QString, QString>>{
             {"a.csv", "a.csv"}, {"a.xlsx", "a.xlsx.CSV"}, {"data", "data.CSV"}, {"ab", "ab.CSV"}, {".txt", ".txt"}})
        EXPECT_EQ(withCsvExtension(in), out) << in.toStdString();

    // An installation without the spreadsheet application.
    const QByteArray path = qgetenv("PATH");
    // PATH belongs to the whole process, so it is hidden just long enough to create the reader and
    // ask it, then put back for the tests that follow. sheetNames() runs after that and must still
    // report failure for a missing workbook.
    qputenv("PATH", "/nonexistent");
    const auto reader = makeWorkbookReader();
    EXPECT_FALSE(reader->available());
    qputenv("PATH", path);
    EXPECT_FALSE(reader->sheetNames(inst.work + QStringLiteral("none.xls")).ok);
    EXPECT_EQ(noSpreadsheetMessage(),
              QStringLiteral("Excelがインスツールされていない、または\rExcelのバージョンを認識できません。\rこの処理は実行できません。"));
}

TEST(CustImportSource, FilesThatAreNotCp932AreRecognisedBeforeTheImport)
{
    DataInstallation inst(false);
    // Half-width katakana and the full-width space are included because they are ordinary CP932
    // text and must not be reported.
    const QByteArray sjis = codec::toSjis(QStringLiteral("番号,氏名\r\n1,山田　花子\r\n2,ﾔﾏﾀﾞ\r\n"));
    const QByteArray utf8 = QStringLiteral("番号,氏名\r\n1,山田　花子\r\n").toUtf8();
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *line; // the line the message names; empty when the file is fine
    } cases[] = {
        {"CP932", sjis, ""},
        {"ASCII only", "1,2,3\r\n", ""},
        {"UTF-8", utf8, "1行目"},
        {"UTF-8 after ASCII lines", "no,name\r\n1,x\r\n" + utf8, "3行目"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" "a,b\r\n", "1行目"},
        {"bytes of no character", "a,b\r\n1,\x80\xFF\r\n", "2行目"},
    };
    for (const Case &c : cases) {
        const QString path = inst.work + "src.csv";
        // The same path serves the cases in turn, so the old content is truncated, and the file is
        // closed before the check to get the bytes onto disk.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const QString m = SP_CheckCp932TextFile(path);
        if (QByteArray(c.line).isEmpty()) {
            EXPECT_TRUE(m.isEmpty()) << c.what << " " << m.toStdString();
        } else {
            // Compares the message up to and including the line number, leaving the rest of its
            // wording free.
            EXPECT_TRUE(m.startsWith(QStringLiteral("外部データが Shift-JIS (CP932) の文字で書かれていません（") +
                                     QString::fromUtf8(c.line)))
                << c.what << " " << m.toStdString();
        }
    }
}

TEST(CustImportMapping, AssignClearAndRestore)
{
    CsvGrid g;
    g.lineCount = 1;
    g.columnCount = 3;
    g.rows << QStringList{"会員番号", "氏名", "住所"};
    const QStringList items = *sourceListItems(g, 1);
    EXPECT_EQ(items, (QStringList{"001:会員番号", "002:氏名", "003:住所"}));
    EXPECT_FALSE(sourceListItems(g, 2).has_value());

    ImportFieldList l = SP_SetUpImportFieldList();
    l = SP_AssignImportColumn(l, items[2], QStringLiteral("050"));
    EXPECT_EQ(fieldListItems(l)[6], QStringLiteral("050:お名前１（漢字） <--003:住所"));
    // A source column feeds one field at a time: giving column 3 to 100 takes it away from 050,
    // which falls back to 0.
    l = SP_AssignImportColumn(l, items[2], QStringLiteral("100"));
    EXPECT_EQ(SP_GetAssignedColumn(l, QStringLiteral("050")), 0);
    EXPECT_EQ(SP_GetAssignedColumn(l, QStringLiteral("100")), 3);
    l = SP_AssignImportColumn(l, items[1], QStringLiteral("050"));
    // Clearing with an empty field code leaves the list as it was.
    EXPECT_EQ(SP_ClearImportColumn(l, QString()).entries, l.entries);

    ImportDefinitionRecord r = storeMapping(ImportDefinitionRecord(), l);
    EXPECT_EQ(r.FieldColumn[fieldIndex("050")], 2);
    EXPECT_EQ(r.FieldColumn[fieldIndex("100")], 3);
    // FieldCount is the length of the field list, 23, not the number of assigned fields, which is
    // two here.
    EXPECT_EQ(r.FieldCount, 23);
    // The record keeps the column captions beside the numbers, and restoring compares them with
    // the new file's items. In the next check 002 is now 名前 instead of 氏名, so the assignment of
    // 003 is dropped too, although its caption still matches.
    EXPECT_EQ(restoreMapping(SP_SetUpImportFieldList(), r, items).entries, l.entries);
    // Line 1 of a new file differs in an assigned column: nothing comes back.
    EXPECT_EQ(restoreMapping(SP_SetUpImportFieldList(), r, {"001:会員番号", "002:名前", "003:住所"}).entries,
              SP_SetUpImportFieldList().entries);

    EXPECT_EQ(fieldHelp("160"), QStringLiteral("メール種類は、\r\n省略可能です。省略した場合は自動判定して設定されます。\r\n"
                                               "指定有りの場合は、次画面で区別方法を指定してください"));
    EXPECT_EQ(fieldHelp("999"), QString());
}

TEST(CustImportChecks, FieldValuesAndMessages)
{
    struct Case {
        const char *code;
        QString text;
        QString value;
        QString message; // empty: no message
    };
    // A message does not imply an empty value. Shop 12345 is reported but keeps its last four
    // digits, 2345, and a long name keeps its first 16 characters. Names are measured after
    // widening: the 18 half-width characters of the first name become 15, since ﾀﾞ joins into ダ,
    // so it passes. 20119999 passes as eight digits without a calendar check. The minus sign in
    // the first phone number has no half-width form here, so the value is refused, while an ASCII
    // hyphen is accepted.
    const std::vector<Case> cases = {
        {"010", "2011/1/27", "20110127", {}},
        {"010", "2011-01-27 10:00", "20110127", {}},
        {"010", "20119999", "20119999", {}},
        {"010", "2011127", "", "    1行目初回来店日に日付以外のものがある　データ内容(2011127)"},
        {"020", "12345", "2345", "    1行目登録店番に桁数が５以上ものがある　データ内容(12345)"},
        {"020", "１２", "", "    1行目登録店番に全角文字がある　データ内容(１２)"},
        {"030", "1234", "234", "    1行目登録機番に桁数が４以上ものがある　データ内容(1234)"},
        {"040", "ﾔﾏﾀﾞﾀﾛｳﾔﾏﾀﾞﾀﾛｳﾔﾏﾀﾞ", "ヤマダタロウヤマダタロウヤマダ", {}},
        {"040", "ABCDEFGHIJKLMNOPQRST", "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰ",
         "    1行目お案前１（カナ）に桁数が１７以上ものがある　データ内容(ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴ)"},
        {"080", "3a", "", "    1行目年齢層に数字以外のものがある　データ内容(3a)"},
        {"090", "123-4567", "123-4567", {}},
        {"110", "０３−１２３４", "", "    1行目電話番号１に全角文字がある　データ内容(03−1234)"},
        {"110", "０３-１２３４-５６７８", "03-1234-5678", {}},
        {"150", "ＴＡＲＯ＠ＥＸＡＭＰＬＥ．ＪＰ", "TARO@EXAMPLE.JP", {}},
    };
    for (const Case &c : cases) {
        CheckContext ctx{mapped({{c.code, 1}}, false)};
        ImportErrorList errors;
        const LineValues v = checkLine(ctx, {QString(), c.text}, 1, errors);
        EXPECT_EQ(v[fieldIndex(QLatin1String(c.code))], c.value) << c.code << " " << c.text.toStdString();
        EXPECT_EQ(errors.entries, c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.code << " " << c.text.toStdString();
    }

    // A half-width kana and its voicing mark are two characters that merge into one when widened
    // and split again when narrowed. Kanji have no half-width form and pass through unchanged.
    EXPECT_EQ(toFullWidth(QStringLiteral("ｶﾞｷﾞﾊﾟｳﾞｯ A1")), QStringLiteral("ガギパヴッ　Ａ１"));
    EXPECT_EQ(toHalfWidth(QStringLiteral("ガギパヴッ　Ａ１ー山")), QStringLiteral("ｶﾞｷﾞﾊﾟｳﾞｯ A1ｰ山"));

    // Coded fields and the defaults of fields without a column.
    CheckContext ctx{mapped({{"060", 1}, {"100", 2}, {"150", 3}}, false)};
    ctx.rec.SexValue[1] = QStringLiteral("男");
    ctx.rec.SexValue[2] = QStringLiteral("女");
    ImportErrorList errors;
    // 140, 160 and 170 have no column, so their values are derived. With an address and a mail
    // address on the line they come out as 1, 2 and 1; with both empty they come out as 2, 1 and
    // 2. The sex code is the position of the matching SexValue entry.
    LineValues v = checkLine(ctx, {QString(), "男", "東京都", "taro@docomo.ne.jp"}, 12, errors);
    EXPECT_EQ(v[fieldIndex("060")], "1");
    EXPECT_EQ(v[fieldIndex("140")], "1");
    EXPECT_EQ(v[fieldIndex("160")], "2");
    EXPECT_EQ(v[fieldIndex("170")], "1");
    // An empty sex is accepted without a message. The comparison a few lines down shows this: the
    // error list, shared by these calls, holds just the entry for 不明.
    v = checkLine(ctx, {QString(), "", "", ""}, 123456, errors);
    EXPECT_EQ(v[fieldIndex("060")], "");
    EXPECT_EQ(v[fieldIndex("140")], "2");
    EXPECT_EQ(v[fieldIndex("160")], "1");
    EXPECT_EQ(v[fieldIndex("170")], "2");
    checkLine(ctx, {QString(), "不明", "", ""}, 123456, errors);
    EXPECT_EQ(errors.entries, QStringList{"123456行目男女区分に指定以外のものがある　データ内容(不明)"});
    // The entry →以外 stands for whatever the other entries do not match, so the unknown value now
    // gets code 1.
    ctx.rec.SexValue[1] = QStringLiteral("→以外");
    EXPECT_EQ(checkLine(ctx, {QString(), "不明", "", ""}, 2, errors)[fieldIndex("060")], "1");

    // Member numbers by the longest number of the file.
    EXPECT_EQ(composeMemberNumber("123", "3", 5), "0300123");
    EXPECT_EQ(composeMemberNumber("123456", "3", 6), "3123456");
    EXPECT_EQ(composeMemberNumber("12345678", "", 8), "2345678");
    EXPECT_EQ(composeMemberNumber("12.5", "12", 2), "1200012");
    EXPECT_EQ(composeMemberNumber("13.5", "12", 2), "1200014");
    CheckContext mctx{mapped({{"000", 1}}, false)};
    ImportErrorList merr;
    // Unlike the sex, a mapped member number may not be empty: the value stays empty and a message
    // is added.
    EXPECT_EQ(checkLine(mctx, {QString(), ""}, 12, merr)[1], "");
    checkLine(mctx, {QString(), "12a"}, 13, merr);
    EXPECT_EQ(merr.entries, (QStringList{"   12行目会員番号に空白のものがある　データ内容()",
                                         "   13行目会員番号に数字以外のものがある　データ内容(12a)"}));

    // The list holds 999 messages and the notice once there are more than 1,000.
    ImportErrorList many;
    // The 1,001st message replaces the 1,000th with the notice, and the list stays at 1,000
    // entries. With exactly 1,000 messages the last one is kept.
    for (int i = 1; i <= 1001; ++i)
        many.add(QString::number(i));
    EXPECT_EQ(many.count(), 1000);
    EXPECT_EQ(many.entries[998], "999");
    EXPECT_EQ(many.entries[999], "エラーが多すぎます。以降省略");
    ImportErrorList exact;
    for (int i = 1; i <= 1000; ++i)
        exact.add(QString::number(i));
    EXPECT_EQ(exact.entries[999], "1000");
}

TEST(CustImportChecks, CheckRunSurveyAndErrorListFile)
{
    DataInstallation inst(false);
    writeSjis(intermediateCsvPath(), QStringLiteral("番号,氏名,性別\r\n1,山田,男\r\n,鈴木,女\r\n12345678,\"佐藤, 花子\",?\r\n"));
    CheckContext ctx{mapped({{"000", 1}, {"050", 2}, {"060", 3}})};
    // The header is not counted, so three lines remain. The longest number, 12345678, gives 8
    // digits, and the values found in the sex column are listed in file order.
    const Survey s = SP_SurveyImportData(intermediateCsvPath(), ctx.rec);
    EXPECT_EQ(s.lineCount, 3);
    EXPECT_EQ(s.memberNumberMaxDigits, 8);
    EXPECT_EQ(s.values[0], (QStringList{"男", "女", "?"}));
    EXPECT_EQ(memberNumberStatus(1, s.memberNumberMaxDigits),
              QStringLiteral("指定されていますが、７桁を超えています。後ろの７桁のみを対象"));
    // The number length comes from the survey and not from the check itself, so it has to be
    // carried over by hand.
    ctx.memberNumberMaxDigits = s.memberNumberMaxDigits;
    ctx.rec.SexValue[1] = QStringLiteral("男");
    ctx.rec.SexValue[2] = QStringLiteral("女");
    const CheckRun run = SP_CheckImportLines(intermediateCsvPath(), ctx);
    ASSERT_TRUE(run.readable);
    ASSERT_EQ(run.errors.count(), 2);
    // writeWorkList() puts WORK.TXT into the folder named by TEMP, so the variable points at the
    // test's own folder until the file has been compared.
    qputenv("TEMP", inst.work.toUtf8());
    ASSERT_TRUE(writeWorkList(run.errors.entries));
    EXPECT_EQ(fileBytes(inst.work + QStringLiteral("WORK.TXT")),
              codec::toSjis(QStringLiteral("    3行目会員番号に空白のものがある　データ内容()\r\n"
                                           "    4行目男女区分に指定以外のものがある　データ内容(?)\r\n")));
    qunsetenv("TEMP");
}

TEST(CustImportRun, TextFileMappedAndImportedIntoTheMaster)
{
    DataInstallation inst;
    Database &db = inst.db();
    // An existing customer that the file overwrites with the keep tick.
    CustomerRecord old = SP_ClearCustomerRecord();
    old.M1KaiBan = QStringLiteral("1200002");
    old.M1KhNamZ = QStringLiteral("旧姓");
    old.M1KhADD1 = QStringLiteral("旧住所");
    old.M1KhTEL1 = QStringLiteral("03-0000-0000");
    old.M1CtlYMD = QStringLiteral("20200101");
    old.M1SakPoZ = 500;
    {
        Statement ins = db.prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(ins, old);
        ins.exec();
    }
    writeSjis(intermediateCsvPath(),
              QStringLiteral("\"カナ\",\"漢字\",\"メモ\",\"郵便\",\"住所\",\"メール\"\r\n"
                             "\"ﾔﾏﾀﾞ ﾀﾛｳ\",\"山田　太郎\",\"よく来る, 常連\",\"123-4567\",\"東京都千代田区\",\"taro@example.jp\"\r\n"
                             "\"ｽｽﾞｷ\",\"鈴木\",\"\",\"\",\"\",\"\"\r\n"));
    CheckContext ctx{mapped({{"040", 1}, {"050", 2}, {"130", 3}, {"090", 4}, {"100", 5}, {"150", 6}})};
    // No column carries the member number, so numbers are made from this head and a running count:
    // 1200001 for the first line and 1200002 for the second, which meets the existing customer.
    ctx.rec.MemberNumberHead = QStringLiteral("12");
    ctx.rec.ShopNumber = QStringLiteral("0001");
    QStringList asked;
    const ImportRun run = SP_ImportCustomerLines(
        db, intermediateCsvPath(), ctx,
        [&](const QString &shown) {
            asked << shown;
            // The first member picks the action: 1 overwrites, 2 skips and 3 stops. The second is
            // the keep tick, which preserves fields without a column in the file.
            return DuplicateAnswer{1, true, false};
        },
        kNow);
    ASSERT_TRUE(run.ok) << run.failureMessage.toStdString();
    // The question shows the name stored in the master, not the one from the file.
    EXPECT_EQ(asked, QStringList{"1200002 旧姓"});
    EXPECT_EQ(customerCount(db), 2);

    const CustomerRecord a = stored(db, QStringLiteral("1200001"));
    EXPECT_EQ(a.M1KhNamH, QStringLiteral("ヤマダ　タロウ"));
    EXPECT_EQ(a.M1KhNamZ, QStringLiteral("山田　太郎"));
    // The memo gets the import date in front and is widened like the names, so the comma and blank
    // inside it become full-width. The postal code, by contrast, loses its hyphen only at this
    // stage; the check leaves it in.
    EXPECT_EQ(a.M1KhMemo, QStringLiteral("（取込：２６年１２月１９日）よく来る，　常連"));
    EXPECT_EQ(a.M1KhZIPC, QStringLiteral("1234567"));
    EXPECT_EQ(a.M1KhADD1, QStringLiteral("東京都千代田区"));
    EXPECT_EQ(a.M1EmaAdr, QStringLiteral("taro@example.jp"));
    EXPECT_EQ(a.M1EmaOsr, QStringLiteral("1"));
    EXPECT_EQ(a.M1EmaSbt, QStringLiteral("1"));
    EXPECT_EQ(a.M1DmmOsr, QStringLiteral("1"));
    EXPECT_EQ(a.M1MisBan, QStringLiteral("0001"));
    EXPECT_EQ(a.M1KhSraB, QStringLiteral("0"));
    EXPECT_EQ(a.M1CtlYMD, QStringLiteral("20261219"));
    EXPECT_EQ(a.M1CtlHMS, QStringLiteral("090507"));

    // Overwritten keeping what the file does not carry: only assigned columns change.
    const CustomerRecord b = stored(db, QStringLiteral("1200002"));
    EXPECT_EQ(b.M1KhNamZ, QStringLiteral("鈴木"));
    EXPECT_EQ(b.M1KhTEL1, QStringLiteral("03-0000-0000"));
    // An assigned column overwrites even when it is empty, so the old address is cleared, while
    // the phone number, which has no column, survives.
    EXPECT_EQ(b.M1KhADD1, QString());
    EXPECT_EQ(b.M1KhMemo, QStringLiteral("（取込：２６年１２月１９日）"));
    EXPECT_EQ(b.M1EmaOsr, QStringLiteral("2"));
    EXPECT_EQ(b.M1SakPoZ, 500);
    // An overwrite leaves the creation stamp M1CtlYMD alone and puts the run's date into M1Ct2YMD.
    EXPECT_EQ(b.M1CtlYMD, QStringLiteral("20200101"));
    EXPECT_EQ(b.M1Ct2YMD, QStringLiteral("20261219"));

    EXPECT_EQ(run.added, 1);
    EXPECT_EQ(run.overwritten, 1);
    // The log names the file from the definition record rather than the intermediate copy that is
    // actually read.
    const QString expected = QStringLiteral("インポートログ 2026/12/19 09:05\r\n"
                                            "外部ファイル名 /shop/顧客.csv\r\n"
                                            "追加 1200001 山田　太郎\r\n"
                                            "上書 1200002 鈴木\r\n"
                                            "合計\r\n"
                                            "追加       1件\r\n"
                                            "上書       1件\r\n");
    EXPECT_EQ(fileBytes(resultListPath()), codec::toSjis(expected));
}

TEST(CustImportRun, SkipStopAndMemberNumbersFromTheFile)
{
    DataInstallation inst;
    Database &db = inst.db();
    for (const char *n : {"0000002", "0000003"}) {
        CustomerRecord c = SP_ClearCustomerRecord();
        c.M1KaiBan = QString::fromLatin1(n);
        c.M1KhNamZ = QStringLiteral("元の名前");
        Statement ins = db.prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(ins, c);
        ins.exec();
    }
    writeSjis(intermediateCsvPath(), QStringLiteral("1,一郎\r\n2,二郎\r\n,空白\r\n3,三郎\r\n4,四郎\r\n"));
    CheckContext ctx{mapped({{"000", 1}, {"050", 2}}, false)};
    // Set by hand because no survey runs here. With seven digits the numbers are padded to full
    // length without a head, so 1 becomes 0000001.
    ctx.memberNumberMaxDigits = 7;
    int questions = 0;
    ImportRun run = SP_ImportCustomerLines(
        db, intermediateCsvPath(), ctx,
        [&](const QString &) {
            ++questions;
            return DuplicateAnswer{2, false, false};
        },
        kNow);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(questions, 1); // once skipped, every later existing number is skipped
    // Two heading lines come first, hence mid(2). The line without a member number leaves no
    // entry, and a skipped customer is listed under the stored name.
    EXPECT_EQ(run.resultLines.mid(2, 4),
              (QStringList{"追加 0000001 一郎", "SKIP 0000002 元の名前", "SKIP 0000003 元の名前", "追加 0000004 四郎"}));
    EXPECT_EQ(stored(db, "0000002").M1KhNamZ, QStringLiteral("元の名前"));

    // Stop: the lines after it are not read; the rows before stay.
    db.exec(QStringLiteral("DELETE FROM \"M1_お客様マスタ\" WHERE M1KaiBan IN ('0000001','0000004')"));
    run = SP_ImportCustomerLines(db, intermediateCsvPath(), ctx,
                                 [](const QString &) { return DuplicateAnswer{3, false, false}; }, kNow);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.added, 1);
    EXPECT_EQ(customerCount(db), 3);
    EXPECT_EQ(run.resultLines.mid(2), (QStringList{"追加 0000001 一郎", "合計", "追加       1件", "上書       0件"}));
}

TEST(CustImportRun, QuestionsAreAskedWithNoWriteLockAndTheSavedRowIsWhatGetsOverwritten)
{
    DataInstallation inst;
    Database &db = inst.db();
    CustomerRecord c = SP_ClearCustomerRecord();
    c.M1KaiBan = QStringLiteral("0000002");
    c.M1KhNamZ = QStringLiteral("元の名前");
    Statement ins = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(ins, c);
    ins.exec();
    // 1 is new, 2 exists, 1 again is a duplicate within the file.
    writeSjis(intermediateCsvPath(), QStringLiteral("1,一郎\r\n2,二郎\r\n1,一郎二\r\n"));
    CheckContext ctx{mapped({{"000", 1}, {"050", 2}}, false)};
    ctx.memberNumberMaxDigits = 7;
    // A second connection plays the other program. With a busy timeout of 0 its UPDATE fails at
    // once if the import still holds a write lock, instead of waiting and hiding the problem.
    auto other = Database::open(inst.master);
    other->setBusyTimeout(0);
    QStringList shown;
    const ImportRun run = SP_ImportCustomerLines(
        db, intermediateCsvPath(), ctx,
        [&](const QString &s) {
            shown << s;
            EXPECT_FALSE(db.inTransaction());
            // Another program saves the customer while the question is open.
            other->exec(QStringLiteral("UPDATE \"M1_お客様マスタ\" SET M1KhMemo = '電話あり' WHERE M1KaiBan = '0000002'"));
            return DuplicateAnswer{1, true, false};
        },
        kNow);
    ASSERT_TRUE(run.ok) << run.failureMessage.toStdString();
    EXPECT_EQ(shown, (QStringList{"0000002 元の名前", "0000001 一郎"}));
    EXPECT_EQ(run.resultLines.mid(2, 3), (QStringList{"追加 0000001 一郎", "上書 0000002 二郎", "上書 0000001 一郎二"}));
    // The memo was saved after the import had found the customer. It survives because the row is
    // read again after the answer, and not written back from the earlier copy.
    EXPECT_EQ(stored(db, "0000002").M1KhMemo, QStringLiteral("電話あり"));
    EXPECT_EQ(stored(db, "0000001").M1KhNamZ, QStringLiteral("一郎二"));
}

TEST(CustImportRun, SurveyCheckAndImportReportEveryLineAsTheyGo)
{
    DataInstallation inst;
    writeSjis(intermediateCsvPath(), QStringLiteral("番号,氏名\r\n1,一郎\r\n2,二郎\r\n3,三郎\r\n"));
    CheckContext ctx{mapped({{"000", 1}, {"050", 2}}, true)};
    ctx.memberNumberMaxDigits = 7;
    QList<qint32> survey, check, import;
    EXPECT_EQ(SP_SurveyImportData(intermediateCsvPath(), ctx.rec, [&](qint32 n) { survey << n; }).lineCount, 3);
    SP_CheckImportLines(intermediateCsvPath(), ctx, [&](qint32 n) { check << n; });
    // No question handler is needed, as the numbers in the file are not in the master yet.
    const ImportRun run = SP_ImportCustomerLines(inst.db(), intermediateCsvPath(), ctx, {}, kNow,
                                                 [&](qint32 n) { import << n; });
    ASSERT_TRUE(run.ok);
    // Progress counts data lines from 1 and leaves out the header, the same way in the three runs.
    EXPECT_EQ(survey, (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(check, (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(import, (QList<qint32>{1, 2, 3}));
}

TEST(CustImportRun, DatabaseFailureTakesBackTheWholeRun)
{
    DataInstallation inst;
    Database &db = inst.db();
    // RAISE(ABORT) undoes just the failing INSERT. The two customers written before it disappear
    // only if the import rolls back its own transaction.
    db.exec(QStringLiteral("CREATE TRIGGER mst.refuse BEFORE INSERT ON \"M1_お客様マスタ\" "
                           "WHEN NEW.M1KhNamZ = '拒否' BEGIN SELECT RAISE(ABORT, 'refused by the shop'); END"));
    writeSjis(intermediateCsvPath(), QStringLiteral("一郎\r\n二郎\r\n拒否\r\n四郎\r\n"));
    CheckContext ctx{mapped({{"050", 1}}, false)};
    ctx.rec.MemberNumberHead = QStringLiteral("55");
    const ImportRun run = SP_ImportCustomerLines(db, intermediateCsvPath(), ctx, {}, kNow);
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.failureMessage.startsWith(QStringLiteral("データベースに書き込めなかったため、インポートを中止しました。")));
    EXPECT_EQ(customerCount(db), 0);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(run.resultLines.at(2), QStringLiteral("インポートを中止しました。取り込んだデータはすべて元に戻しました。"));
    // The totals are back to zero although two rows had gone in before the failure, and the result
    // file is written all the same.
    EXPECT_EQ(run.resultLines.mid(run.resultLines.size() - 3),
              (QStringList{"合計", "追加       0件", "上書       0件"}));
    EXPECT_TRUE(run.resultFileWritten);
}
