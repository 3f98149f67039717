#include "data/erroraddress.h"

#include "common/addresswarning.h"
#include "common/context.h"
#include "common/testsupport/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mailerror;

namespace {

class ErrorAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tav::resetContext();
        tav::ctx().paths.sendLogFolder = dir.path() + QStringLiteral("/ELOG/");
        ASSERT_TRUE(QDir().mkpath(tav::ctx().paths.sendLogFolder));
    }
    void TearDown() override { tav::resetContext(); }

    QString path() const { return mailErrorListPath(); }
    void writeFile(const QByteArray &bytes) { ASSERT_TRUE(tavtest::writeAll(path(), bytes)); }
    QByteArray bytes() const { return tavtest::readAll(path()); }

    // An answer for the warning window that records what it was shown.
    AskWarning answer(WarningChoice choice)
    {
        return [this, choice](const ErrorWarning &w) {
            shown << w;
            return choice;
        };
    }

    QTemporaryDir dir;
    QList<ErrorWarning> shown;
    const QDateTime now{QDate(2024, 5, 10), QTime(9, 8, 7)};
};

const QByteArray deA = "DE0000:20240501123456:0000001:0001:a@bad.jp\r\n";
const QByteArray deB = "DE0000:20240502000000:0000002:0001:b@bad.jp\r\n";
const QByteArray aeA = "AE0000:20240503000000:0000003:0002:a@bad.jp\r\n";
const QByteArray deOther = "DE0000:20240504000000:0000004:0002:c@ok.jp\r\n";

} // namespace

TEST_F(ErrorAddressTest, PathIsInTheSendLogFolder)
{
    EXPECT_EQ(path(), dir.path() + QStringLiteral("/ELOG/EMLCHKFL.DAT"));
}

TEST_F(ErrorAddressTest, SavedLinesKeepTheirColumnsWithShortCodes)
{
    MailErrorList senders;
    senders.SP_AddMailErrorEntry("AE", "123", "1", QString::fromUtf8("  ｱ@x.jp　"), now);
    senders.SP_AddMailErrorEntry("DE", "0000042", "0003", "z@y.jp", now.addSecs(1));
    ASSERT_TRUE(senders.SP_SaveMailErrorList()); // no file yet: the save creates it
    EXPECT_EQ(bytes(), QByteArray("AE0000:20240510090807:123    :1   :") + tavtest::sjis("ｱ@x.jp") +
                           "\r\nDE0000:20240510090808:0000042:0003:z@y.jp\r\n");
    EXPECT_TRUE(senders.pending().isEmpty());

    MailErrorList screen;
    screen.SP_LoadMailErrorList();
    ErrorListHit hit = screen.SP_FindAddressInErrorList(QString::fromUtf8("ｱ@x.jp"));
    EXPECT_EQ(hit.found, "ARI");
    EXPECT_EQ(hit.kind, "AE");
    EXPECT_EQ(hit.time, "20240510090807");
    EXPECT_EQ(hit.member, "123    ");
    EXPECT_EQ(hit.shop, "1   ");
    ErrorListHit none = screen.SP_FindAddressInErrorList("Z@y.jp");
    EXPECT_EQ(none.found, "NAS");
    EXPECT_EQ(none.kind + none.time + none.member + none.shop, "");
}

