#include "settings/labelsheetedit.h"

#include "common/textutil.h"
#include "common/trim.h"
#include "settings/loginidspattern.h"

namespace labelsheetedit {

QString listLine(int n, const LabelSheetDefinition &sheet)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + QLatin1Char(':') + SP_PadToByteWidth(sheet.id, 8)
         + QLatin1Char(' ') + sheet.name;
}

QStringList listLines(const QList<LabelSheetDefinition> &sheets)
{
    QStringList lines;
    for (int i = 0; i < sheets.size(); ++i)
        lines << listLine(i + 1, sheets.at(i));
    return lines;
}

QString keyOfLine(const QString &line) { return line.mid(4, 4); }

LabelSheetDefinition newInput()
{
    LabelSheetDefinition d;
    d.down = QStringLiteral("6");
    d.across = QStringLiteral("2");
    return d;
}

float SP_TextToSingle(const QString &text)
{
    bool ok = false;
    const float v = SP_TrimAll(text).toFloat(&ok);
    return ok ? v : 0.0f;
}

bool SP_CheckDecimalDigits(const QString &text)
{
    for (QChar c : SP_TrimAll(text))
        if (!QStringLiteral("0123456789.").contains(c))
            return false;
    return true;
}

float leadingNumber(const QString &text)
{
    const QString t = SP_TrimAll(text);
    QString number;
    bool point = false;
    for (QChar c : t) {
        if (c.isDigit() && c.unicode() < 0x80)
            number += c;
        else if (c == QLatin1Char('.') && !point) {
            point = true;
            number += c;
        } else
            break;
    }
    bool ok = false;
    const float v = number.toFloat(&ok);
    return ok ? v : 0.0f;
}

QString formatMillimetres(float value)
{
    QString s = QString::number(double(value), 'f', 1);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

QString digitsMessage() { return QStringLiteral("数字以外は指定できません(マイナスも指定できません)"); }
QString duplicateMessage() { return QStringLiteral("すでに同じIDがあります。"); }
QString bottomMarginMessage(float used)
{
    return QStringLiteral("下の余白は少なくとも２０mmは必要です\r現在下余白以外は ") + formatMillimetres(used)
         + QStringLiteral(" となっています。");
}
QString rightMarginMessage(float used)
{
    return QStringLiteral("右の余白は少なくとも１０mmは必要です\r現在右余白以外は ") + formatMillimetres(used)
         + QStringLiteral(" となっています。これを 200 以内にしてください");
}
QString rowsMessage() { return QStringLiteral("６以内を指定してください"); }
QString columnsMessage() { return QStringLiteral("２以内を指定してください"); }

QStringList digitCheckedInputs()
{
    return {QStringLiteral("txtID"),   QStringLiteral("txtPrmA"), QStringLiteral("txtPrmB"), QStringLiteral("txtPrmC"),
            QStringLiteral("txtPrmD"), QStringLiteral("txtPrmE"), QStringLiteral("txtPrmY"), QStringLiteral("txtPrmT")};
}

Check checkInput(const Table &table, const LabelSheetDefinition &in, bool deleteConfirmed)
{
    const QString checked[] = {in.id, in.a, in.b, in.c, in.d, in.e, in.across, in.down};
    const QStringList names = digitCheckedInputs();
    for (int i = 0; i < names.size(); ++i)
        if (!SP_CheckDecimalDigits(checked[i]))
            return {QStringLiteral("NG"), digitsMessage(), names.at(i), true};

    const QString key = SP_TrimAll(in.id);
    const bool update = table.mode == QLatin1String("UPD");
    const QString idField = QStringLiteral("txtID");
    if (key.isEmpty()) {
        if (!update)
            return {QStringLiteral("NG"), maintlist::noIdMessage(), idField};
        if (!deleteConfirmed)
            return {QStringLiteral("ASK"), maintlist::deleteConfirmMessage(), idField};
        // Confirmed: the remaining checks still run in their order.
    }
    for (int i = 0; i < table.sheets.size(); ++i)
        if (SP_TrimAll(table.sheets.at(i).id) == key && !(update && i + 1 == table.selected))
            return {QStringLiteral("NG"), duplicateMessage(), idField};

    const float a = SP_TextToSingle(in.a), b = SP_TextToSingle(in.b), c = SP_TextToSingle(in.c);
    const float e = SP_TextToSingle(in.e), y = SP_TextToSingle(in.across), t = SP_TextToSingle(in.down);
    const float usedDown = c * t + a;
    if (297.0f - usedDown - 20.0f < 0.0f)
        return {QStringLiteral("NG"), bottomMarginMessage(usedDown), QStringLiteral("txtPrmA")};
    const float usedAcross = b * y + e;
    if (210.0f - usedAcross - 10.0f < 0.0f)
        return {QStringLiteral("NG"), rightMarginMessage(usedAcross), QStringLiteral("txtPrmA")};
    if (leadingNumber(in.down) > 6.0f)
        return {QStringLiteral("NG"), rowsMessage(), QStringLiteral("txtPrmT")};
    if (leadingNumber(in.across) > 2.0f)
        return {QStringLiteral("NG"), columnsMessage(), QStringLiteral("txtPrmY")};
    return {QStringLiteral("OK"), QString(), QString()};
}

SaveResult save(const Table &table, const LabelSheetDefinition &input)
{
    QList<LabelSheetDefinition> sheets;
    if (table.mode == QLatin1String("UPD")) {
        sheets = table.sheets;
        if (table.selected < 1 || table.selected > sheets.size())
            return {QStringLiteral("NG"), QString(), SP_ReadLabelSheetFile()};
        sheets[table.selected - 1] = input;
    } else {
        sheets = SP_ReadLabelSheetFile();
        if (sheets.size() >= LabelSheetLimit)
            return {QStringLiteral("NG"), maintlist::tableFullMessage(LabelSheetLimit), sheets};
        sheets << input;
    }
    if (SP_WriteLabelSheetFile(sheets) != QLatin1String("OK"))
        return {QStringLiteral("NG"), maintlist::writeFailedMessage(labelSheetFilePath()), SP_ReadLabelSheetFile()};
    return {QStringLiteral("OK"), QString(), SP_ReadLabelSheetFile()};
}

} // namespace labelsheetedit
