/*
 * Turns a condition record into display lines and renders them for the screens, lists and reports.
 * A static table pairs each item's mode slot with a function that words its value;
 * SP_DescribeConditions walks that table, keeps the items in use and orders them by mode. A
 * classification line carries only its number and raw flags as its value, and describedValue
 * expands them to names when a rendering is made. The renderings therefore need the classification
 * names as well as the description, and they leave the description unchanged.
 */
#include "selection/conditiondescription.h"

#include "common/dates.h"
#include "common/textutil.h"
#include "common/trim.h"

#include <QListWidget>
#include <functional>

namespace selection {

namespace {

const QString ClassificationSection = QStringLiteral("分類情報");

// Strips ordinary blanks (U+0020) from both ends and nothing else, so full-width blanks inside or
// around the text survive. A slot of blanks gives an empty string.
QString T(const ConditionRecord &r, int n)
{
    QString s = r[n];
    int b = 0, e = int(s.size());
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

QString D(const ConditionRecord &r, int n) { return SP_FormatDateKanji(r[n]); }

// The wave dash is written even when a bound is empty, so an open range still reads as one: "100"
// and "" give "100～".
QString range(const QString &a, const QString &b) { return a + QStringLiteral("～") + b; }

// One displayable item: the slot that says whether and how it is used, its two captions, and the
// function that words its other slots.
struct Described {
    int modeSlot;
    QString section;
    QString item;
    std::function<QString(const ConditionRecord &)> value;
};

// Joins the names whose flag is "1"; names[i] belongs to slot first + i, so the order of the names
// must follow the order of the slots.
QString flagList(const ConditionRecord &r, int first, const QStringList &names)
{
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        if (r[first + i] == QLatin1String("1"))
            out << names[i];
    return out.join(QLatin1Char(','));
}

// Built once on first use and shared by later calls. The order of the entries is the order of the
// lines within each mode group, so moving an entry moves its line on screen and in print.
const std::vector<Described> &described()
{
    static const std::vector<Described> list = [] {
        const QString basic = QStringLiteral("基本情報"), age = QStringLiteral("年齢情報"),
                      point = QStringLiteral("ポイント情報"), dm = QStringLiteral("ＤＭ情報"),
                      mail = QStringLiteral("メール情報");
        std::vector<Described> d;
        d.push_back({1, basic, QStringLiteral("会員番号"), [](const ConditionRecord &r) { return range(T(r, 2), T(r, 3)); }});
        d.push_back({4, basic, QStringLiteral("性別"), [](const ConditionRecord &r) {
                         return r[5] == QLatin1String("1") ? QStringLiteral("男")
                                : r[5] == QLatin1String("2") ? QStringLiteral("女") : QString();
                     }});
        d.push_back({6, basic, QStringLiteral("初回来店日"), [](const ConditionRecord &r) { return range(D(r, 7), D(r, 8)); }});
        // The hyphen appears only when the second part is filled: "100" and "0001" give
        // "100-0001", while "100" with a blank second part gives "100" alone.
        d.push_back({10, basic, QStringLiteral("郵便番号"), [](const ConditionRecord &r) {
                         return T(r, 12).isEmpty() ? r[11] : r[11] + QStringLiteral("-") + r[12];
                     }});
        d.push_back({13, basic, QStringLiteral("住所"), [](const ConditionRecord &r) { return T(r, 14); }});
        d.push_back({15, basic, QStringLiteral("登録店番"), [](const ConditionRecord &r) { return T(r, 16); }});
        d.push_back({17, age, QStringLiteral("生年月日"), [](const ConditionRecord &r) { return range(D(r, 18), D(r, 19)); }});
        // Months 1 to 12 sit in slots 21 to 32, so a "1" in slot 28 adds "8月".
        d.push_back({20, age, QStringLiteral("誕生月"), [](const ConditionRecord &r) {
                         QStringList months;
                         for (int m = 1; m <= 12; ++m)
                             months << QString::number(m) + QStringLiteral("月");
                         return flagList(r, 21, months);
                     }});
        // Slot 37 holds month and day as four digits: "0815" becomes "08月15日".
        d.push_back({36, age, QStringLiteral("誕生日"), [](const ConditionRecord &r) {
                         return r[37].mid(0, 2) + QStringLiteral("月") + r[37].mid(2, 2) + QStringLiteral("日");
                     }});
        d.push_back({33, age, QStringLiteral("年齢・推定年齢"), [](const ConditionRecord &r) { return range(T(r, 34), T(r, 35)); }});
        d.push_back({38, point, QStringLiteral("現在ポイント"), [](const ConditionRecord &r) { return range(T(r, 39), T(r, 40)); }});
        d.push_back({41, point, QStringLiteral("生涯ポイント"), [](const ConditionRecord &r) { return range(T(r, 42), T(r, 43)); }});
        d.push_back({44, point, QStringLiteral("利用回数"), [](const ConditionRecord &r) { return range(T(r, 45), T(r, 46)); }});
        d.push_back({47, point, QStringLiteral("最終来店日"), [](const ConditionRecord &r) { return range(D(r, 48), D(r, 49)); }});
        d.push_back({51, point, QStringLiteral("累計購買額"), [](const ConditionRecord &r) {
                         return T(r, 52) + QStringLiteral("千円～") + T(r, 53) + QStringLiteral("千円");
                     }});
        d.push_back({54, point, QStringLiteral("累計購買額順位"), [](const ConditionRecord &r) { return range(T(r, 55), T(r, 56)); }});
        d.push_back({57, dm, QStringLiteral("前回ＤＭ発送日から"), [](const ConditionRecord &r) { return T(r, 58) + QStringLiteral("ヵ月以上経過"); }});
        d.push_back({59, dm, QStringLiteral("ＤＭ送付回数"), [](const ConditionRecord &r) { return range(T(r, 60), T(r, 61)); }});
        // Whatever is not "1" is worded as a refusal here, whereas the mail permission below
        // leaves an unknown value blank.
        d.push_back({62, dm, QStringLiteral("ＤＭ送付許諾"), [](const ConditionRecord &r) {
                         return r[63] == QLatin1String("1") ? QStringLiteral("1:許諾") : QStringLiteral("2:拒否");
                     }});
        d.push_back({64, mail, QStringLiteral("前回メール送信日から"), [](const ConditionRecord &r) { return T(r, 65) + QStringLiteral("ヵ月以上経過"); }});
        d.push_back({66, mail, QStringLiteral("メール送信回数"), [](const ConditionRecord &r) { return range(T(r, 67), T(r, 68)); }});
        d.push_back({69, mail, QStringLiteral("メール送信許諾"), [](const ConditionRecord &r) {
                         if (r[70] == QLatin1String("1"))
                             return QStringLiteral("1:許諾");
                         if (r[70] == QLatin1String("2"))
                             return QStringLiteral("2:拒否");
                         if (r[70] == QLatin1String("3"))
                             return QStringLiteral("3:メールアドレス誤り");
                         return QString();
                     }});
        d.push_back({71, mail, QStringLiteral("Ｅメール種別"), [](const ConditionRecord &r) {
                         return flagList(r, 72, {QStringLiteral("ＰＣメール"), QStringLiteral("携帯メール"), QStringLiteral("不明メール")});
                     }});
        d.push_back({75, basic, QStringLiteral("メモ"), [](const ConditionRecord &r) { return T(r, 76); }});
        for (int n = 1; n <= 4; ++n) {
            const int m = classificationModeSlot(n);
            // The item caption stays empty because this list is static and the classification
            // names come from a table passed in on each call; SP_DescribeConditions fills them in.
            // Both n and m are captured by value, since the function outlives the loop.
            d.push_back({m, ClassificationSection, QString(), [n, m](const ConditionRecord &r) {
                             // Produces "n" followed by the 20 flags. describedValue looks for
                             // flag i at character i, so each flag slot must contribute exactly
                             // one character.
                             QString v = QString::number(n);
                             for (int i = 1; i <= 20; ++i)
                                 v += r[m + i];
                             return v;
                         }});
        }
        return d;
    }();
    return list;
}

// Section, item and mode arrive already padded, which keeps the columns aligned; only the mark
// between section and item differs from one rendering to another.
QString summaryLine(const DescriptionLine &l, const ClassificationItemNames &names, const QString &joiner)
{
    return l.section + joiner + l.item + QStringLiteral(" ") + l.mode + QStringLiteral(" ") + describedValue(l, names);
}

} // namespace

ClassificationItemNames classificationItemNames(const ClassificationTable &table)
{
    ClassificationItemNames names;
    for (int n = 0; n < 4; ++n)
        for (int i = 0; i < 20; ++i)
            names[size_t(n)][size_t(i)] = table[size_t(n)].itemNames[size_t(i)];
    return names;
}

QString SP_ConditionModeText(const QString &mode)
{
    // The trailing blanks bring the three texts to a common width, so code that compares a mode
    // text with a bare caption trims it first.
    if (mode == QLatin1String(ModeInclude))
        return QStringLiteral("指定（含める）  ");
    if (mode == QLatin1String(ModeRequired))
        return QStringLiteral("指定（かつ）    ");
    if (mode == QLatin1String(ModeExclude))
        return QStringLiteral("除外する        ");
    return QString();
}

ConditionDescription SP_DescribeConditions(const ConditionRecord &record, const ClassificationTable &table)
{
    QList<DescriptionLine> lines;
    for (const Described &d : described()) {
        const QString mode = SP_TrimAll(record[d.modeSlot]);
        // An item is in use when its mode is neither blank nor the unused mark.
        if (mode.isEmpty() || record[d.modeSlot] == QLatin1String(ModeUnused))
            continue;
        lines << DescriptionLine{SP_PadToByteWidth(d.section, 14), SP_PadToByteWidth(d.item, 16),
                                 SP_PadToByteWidth(SP_ConditionModeText(record[d.modeSlot]), 10), d.value(record)};
    }
    ConditionDescription out;
    // Three passes over the lines put required first, then include, then exclude, and keep the
    // table order inside each group. A line whose mode text came out empty matches no group and is
    // dropped. The captions here must match those of SP_ConditionModeText once trimmed.
    for (const QString &group : {QStringLiteral("指定（かつ）"), QStringLiteral("指定（含める）"), QStringLiteral("除外する")})
        for (const DescriptionLine &l : lines)
            if (SP_TrimAll(l.mode) == group)
                out.lines << l;
    for (DescriptionLine &l : out.lines) {
        // The section was padded above, so it is trimmed before the comparison.
        if (SP_TrimAll(l.section) != ClassificationSection)
            continue;
        // The leading digit of the value tells which classification the line belongs to; its name
        // replaces the empty caption, at the same width as the other items.
        const int n = l.value.left(1).toInt();
        if (n >= 1 && n <= 4)
            l.item = SP_PadToByteWidth(table[size_t(n - 1)].name, 16);
    }
    return out;
}

// Example: a value of "2" followed by flags with only the 1st and 3rd set gives "01:" and the
// first name of classification 2, a blank, "03:" and the third name, and a closing blank. Lines of
// other sections are returned as they are.
QString describedValue(const DescriptionLine &line, const ClassificationItemNames &names)
{
    if (SP_TrimAll(line.section) != ClassificationSection)
        return line.value;
    const int n = line.value.left(1).toInt();
    QString out;
    for (int i = 1; i <= 20; ++i) {
        // Character 0 is the classification number, so flag i is character i without an offset. A
        // value that is too short yields empty strings here and simply ends up with fewer names.
        if (line.value.mid(i, 1) != QLatin1String("1"))
            continue;
        const QString name = n >= 1 && n <= 4 ? names[size_t(n - 1)][size_t(i - 1)] : QString();
        // The number is formatted before the name is added, so a percent sign in a name is not
        // taken for a placeholder.
        out += QStringLiteral("%1:").arg(i, 2, 10, QLatin1Char('0')) + name + QStringLiteral(" ");
    }
    return out;
}

QStringList conditionSummaryWithSeparators(const ConditionDescription &d, const ClassificationItemNames &names)
{
    QStringList out;
    for (int i = 0; i < d.count(); ++i) {
        const DescriptionLine &l = d.lines[i];
        // Lines are grouped by mode, so a change between neighbours marks the start of a group.
        // The first line never gets a separator, even when it is an include or exclude line.
        if (i > 0 && l.mode != d.lines[i - 1].mode) {
            if (l.mode.contains(QStringLiteral("含める")))
                out << QString(94, u'-') + QStringLiteral("下記で指定の人を付加") + QString(38, u'-');
            else if (l.mode.contains(QStringLiteral("除外")))
                out << QString(94, u'-') + QStringLiteral("下記で指定の人を除外") + QString(39, u'-');
        }
        out << summaryLine(l, names, QStringLiteral(":"));
    }
    return out;
}

QStringList conditionSummary(const ConditionDescription &d, const ClassificationItemNames &names)
{
    QStringList out;
    for (const DescriptionLine &l : d.lines)
        out << summaryLine(l, names, QStringLiteral(":"));
    return out;
}

void SP_ListConditionSummary(QListWidget *list, const ConditionDescription &d, const ClassificationItemNames &names)
{
    // Emptied first, so that a repeated call replaces the lines instead of adding to them.
    list->clear();
    list->addItems(conditionSummary(d, names));
}

QList<QStringList> SP_DescribeConditionsAsTable(const ConditionDescription &d, const ClassificationTable &table)
{
    // The names are copied out once, ahead of the loop, because every classification line needs
    // them.
    const ClassificationItemNames names = classificationItemNames(table);
    QList<QStringList> out;
    for (const DescriptionLine &l : d.lines)
        out << QStringList{l.section, l.item, l.mode, describedValue(l, names)};
    return out;
}

QStringList SP_ConditionSummaryLines(const ConditionDescription &d, const ClassificationTable &table)
{
    const ClassificationItemNames names = classificationItemNames(table);
    QStringList out;
    for (const DescriptionLine &l : d.lines)
        out << summaryLine(l, names, QStringLiteral(" "));
    return out;
}

} // namespace selection