TEST_F(ErrorAddressTest, WithoutTheFileNothingWarns)
{
    MailErrorList list;
    EXPECT_EQ(list.SP_CheckDomainErrorList("a@bad.jp", answer(WarningChoice::CorrectAddress)), "OK");
    EXPECT_EQ(list.SP_CheckAddressErrorList("a@bad.jp", answer(WarningChoice::CorrectAddress)), "OK");
    EXPECT_EQ(list.SP_CheckDomainErrorList(QString::fromUtf8(" 　"), answer(WarningChoice::CorrectAddress)), "");
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ErrorAddressTest, DomainWarningAndItsAnswers)
{
    writeFile(deA + deB + aeA + deOther);
    MailErrorList list;
    EXPECT_EQ(list.SP_CheckDomainErrorList("new@bad.jp", answer(WarningChoice::CorrectAddress)), "NG");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].address, "new@bad.jp");
    EXPECT_EQ(shown[0].lblErNai, QString::fromUtf8("ドメインエラー (最後の @ から後ろのアドレス部分がエラー)"));
    EXPECT_EQ(shown[0].lblErYMD, "2024/05/01  12:34"); // the first "DE" line of the domain

    EXPECT_EQ(list.SP_CheckDomainErrorList("new@bad.jp", answer(WarningChoice::NotAnError)), "OK");
    EXPECT_EQ(bytes(), deA + deB + aeA + deOther);
    EXPECT_EQ(list.SP_CheckDomainErrorList("new@BAD.JP", answer(WarningChoice::CorrectAddress)), "OK");
    EXPECT_EQ(shown.size(), 2); // domains compare case-sensitively

    // The third answer drops every "DE" line of the domain and keeps the "AE" line.
    EXPECT_EQ(list.SP_CheckDomainErrorList("new@bad.jp", answer(WarningChoice::NeverWarnAgain)), "OK");
    EXPECT_EQ(bytes(), aeA + deOther);
    EXPECT_EQ(list.lines().size(), 2);
    EXPECT_EQ(list.SP_CheckDomainErrorList("new@bad.jp", answer(WarningChoice::CorrectAddress)), "OK");
    EXPECT_EQ(shown.size(), 3);
}

TEST_F(ErrorAddressTest, DomainLineForTheTypedAddressWarnsTwice)
{
    writeFile(deA + deOther);
    MailErrorList list;
    EXPECT_EQ(list.SP_CheckDomainErrorList("a@bad.jp", answer(WarningChoice::NotAnError)), "OK");
    EXPECT_EQ(list.SP_CheckAddressErrorList("a@bad.jp", answer(WarningChoice::NeverWarnAgain)), "OK");
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].lblErNai, QString::fromUtf8("アドレスエラー "));
    EXPECT_EQ(bytes(), deA + deOther); // only "AE" lines go with the address answer

    writeFile(deA + aeA + deOther);
    MailErrorList fresh;
    EXPECT_EQ(fresh.SP_CheckAddressErrorList("a@bad.jp", answer(WarningChoice::NeverWarnAgain)), "OK");
    EXPECT_EQ(bytes(), deA + deOther);
}

TEST_F(ErrorAddressTest, ScreenKeepsItsListButAPruneKeepsLinesAddedMeanwhile)
{
    writeFile(aeA);
    MailErrorList screen;
    EXPECT_EQ(screen.SP_CheckAddressErrorList("x@y.jp", answer(WarningChoice::CorrectAddress)), "OK");

    MailErrorList senders; // a send run ends while the screen is open
    senders.SP_AddMailErrorEntry("AE", "0000009", "0001", "late@y.jp", now);
    ASSERT_TRUE(senders.SP_SaveMailErrorList());
    const QByteArray late = "AE0000:20240510090807:0000009:0001:late@y.jp\r\n";
    EXPECT_EQ(bytes(), late + aeA);

    // Not seen by the screen's list in memory...
    EXPECT_EQ(screen.SP_CheckAddressErrorList("late@y.jp", answer(WarningChoice::CorrectAddress)), "OK");
    EXPECT_TRUE(shown.isEmpty());
    // ...yet not lost when the screen prunes the file.
    EXPECT_EQ(screen.SP_CheckAddressErrorList("a@bad.jp", answer(WarningChoice::NeverWarnAgain)), "OK");
    EXPECT_EQ(bytes(), late);
}

