#include "settings/classificationedit.h"

#include "common/trim.h"
#include "settings/loginidspattern.h"

namespace classificationedit {

QString listLine(int n, const ClassificationRecord &record) { return QString::number(n) + QLatin1Char(':') + record.name; }

QStringList listLines(const ClassificationTable &table)
{
    QStringList lines;
    for (int n = 1; n <= Shown; ++n)
        lines << listLine(n, table.at(n - 1));
    return lines;
}

int numberOfLine(const QString &line)
{
    const int n = line.left(1).toInt();
    return n >= 1 && n <= Shown ? n : 0;
}

DetailInput inputFor(const ClassificationRecord &record) { return {record.name, record.itemNames}; }

QString notSelectedMessage() { return maintlist::notSelectedMessage(QStringLiteral("該当の分類名をクリックしてから")); }
QString nameMissingMessage() { return QStringLiteral("項目名称が入力されています。\r分類名を入力してください。"); }
QString occupationQuestion() { return QStringLiteral("職業分類の見本を設定してもよろしいですか？"); }
QString interestQuestion() { return QStringLiteral("興味分類の見本を設定してもよろしいですか？"); }
QString clearQuestion() { return QStringLiteral("この分類の入力を全てクリアしてもよろしいですか？"); }

namespace {
DetailInput sample(const QString &name, const QStringList &items)
{
    DetailInput in;
    in.name = name;
    for (int j = 0; j < items.size() && j < ClassificationItems; ++j)
        in.items[j] = items.at(j);
    return in;
}
} // namespace

DetailInput occupationSample()
{
    return sample(QStringLiteral("職業"),
                  {QStringLiteral("会社員"), QStringLiteral("管理職"), QStringLiteral("会社経営"), QStringLiteral("公務員"),
                   QStringLiteral("自営業"), QStringLiteral("アルバイト"), QStringLiteral("教員"), QStringLiteral("学生"),
                   QStringLiteral("主婦"), QStringLiteral("無職"), QStringLiteral("その他")});
}

DetailInput interestSample()
{
    return sample(QStringLiteral("興味"),
                  {QStringLiteral("釣り"), QStringLiteral("ゴルフ"), QStringLiteral("アウトドア"), QStringLiteral("車"),
                   QStringLiteral("スポーツ"), QStringLiteral("パソコン"), QStringLiteral("旅行"), QStringLiteral("マネー"),
                   QStringLiteral("食べ歩き"), QStringLiteral("ペット"), QStringLiteral("その他")});
}

Check checkInput(const DetailInput &input)
{
    QString joined;
    for (const QString &item : input.items)
        joined += SP_TrimAll(item);
    if (SP_TrimAll(input.name).isEmpty() && !joined.isEmpty())
        return {QStringLiteral("NG"), nameMissingMessage(), QStringLiteral("txtNAM")};
    return {QStringLiteral("OK"), QString(), QString()};
}

ClassificationTable store(const ClassificationTable &table, int n, const DetailInput &input)
{
    ClassificationTable out = table;
    if (n < 1 || n > ClassificationEntries)
        return out;
    ClassificationRecord &r = out[n - 1];
    r.name = SP_TrimAll(input.name);
    for (int j = 0; j < ClassificationItems; ++j) {
        r.itemCodes[j] = QStringLiteral("%1").arg(j + 1, 2, 10, QLatin1Char('0'));
        r.itemNames[j] = SP_TrimAll(input.items[j]);
    }
    return out;
}

ClassificationTable readTable() { return SP_ReadClassificationFile(ClassificationTable()); }

SaveResult save(const ClassificationTable &table, int n, const DetailInput &input)
{
    if (SP_WriteClassificationFile(store(table, n, input)) != QLatin1String("OK"))
        return {QStringLiteral("NG"), maintlist::writeFailedMessage(classificationFilePath()), readTable()};
    return {QStringLiteral("OK"), QString(), readTable()};
}

} // namespace classificationedit
