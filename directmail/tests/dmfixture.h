/*
 * Prepares the database, folders and sender shop that the campaign and print tests run on, and
 * offers helpers to look at results. The constructor points the shared context's paths into the
 * test's data folder, so an installation has to exist before a test asks for a condition or target
 * file path. Tests then add customers through addNumbered and read single values back with one.
 * The PDF helpers work as a chain: runTool fetches the text of pdftotext, pdfWords turns it into
 * positioned words and findWord picks one of them.
 */
#pragma once
// An installation with the campaign folders, a sender shop and customers put
// in by the record routines (the selection tests' installation underneath).
#include "selection/tests/selectionfixture.h"

#include "common/testsupport/testsupport.h"
#include "data/counters.h"

#include <QProcess>
#include <QRegularExpression>

struct DmInstallation : SelectionInstallation {
    DmInstallation()
    {
        auto &c = tav::ctx();
        c.paths.dmConditionFolder = data + QStringLiteral("DMFR/");
        c.paths.dmTargetFolder = data + QStringLiteral("DMDT/");
        c.paths.dataSubfolder = data + QStringLiteral("DATA/");
        QDir().mkpath(c.paths.dmConditionFolder);
        QDir().mkpath(c.paths.dmTargetFolder);
        ShopRecord s;
        s.M3ShpCod = QStringLiteral("0001");
        // The trailing blanks here and in the first address line are deliberate: the address file
        // test expects both without them.
        s.M3ShpNam = QStringLiteral("本店  ");
        s.M3ShpZip = QStringLiteral("1500001");
        s.M3ShpAd1 = QStringLiteral("東京都渋谷区神宮前1-1  ");
        s.M3ShpAd2 = QStringLiteral("表参道ビル");
        Statement st = db().prepare(tables::insertSql(tables::shopTable()));
        SP_PutShopRecord(st, s);
        st.exec();
    }
    // Customers 0000001 .. 000000n with a postal code and a two-line address.
    void addNumbered(int n)
    {
        // The key is padded to seven digits, so i = 12 gives 0000012.
        for (int i = 1; i <= n; ++i)
            addCustomer(QString::number(i).rightJustified(7, QLatin1Char('0')), [i](CustomerRecord &r) {
                r.M1KhZIPC = QStringLiteral("1000001");
                r.M1KhADD1 = QStringLiteral("東京都千代田区千代田%1-1").arg(i);
                r.M1KhADD2 = QStringLiteral("ハイツ%1号").arg(i);
                r.M1KhNamZ = QStringLiteral("山田　太郎%1").arg(i);
            });
    }
    // Gives the first column of the first row. No row gives an empty string, the same as an empty
    // value.
    QString one(const QString &sql)
    {
        Statement st = db().prepare(sql);
        return st.next() ? st.text(0) : QString();
    }
};

inline QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    // A tool that cannot be started or runs longer than 30 seconds gives an empty string.
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Words of a PDF page as pdftotext -bbox gives them: text, left and top in mm.
struct PdfWord {
    QString text;
    double left = 0, top = 0;
};
inline QList<PdfWord> pdfWords(const QString &pdf, int page)
{
    const QString bbox = runTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                  QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    QList<PdfWord> out;
    // A point is 1/72 inch, so xMin 72 becomes 25.4 mm.
    const double ptToMm = 25.4 / 72;
    for (auto it = re.globalMatch(bbox); it.hasNext();) {
        const auto m = it.next();
        out.append({m.captured(3), m.captured(1).toDouble() * ptToMm, m.captured(2).toDouble() * ptToMm});
    }
    return out;
}
inline std::optional<PdfWord> findWord(const QList<PdfWord> &words, const QString &text, int nth = 0)
{
    for (const PdfWord &w : words)
        if (w.text == text && nth-- == 0) return w;
    return std::nullopt;
}