TEST_F(ErrorAddressTest, SaveMergesNewAddressesAtTheTop)
{
    writeFile(deA + aeA + deOther);
    MailErrorList senders;
    senders.SP_AddMailErrorEntry("AE", "0000010", "0001", "n1@y.jp", now);
    senders.SP_AddMailErrorEntry("DE", "0000011", "0001", "a@bad.jp", now); // in the file as "DE" and "AE"
    senders.SP_AddMailErrorEntry("AE", "0000012", "0001", "c@ok.jp", now);  // in the file as "DE"
    senders.SP_AddMailErrorEntry("DE", "0000013", "0001", "n2@y.jp", now);
    senders.SP_AddMailErrorEntry("AE", "0000014", "0001", "n2@y.jp", now); // both pending lines stay
    ASSERT_TRUE(senders.SP_SaveMailErrorList());
    EXPECT_EQ(bytes(), QByteArray("AE0000:20240510090807:0000010:0001:n1@y.jp\r\n"
                                  "DE0000:20240510090807:0000013:0001:n2@y.jp\r\n"
                                  "AE0000:20240510090807:0000014:0001:n2@y.jp\r\n") +
                           deA + aeA + deOther);
    EXPECT_TRUE(senders.pending().isEmpty());
    EXPECT_TRUE(senders.lines().isEmpty());
    EXPECT_TRUE(senders.SP_SaveMailErrorList()); // nothing pending: the file stays
    EXPECT_EQ(bytes().count('\n'), 6);
}

TEST_F(ErrorAddressTest, OnlyTheFirst8000LinesCount)
{
    QByteArray all;
    for (int i = 0; i < 8005; ++i)
        all += "AE0000:20240101000000:0000001:0001:" + QByteArray::number(i) + "@y.jp\r\n";
    writeFile(all);
    MailErrorList list;
    list.SP_LoadMailErrorList();
    EXPECT_EQ(list.lines().size(), 8000);
    EXPECT_EQ(list.SP_FindAddressInErrorList("8004@y.jp").found, "NAS");

    list.SP_AddMailErrorEntry("AE", "0000002", "0001", "8004@y.jp", now); // beyond line 8000: new again
    ASSERT_TRUE(list.SP_SaveMailErrorList());
    QByteArray out = bytes();
    EXPECT_EQ(out.count('\n'), 8001);
    EXPECT_TRUE(out.startsWith("AE0000:20240510090807:0000002:0001:8004@y.jp\r\n"));
    EXPECT_TRUE(out.endsWith(":7999@y.jp\r\n"));

    MailErrorList screen;
    EXPECT_EQ(screen.SP_CheckAddressErrorList("5@y.jp", answer(WarningChoice::NeverWarnAgain)), "OK");
    out = bytes();
    EXPECT_EQ(out.count('\n'), 7999); // the line past 8000 went with the rewrite
    EXPECT_FALSE(out.contains(":5@y.jp\r\n"));
    EXPECT_TRUE(out.endsWith(":7998@y.jp\r\n"));
}

TEST_F(ErrorAddressTest, PendingListIsCappedAndKeptWhenTheFileCannotBeWritten)
{
    MailErrorList list(dir.path() + QStringLiteral("/missing/EMLCHKFL.DAT"));
    for (int i = 0; i < MaxLines + 3; ++i)
        list.SP_AddMailErrorEntry("AE", "1", "1", QString::number(i) + "@y.jp", now);
    EXPECT_EQ(list.pending().size(), MaxLines);
    EXPECT_FALSE(list.SP_SaveMailErrorList());
    EXPECT_EQ(list.pending().size(), MaxLines);
}

TEST_F(ErrorAddressTest, WarningWindowShowsTheEntryAndGivesTheAnswer)
{
    writeFile(deA + aeA);
    MailErrorList list;
    QString address, kind, when;
    std::function<void(int)> answerWhenShown = [&](int tries) {
        QTimer::singleShot(10, [&, tries] {
            auto *w = qobject_cast<AddressWarningWindow *>(QApplication::activeModalWidget());
            if (!w) {
                if (tries > 0)
                    answerWhenShown(tries - 1);
                else
                    ADD_FAILURE() << "no warning window";
                return;
            }
            address = w->lblADDR()->text();
            kind = w->lblErNai()->text();
            when = w->lblErYMD()->text();
            w->opt1()->setChecked(true);
            w->cmdF12()->click();
        });
    };
    answerWhenShown(200);
    EXPECT_EQ(list.SP_CheckAddressErrorList("a@bad.jp", askWithWarningWindow()), "NG");
    EXPECT_EQ(address, "a@bad.jp");
    EXPECT_EQ(kind, QString::fromUtf8("アドレスエラー "));
    EXPECT_EQ(when, "2024/05/01  12:34"); // the first line of the address, of either kind
}
