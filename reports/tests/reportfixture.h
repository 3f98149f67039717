#pragma once
// What the report tests share: an installation with print formats, customers
// and their history written by the suite's own routines, the member list and
// job of an option screen, and the report's output read back.
#include "common/endprogram.h"
#include "common/jobrequest.h"
#include "data/records.h"
#include "data/tables.h"
#include "data/tests/fixture.h"
#include "printing/p3keis.h"
#include "printing/printformat.h"
#include "reports/jobfields.h"
#include "reports/reportframe.h"
#include "selection/conditionfile.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <functional>

namespace reporttest {

inline CustomerRecord customer(const QString &member, const QString &name)
{
    CustomerRecord c = SP_ClearCustomerRecord();
    c.M1KaiBan = member;
    c.M1MisBan = "0001";
    c.M1KikBan = "01";
    c.M1KhNamZ = name;
    c.M1KhNamH = "ﾔﾏﾀﾞ";
    c.M1KhSeib = "2";
    c.M1KhSraB = "20200105";
    c.M1KhBart = "19800101";
    return c;
}

inline void addCustomer(Database &db, const CustomerRecord &c)
{
    Statement st = db.prepare(tables::insertSql(tables::customerTable()));
    SP_PutCustomerRecord(st, c);
    st.exec();
}

struct History {
    QString member, ymd, hms = "120000", weekday = "1", hour = "12", kind = "1", ret = "";
    qint64 amount = 0;
};

inline void addHistory(Database &db, const History &h)
{
    Statement st = db.prepare("INSERT INTO M2_ポイント履歴 (M2CusCod, M2MisBan, M2KikBan, M2BuyYmd, M2BuyYob, M2BuyHks,"
                              " M2BuyHjt, M2FlgSyu, M2FlgHpn, M2BuyGak, M2PitCur, M2PitKon, M2PitUse)"
                              " VALUES (?, '0001', '02', ?, ?, ?, ?, ?, ?, ?, 100, 5, 0)");
    st.bind(1, h.member).bind(2, h.ymd).bind(3, h.weekday).bind(4, h.hms).bind(5, h.hour).bind(6, h.kind);
    st.bind(7, h.ret).bind(8, h.amount);
    st.exec();
}

// Twelve purchases of 100 in January 2024, one a day.
inline void addJanuaryPurchases(Database &db, const QString &member)
{
    for (int i = 1; i <= 12; ++i)
        addHistory(db, {member, QString("202401%1").arg(i, 2, 10, QChar('0')), "120000", "1", "12", "1", "", 100});
}

// A condition file as the option screens write it, with the last visit in the first quarter of 2024.
inline void writeQuarterConditions(const QString &path)
{
    selection::ConditionRecord cond = selection::ResetConditions(selection::ConditionRecord());
    cond[0] = selection::ConditionVersionTag;
    cond[47] = "3";
    cond[48] = "20240101";
    cond[49] = "20240331";
    selection::SP_WriteConditionFile(path, cond);
}

inline void writeMembers(const QString &path, const QStringList &members)
{
    QByteArray bytes;
    for (const QString &m : members)
        bytes += (m.toLatin1() + QByteArray(41, ' ')).left(48);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QString pdfText(const QString &path)
{
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// An installation with the print formats, and the report clock fixed.
struct ReportInstallation : DataInstallation {
    ReportInstallation()
    {
        const QString formats = settings + "FPRINTSYO.SYS";
        EXPECT_TRUE(printing::SP_WriteDefaultPrintFormatFile(formats));
        tav::ctx().paths.printFormatFile = formats;
        reports::setReportClock([] { return QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)); });
    }
    ~ReportInstallation()
    {
        reports::setReportClock({});
        printing::engine().pdfTarget.clear();
    }
    QString lastMessage; // what the program said as it ended
    // Writes the job (device "FIL" writes the text file at target, "LPT" a PDF
    // there) and runs the program's start function to its end.
    void run(reports::ReportJobFields f, const QString &target, const std::function<void()> &start)
    {
        f.outputMode = "OUT";
        if (f.device == "FIL")
            f.outputTarget = target;
        else
            printing::engine().pdfTarget = target;
        ASSERT_TRUE(tav::WriteJobRequest(reports::fillReportJob(tav::JobRequestRecord(), f)));
        SP_OpenDatabases(); // as the program's start does; the last run closed them
        bool ended = false;
        try {
            start();
        } catch (const EndProgram &e) {
            ended = true;
            lastMessage = e.message();
        }
        printing::engine().pdfTarget.clear();
        EXPECT_TRUE(ended);
    }
};

// The calls a body makes of the report writer.
struct Call {
    QString fcd;
    qint16 line, font;
    qint32 colour;
    QString text;
};

struct Recorder {
    QList<Call> calls;
    int breakAfter = -1; // "BR" from this call on
    reports::ReportWriter writer()
    {
        return [this](const QString &fcd, qint16 line, qint16 font, qint32 colour, const QString &text) {
            calls.append({fcd, line, font, colour, text});
            return breakAfter >= 0 && calls.size() > breakAfter ? QString("BR") : QString("OK");
        };
    }
    QStringList printed() const
    {
        QStringList out;
        for (const Call &c : calls)
            out << (c.fcd == "KAI" ? QString("<KAI>") : c.text);
        return out;
    }
};

} // namespace reporttest
