/*
 * Checks that an unknown code or a missing parameter ends the program with a message, which for a
 * bad code quotes the value. The table goes straight to the engine through P3Keis, and the calls
 * after it go through P2Out.
 */
#include "printing_fixture.h"
#include "common/testsupport/testsupport.h"

using namespace printing;

TEST_F(PrintingFixture, BadCodesEndTheProgramNamingTheValue)
{
    struct Case { const char *fcd; const char *io; const char *mode; const char *kind; const char *grf; const char *msg; };
    const Case cases[] = {
        {"XYZ", "SCR", "", "MOJ", "", "SP_P3Keis  strFcd 不正 (XYZ)"},
        {"OPN", "PRT", "", "MOJ", "", "POUT:strIOkbn が LPT,SCR,FIL 以外 (PRT)"},
        {"OPN", "FIL", "ADD", "MOJ", "", "POUT:strOpenMode が OUT,APN 以外 (ADD)"},
        {"PRN", "SCR", "", "TXT", "", "POUT:strKMkubun が MOJ,GRF,KIN 以外 (TXT)"},
        {"PRN", "SCR", "", "GRF", "BOF", "POUT:ＧＲＦ指定時に strGRFkind が CIR,LIN,BOX,MGN,EN1,EN2 以外 (BOF)"},
    };
    for (const Case &c : cases) {
        // A new engine and new parameters for each row keep an opened job from reaching the next
        // one.
        P3Keis e;
        P3KeisParm p;
        p.strIOkbn = "SCR";
        p.intFormatNo = 1;
        p.strFormatFile = formatFile;
        // The "PRN" rows first open a valid job on "SCR", so that the bad kind is what ends the
        // call; the row's own values are put in only afterwards.
        if (QString(c.fcd) == "PRN") {
            ASSERT_EQ(e.call("OPN", {}, p), "OK");
        }
        p.strIOkbn = c.io;
        p.strOpenMode = c.mode;
        p.strKMkubun = c.kind;
        p.strGRFkind = c.grf;
        p.strOutFile = path("x.txt");
        EXPECT_EQ(tavtest::endMessage([&] { e.call(c.fcd, "A", p); }), QString::fromUtf8(c.msg)) << c.fcd;
    }

    P3Keis e;
    P2Out w(e);
    P2OutTable t;
    P2OutParm p = writerParm("SCR", e);
    EXPECT_EQ(tavtest::endMessage([&] { w.call("ABC", {}, p, t); }), QStringLiteral("SP_P2Out  strFcd 不正 (ABC)"));
    // p is reused from here on, so each call also carries the changes made for the one before.
    p.intLineSu = 0;
    EXPECT_EQ(tavtest::endMessage([&] { w.call("OPN", {}, p, t); }), QStringLiteral("SP_P2Out:intLineSu が 0"));
    p.intSyoSiki = 0;
    p.sngImjp = 10;
    EXPECT_EQ(tavtest::endMessage([&] { w.call("TSE", {}, p, t); }),
              QStringLiteral("P2OUT: パラメータ intSyoSikiが指定されていない"));
}
