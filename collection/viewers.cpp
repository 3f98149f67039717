#include "collection/viewers.h"
#include "common/context.h"
#include "common/outside.h"
#include "common/recordfile.h"
#include "common/textfile.h"
#include "common/textutil.h"
#include "data/reception.h"

#include <QDir>
#include <QFile>

namespace collect {

QString viewOptionsPath() { return tav::ctx().settings.workFolder + QStringLiteral("TAVZT01.PRM"); }

ViewOptions loadViewOptions()
{
    ViewOptions o;
    const auto rec = recfile::readRecord(viewOptionsPath(), 2560, 1, true);
    if (!rec)
        return o;
    o.validityOnly = rec->text(0, 1) == QLatin1String("1");
    const QString status = rec->text(1, 1);
    if (status == QLatin1String("1") || status == QLatin1String("2"))
        o.statusFilter = status;
    return o;
}

bool saveViewOptions(const ViewOptions &o)
{
    return recfile::updateRecord(viewOptionsPath(), 2560, 1, [&](recfile::Record &r) {
        r.setText(0, 1, o.validityOnly ? QStringLiteral("1") : QStringLiteral("0"));
        r.setText(1, 1, o.statusFilter);
    });
}

QString statusFlagsFor(const QString &statusFilter)
{
    if (statusFilter == QLatin1String("1"))
        return QStringLiteral("001");
    if (statusFilter == QLatin1String("2"))
        return QStringLiteral("010");
    return QStringLiteral("011");
}

QStringList resultsHeader(const QString &id, const QDateTime &now)
{
    QString next;
    if (std::optional<reception::ReceptionFile> f = reception::SP_OpenReceptionFile(id)) {
        next = f->record(1).text(0, 5);
        f->close();
    }
    return {QStringLiteral("メールアドレス収集ファイル のダンプ ==") + now.toString(QStringLiteral("yyyy/MM/dd"))
                + QStringLiteral("  ") + now.toString(QStringLiteral("HH:mm:ss")),
            QStringLiteral("最新受付開始レコード番号 ") + next,
            QStringLiteral("ステータス説明  RT:レコード受付中（まだこのレコードは無効）SS:受付番号送信済み OT:受付番号を画面で入力済み"),
            QStringLiteral("受付番号,状況,受付日時,受付完了日時,登録日時,会員番号,メールアドレス")};
}

QStringList monthEntries(const QString &id, const QString &flags, const QString &yyyymm)
{
    return reception::SP_ListReceptionNumbers(id, flags, yyyymm + QStringLiteral("01"), yyyymm + QStringLiteral("31"),
                                              QStringLiteral("ASC"));
}

QStringList allEntries(const QString &id, const QString &flags, bool validityOnly, int validityDays, const QDate &today)
{
    const QString to = today.toString(QStringLiteral("yyyyMMdd"));
    const QString from = validityOnly ? today.addDays(-validityDays).toString(QStringLiteral("yyyyMMdd"))
                                      : QStringLiteral("20000101");
    return reception::SP_ListReceptionNumbers(id, flags, from, to, QStringLiteral("ASC"));
}

bool writeExport(const QString &path, const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        out << l.trimmed();
    return textfile::writeLines(path, out);
}

QString exportPath() { return tav::ctx().settings.workFolder + QStringLiteral("メール収集ファイルのダンプ.TXT"); }

QString copyLogForExport(const QString &yyyymm)
{
    if (yyyymm.isEmpty())
        return QString();
    const QString source = collectorLogPath(yyyymm);
    QString folder = SP_GetEnvironment(QStringLiteral("TEMP"));
    if (folder.isEmpty())
        folder = SP_GetEnvironment(QStringLiteral("TMP"));
    const QString target = QDir(folder).filePath(QStringLiteral("ルモメール収集ログ.TXT"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    return textfile::writeFileAtomic(target, in.readAll()) ? target : QString();
}

QString monthOfChoice(const QString &choice) { return QString(choice).remove(QLatin1Char('/')); }

QString logMonthStatus(const CollectorLogMonth &m)
{
    return QStringLiteral("表示中年月   ") + m.month.left(4) + QLatin1Char('/') + m.month.mid(4, 2)
           + QStringLiteral("  受信:") + SP_FormatRight(int(m.received), QStringLiteral("#,##0")).trimmed()
           + QStringLiteral("  送信:") + SP_FormatRight(int(m.sent), QStringLiteral("#,##0")).trimmed();
}

} // namespace collect
