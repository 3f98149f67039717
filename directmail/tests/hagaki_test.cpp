// HAGAKI.PRM and the "PR1" templates: defaults, corrections on reading, the
// reserved slot kept, and the address file's 10,000 limit.
#include "common/recordfile.h"
#include "common/testsupport/testsupport.h"
#include "common/textfile.h"
#include "directmail/hagaki.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace directmail;

TEST(HagakiSettings, DefaultsRoundTripAndCorrections)
{
    QTemporaryDir dir;
    HagakiApiParm p;
    p.strWorkDir = dir.path() + "/";
    p.intPrmT = 4;
    p.intPrmY = 2;
    const ReadSettings first = SP_ReadHagakiSettings(p, 12, "HG");
    EXPECT_EQ(first.settings, SP_DefaultHagakiSettings(12));
    EXPECT_EQ(first.settings.intWak, 2);
    EXPECT_EQ(first.settings.sngFsize1, 16);
    EXPECT_EQ(first.settings.strFntNam, QStringLiteral("ＭＳ 明朝"));
    EXPECT_TRUE(QFileInfo::exists(hagakiSettingsPath(p)));

    // The reserved slot keeps what the file held.
    recfile::Record seeded(HagakiPrmRecordLength, ' ');
    seeded.setText(67, 236, "kept by older versions");
    ASSERT_TRUE(recfile::writeRecord(hagakiSettingsPath(p), seeded));
    HagakiSettings s = first.settings;
    s.intPrnHan = 2; s.intPrnKai = 450; s.intPrnEnd = 500;
    s.intTyoHz = 1; s.sngTyoHz = 2.5f;
    s.sngTyoVt = 0.1f;
    s.intTakTate = 5; s.intTakYoko = 1;
    s.intTika = 3; s.intTy = 2; s.intFsize = 2; s.sngFsizeA = 32;
    s.strFntNam = QStringLiteral("IPAゴシック");
    ASSERT_TRUE(SP_SaveHagakiSettings(p, s));
    const QByteArray bytes = tavtest::readAll(hagakiSettingsPath(p));
    EXPECT_EQ(bytes.size(), HagakiPrmRecordLength);
    EXPECT_EQ(bytes.left(8), "HAGA_VR2");
    EXPECT_EQ(bytes.mid(22, 6), "2.5   ");
    EXPECT_EQ(bytes.mid(34, 6), "0.1   ");
    EXPECT_EQ(bytes.mid(67, 22), "kept by older versions");

    // Read for 300 addresses on a sheet 4 labels down: the range start past the
    // count becomes 1, the end the count; row 5 is off the sheet.
    const HagakiSettings back = SP_ReadHagakiSettings(p, 300, "HG").settings;
    EXPECT_EQ(back.intPrnKai, 1);
    EXPECT_EQ(back.intPrnEnd, 300);
    EXPECT_EQ(back.intTakTate, 1);
    EXPECT_EQ(back.intTakYoko, 1);
    EXPECT_FLOAT_EQ(back.sngTyoHz, 2.5f);
    EXPECT_EQ(back.intTika, 3);
    EXPECT_EQ(back.strFntNam, QStringLiteral("IPAゴシック"));
    // Labels always print all addresses without replacement.
    const HagakiSettings labels = SP_ReadHagakiSettings(p, 300, "TK").settings;
    EXPECT_EQ(labels.intPrnHan, 1);
    EXPECT_EQ(labels.intTika, 1);

    // A template carries "HAGA_VR1" and loads as stored; HAGAKI.PRM with that tag reads as defaults.
    const QString tmpl = dir.filePath("A.PR1");
    ASSERT_TRUE(writeHagakiTemplate(tmpl, s, first.reserved));
    EXPECT_EQ(QFileInfo(tmpl).size(), HagakiTemplateRecordLength);
    EXPECT_EQ(readHagakiTemplate(tmpl, 600, "HG", p)->intPrnKai, 450);
    ASSERT_TRUE(recfile::writeRecord(hagakiSettingsPath(p), *recfile::readRecord(tmpl, HagakiTemplateRecordLength)));
    EXPECT_EQ(SP_ReadHagakiSettings(p, 7, "HG").settings, SP_DefaultHagakiSettings(7));
}

TEST(HagakiSettings, AddressFileReadsAtMostTenThousandLines)
{
    QTemporaryDir dir;
    QStringList lines;
    for (int i = 0; i < 12000; ++i) lines << QStringLiteral("1000001,東京,,,名,様,%1,").arg(i, 7, 10, QLatin1Char('0'));
    const QString csv = dir.filePath("TAVD020.CSV");
    ASSERT_TRUE(textfile::writeLines(csv, lines));
    const LoadedAddresses a = SP_LoadAddressFile(csv);
    EXPECT_EQ(a.table.addresses.size(), 10000);
    EXPECT_EQ(a.table.addresses.last().strAdrKaiBan, "0009999");
    EXPECT_EQ(SP_SplitAddressLine("a,b,,d,").size(), 4);
    EXPECT_EQ(SP_SplitAddressLine("a,b,,d"), (QStringList{"a", "b", "", "d"}));
    EXPECT_EQ(SP_SplitAddressLine("").size(), 1);
}
