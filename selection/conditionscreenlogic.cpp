/*
 * Converts selection conditions between the slots of a ConditionRecord and a ConditionView holding
 * the state of buttons, texts, dates, checks and lists, and works out what that state permits.
 * SP_ConditionsToScreen and SP_ConditionsFromScreen walk the same constant tables, so a slot
 * changed in a table moves both directions together. SP_RefreshEnabling and ValidateConditions
 * judge the view, where option 1 of a mode group means the condition is not in use. The screen
 * modes "DM", "EL" and "P1" each fix one condition, which enabling, clearing and template reading
 * respect. Results are returned as new values, so the caller has to apply them.
 */
#include "selection/conditionscreenlogic.h"

#include "common/inputcheck.h"
#include "common/textutil.h"
#include "common/widgets.h"

namespace selection {

// Each entry gives a button group, the record slot of its chosen button and its page. The values
// of a condition follow its mode slot: optKihKai in slot 1 has its texts in slots 2 and 3. Entries
// are tied to the record by slot and not by position, so optTosBar (36) may stand before optTosNen
// (33).
const QList<ModeGroup> &modeGroups()
{
    static const QList<ModeGroup> g = {
        {"optKihKai", 1, 0},   {"optKihSeI", 4, 0},   {"optKihHjm", 6, 0},   {"optKihZip", 10, 0},
        {"optKihAdr", 13, 0},  {"optMisBan", 15, 0},  {"optTosTan", 17, 1},  {"optTosTuk", 20, 1},
        {"optTosBar", 36, 1},  {"optTosNen", 33, 1},  {"optPinGen", 38, 2},  {"optPinLif", 41, 2},
        {"optPinUse", 44, 2},  {"optPinRai", 47, 2},  {"optPinGak", 51, 2},  {"optPinJun", 54, 2},
        {"optDmkHas", 57, 3},  {"optDmkHKs", 59, 3},  {"optDmkOSR", 62, 3},  {"optEmlHas", 64, 4},
        {"optEmlHKs", 66, 4},  {"optEmlOSR", 69, 4},  {"optEmlSbt", 71, 4},  {"optKhmemo", 75, 5},
        {"optBun1", 77, 6},    {"optBun2", 98, 6},    {"optBun3", 119, 6},   {"optBun4", 140, 6},
    };
    return g;
}

// The names are keys of ConditionView::texts and are spelled out again in enableRows() and
// ValidateConditions. A spelling that differs raises no error: the lookup just yields an empty
// text.
const QList<ValueBox> &textBoxes()
{
    static const QList<ValueBox> t = {
        {"txtKihKai_F", 2},  {"txtKihKai_T", 3},  {"txtKihHjm_X", 9},  {"txtKihZip_A", 11}, {"txtKihZip_B", 12},
        {"txtKihAdr_A", 14}, {"txtMisBan_A", 16}, {"txtTosNen_F", 34}, {"txtTosNen_T", 35}, {"txtPinGen_F", 39},
        {"txtPinGen_T", 40}, {"txtPinLif_F", 42}, {"txtPinLif_T", 43}, {"txtPinUse_F", 45}, {"txtPinUse_T", 46},
        {"txtPinRai_X", 50}, {"txtPinGak_F", 52}, {"txtPinGak_T", 53}, {"txtPinJun_F", 55}, {"txtPinJun_T", 56},
        {"txtDmkHas_A", 58}, {"txtDmkHKs_F", 60}, {"txtDmkHKs_T", 61}, {"txtEmlHas_A", 65}, {"txtEmlHKs_F", 67},
        {"txtEmlHKs_T", 68}, {"txtKhmemo_A", 76},
    };
    return t;
}

// Boxes whose slot holds a whole eight-digit date. imdTosBar_A is left out because slot 37 holds
// month and day without a year and needs its own conversion each way.
const QList<ValueBox> &dateBoxes()
{
    static const QList<ValueBox> d = {{"imdSeiFR", 7},     {"imdSeiTO", 8},     {"imdTosTan_F", 18},
                                      {"imdTosTan_T", 19}, {"imdPinRai_F", 48}, {"imdPinRai_T", 49}};
    return d;
}

QStringList allTextBoxNames()
{
    QStringList r;
    for (const auto &b : textBoxes())
        r << QString::fromLatin1(b.name);
    return r;
}

QStringList allDateBoxNames()
{
    QStringList r;
    for (const auto &b : dateBoxes())
        r << QString::fromLatin1(b.name);
    // dateBoxes() lacks this box, so it is added here to make the list of date boxes complete.
    r << QStringLiteral("imdTosBar_A");
    return r;
}

namespace {

// Value groups beside the mode groups: DM and mail permission values.
struct ValueGroup {
    const char *group;
    int slot;
    // Highest button number of the group; values outside 1 to this number are ignored when reading
    // and when writing.
    int buttons;
};
// optKihSeI_A is a value group too, but it is handled apart because it falls back to button 2
// instead of keeping its earlier choice.
const ValueGroup valueGroups[] = {{"optDmkYNo", 63, 2}, {"optEmlYNo", 70, 3}};

// Cuts ASCII spaces from both ends and leaves full-width ones, which QString::trimmed() would
// remove as well. A text of nothing but ASCII spaces comes out empty, since b runs up to e.
QString trimHalfWidth(const QString &s)
{
    int b = 0, e = int(s.size());
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// What a date box takes from a slot text: the date, or empty when it is none.
int dateNumberOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // The bounds keep the result at eight digits, which the cut of month and day for slot 37
    // relies on. An empty text fails the conversion and the "0" stored for an empty box lies below
    // the lower bound, so both give 0.
    if (!ok || n < 10000101 || n > 99991231 || !widgets::isPossibleDateNumber(n))
        return 0;
    return n;
}

// Takes the value only when it is a single digit from 1 to the number of buttons. Anything else
// leaves the choice already in the view: with three buttons "3" is taken, while "4", "" and "12"
// change nothing.
void selectByValue(ConditionView &v, const QString &group, const QString &value, int buttons)
{
    if (value.size() == 1 && value[0] >= QLatin1Char('1') && value[0] <= QLatin1Char('0' + buttons))
        v.options[group] = value[0].digitValue();
}

// Builds the name of one button or check, as "chkTosTuk" and 3 give "chkTosTuk_3". The same form
// keys both the view's checks and the enabling map.
QString chk(const char *base, int k) { return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(k); }

bool isOff(const ConditionView &v, const char *group) { return v.option(QString::fromLatin1(group)) == 1; }

} // namespace

// Starts from the current view because the record cannot supply everything: the list lengths come
// from there, as do choices for which the record has no usable value.
ConditionView SP_ConditionsToScreen(const ConditionRecord &input, const ConditionView &current)
{
    const ConditionRecord r = SP_NormaliseConditions(input);
    ConditionView v = current;
    for (const auto &g : modeGroups())
        selectByValue(v, QString::fromLatin1(g.group), r[g.slot], 4);
    for (const auto &g : valueGroups)
        selectByValue(v, QString::fromLatin1(g.group), r[g.slot], g.buttons);
    // Any value other than "1" selects button 2, so this group ends up with a choice even from an
    // empty slot.
    v.options[QStringLiteral("optKihSeI_A")] = r[5] == QLatin1String("1") ? 1 : 2;
    for (const auto &b : textBoxes())
        v.texts[QString::fromLatin1(b.name)] = r[b.slot];
    for (const auto &b : dateBoxes())
        v.dates[QString::fromLatin1(b.name)] = dateNumberOf(r[b.slot]);
    // Slot 37 holds only month and day, so a year is put in front to make a date. 1996 is a leap
    // year, which lets "0229" become 19960229. An empty slot leaves "1996", which is below the
    // date range and gives 0.
    v.dates[QStringLiteral("imdTosBar_A")] = dateNumberOf(QStringLiteral("1996") + r[37]);
    for (int k = 1; k <= 12; ++k)
        v.checks[chk("chkTosTuk", k)] = r[20 + k] == QLatin1String("1");
    for (int k = 1; k <= 3; ++k)
        v.checks[chk("chkEmlSbt", k)] = r[71 + k] == QLatin1String("1");
    for (int n = 1; n <= 4; ++n) {
        QList<bool> &list = v.lists[size_t(n - 1)];
        // The item flags start right after the classification's mode slot.
        const int first = classificationModeSlot(n) + 1;
        // Only entries the list already has are set, so the lists must be filled before this call.
        // The test for 20 comes first so that a longer list does not read into the slots of the
        // next classification; its further items are unticked.
        for (int i = 0; i < list.size(); ++i)
            list[i] = i < 20 && r[first + i] == QLatin1String("1");
    }
    return v;
}

// Writes the view over a copy of the record, so slots without a control, and mode slots whose
// group has no valid choice, keep their old content.
ConditionRecord SP_ConditionsFromScreen(const ConditionView &v, const ConditionRecord &record)
{
    ConditionRecord r = record;
    for (const auto &g : modeGroups())
        if (int k = v.option(QString::fromLatin1(g.group)); k >= 1 && k <= 4)
            r[g.slot] = QString::number(k);
    for (const auto &g : valueGroups)
        if (int k = v.option(QString::fromLatin1(g.group)); k >= 1 && k <= g.buttons)
            r[g.slot] = QString::number(k);
    for (const auto &b : textBoxes()) {
        const QString name = QString::fromLatin1(b.name);
        const QString text = v.texts.value(name);
        // Slots 14 (txtKihAdr_A) and 76 (txtKhmemo_A) lose their outer ASCII spaces. The other
        // texts are stored exactly as typed.
        r[b.slot] = (b.slot == 14 || b.slot == 76) ? trimHalfWidth(text) : text;
    }
    r[5] = v.option(QStringLiteral("optKihSeI_A")) == 1 ? QStringLiteral("1") : QStringLiteral("2");
    // An empty date box holds 0 and is stored as "0", not as an empty text; dateNumberOf turns it
    // back into 0.
    for (const auto &b : dateBoxes())
        r[b.slot] = QString::number(v.dates.value(QString::fromLatin1(b.name)));
    for (int k = 1; k <= 12; ++k)
        r[20 + k] = v.checks.value(chk("chkTosTuk", k)) ? QStringLiteral("1") : QStringLiteral("0");
    for (int k = 1; k <= 3; ++k)
        r[71 + k] = v.checks.value(chk("chkEmlSbt", k)) ? QStringLiteral("1") : QStringLiteral("0");
    // Drops the year: 19960229 becomes "0229". For an empty box the text is "0", position 4 lies
    // past its end and the slot becomes empty.
    r[37] = QString::number(v.dates.value(QStringLiteral("imdTosBar_A"))).mid(4, 4);
    for (int n = 1; n <= 4; ++n) {
        const QList<bool> &list = v.lists[size_t(n - 1)];
        const int first = classificationModeSlot(n) + 1;
        // All twenty flags are written even when the list is shorter, so ticks left in the record
        // by a longer list are cleared.
        for (int i = 0; i < 20; ++i)
            r[first + i] = (i < list.size() && list[i]) ? QStringLiteral("1") : QStringLiteral("0");
    }
    return r;
}

namespace {

// One condition and what depends on it. The controls are enabled or disabled with the group, while
// the coloured ones also change between the "off" colour and the normal one.
struct EnableRow {
    const char *group;
    QStringList controls;
    QStringList coloured;
};

// Names the eight controls of a from/to pair. upItem covers a pair whose upd controls are spelled
// differently: "PinGak" with "PinGaK" gives txtPinGak_F but updPinGaK_F.
QStringList numberPair(const QString &item, const QString &upItem = QString())
{
    const QString up = upItem.isEmpty() ? item : upItem;
    return {QStringLiteral("txt%1_F").arg(item), QStringLiteral("upd%1_F").arg(up),
            QStringLiteral("sld%1_F").arg(item), QStringLiteral("cmd%1_F").arg(item),
            QStringLiteral("txt%1_T").arg(item), QStringLiteral("upd%1_T").arg(up),
            QStringLiteral("sld%1_T").arg(item), QStringLiteral("cmd%1_T").arg(item)};
}
QStringList pairColoured(const QString &item)
{
    return {QStringLiteral("txt%1_F").arg(item), QStringLiteral("txt%1_T").arg(item)};
}
QStringList indexed(const char *base, int from, int to)
{
    QStringList r;
    for (int k = from; k <= to; ++k)
        r << chk(base, k);
    return r;
}

// Has no rows for optBun1 to optBun4, because SP_RefreshEnabling handles the classifications
// itself. The list is built once, on the first call.
const QList<EnableRow> &enableRows()
{
    static const QList<EnableRow> rows = [] {
        QList<EnableRow> t;
        t.append({"optKihKai", {"txtKihKai_F", "txtKihKai_T"}, {"txtKihKai_F", "txtKihKai_T"}});
        t.append({"optKihSeI", {"optKihSeI_A_1", "optKihSeI_A_2"}, {}});
        t.append({"optKihHjm",
                  {"imdSeiFR", "imdSeiTO", "txtKihHjm_X", "cmdKihHjm_X", "updKihHjm", "sldKihHjm", "cmdA0", "cmdAA",
                   "cmdB0", "cmdC0", "cmdD0"},
                  {"imdSeiFR", "imdSeiTO", "txtKihHjm_X"}});
        t.append({"optKihZip", {"txtKihZip_A", "txtKihZip_B"}, {"txtKihZip_A", "txtKihZip_B"}});
        t.append({"optKihAdr", {"txtKihAdr_A"}, {"txtKihAdr_A"}});
        t.append({"optMisBan", {"txtMisBan_A"}, {"txtMisBan_A"}});
        t.append({"optTosTan", {"imdTosTan_F", "imdTosTan_T"}, {"imdTosTan_F", "imdTosTan_T"}});
        t.append({"optTosTuk", indexed("chkTosTuk", 1, 12) << QStringLiteral("cmdCLR"), {}});
        t.append({"optTosBar", {"imdTosBar_A", "cmdNow", "cmdNow2"}, {"imdTosBar_A"}});
        t.append({"optTosNen", numberPair(QStringLiteral("TosNen")), pairColoured(QStringLiteral("TosNen"))});
        t.append({"optPinGen", numberPair(QStringLiteral("PinGen")), pairColoured(QStringLiteral("PinGen"))});
        t.append({"optPinLif", numberPair(QStringLiteral("PinLif")), pairColoured(QStringLiteral("PinLif"))});
        t.append({"optPinUse", numberPair(QStringLiteral("PinUse")), pairColoured(QStringLiteral("PinUse"))});
        t.append({"optPinRai",
                  {"imdPinRai_F", "imdPinRai_T", "txtPinRai_X", "cmdPinRai", "updPinRai", "sldPinRai", "cmdSetA",
                   "cmdSetA1", "cmdSetB", "cmdSetC", "cmdSetD"},
                  {"imdPinRai_F", "imdPinRai_T", "txtPinRai_X"}});
        t.append({"optPinGak", numberPair(QStringLiteral("PinGak"), QStringLiteral("PinGaK")),
                  pairColoured(QStringLiteral("PinGak"))});
        t.append({"optPinJun", numberPair(QStringLiteral("PinJun")), pairColoured(QStringLiteral("PinJun"))});
        t.append({"optDmkHas", {"txtDmkHas_A", "updDmkHas_A", "sldDmkHas_A"}, {"txtDmkHas_A"}});
        t.append({"optDmkHKs", numberPair(QStringLiteral("DmkHKs")), pairColoured(QStringLiteral("DmkHKs"))});
        t.append({"optDmkOSR", {"optDmkYNo_1", "optDmkYNo_2"}, {}});
        t.append({"optEmlHas", {"txtEmlHas_A", "updEmlHas_A", "sldEmlHas_A"}, {"txtEmlHas_A"}});
        t.append({"optEmlHKs", numberPair(QStringLiteral("EmlHKs")), pairColoured(QStringLiteral("EmlHKs"))});
        t.append({"optEmlOSR", indexed("optEmlYNo", 1, 3), {}});
        t.append({"optEmlSbt", indexed("chkEmlSbt", 1, 3), {}});
        t.append({"optKhmemo", {"txtKhmemo_A"}, {"txtKhmemo_A"}});
        return t;
    }();
    return rows;
}

} // namespace

// Works in layers: each condition's own choice first, then the classifications, then the screen
// mode. The mode has to come last because it overwrites entries set before it. With "P1" and
// optPinRai at 2, the first pass enables imdPinRai_F and the last one disables it again.
ScreenEnabling SP_RefreshEnabling(const ConditionView &v, const QString &screenMode)
{
    ScreenEnabling e;
    auto apply = [&e](const EnableRow &row, bool on) {
        for (const QString &c : row.controls)
            e.enabled[c] = on;
        for (const QString &c : row.coloured)
            e.off[c] = !on;
    };
    for (const EnableRow &row : enableRows())
        apply(row, !isOff(v, row.group));
    // Gives every classification button an entry, so those of a classification not in use are
    // reported as disabled and not left out of the result. The buttons count from 0, the lists
    // from 1.
    for (int i = 0; i < 4; ++i) {
        e.enabled[chk("cmdBunKai0", i)] = false;
        e.enabled[chk("cmdBunKai1", i)] = false;
    }
    for (int n = 1; n <= 4; ++n) {
        const QString list = QStringLiteral("lstZok%1").arg(n);
        const bool on = v.option(QStringLiteral("optBun%1").arg(n)) != 1;
        e.enabled[list] = on;
        e.off[list] = !on;
        if (on) {
            e.enabled[chk("cmdBunKai0", n - 1)] = true;
            e.enabled[chk("cmdBunKai1", n - 1)] = true;
        }
    }
    // Locks both the mode buttons and the value buttons, including any optDmkYNo button the rows
    // above have just enabled. The choices themselves stay as the view has them.
    if (screenMode == QLatin1String("DM")) {
        for (const QString &c : indexed("optDmkOSR", 1, 4) + indexed("optDmkYNo", 1, 2))
            e.enabled[c] = false;
    }
    if (screenMode == QLatin1String("EL")) {
        for (const QString &c : indexed("optEmlOSR", 1, 4) + indexed("optEmlYNo", 1, 3))
            e.enabled[c] = false;
    }
    // Here the dependent inputs go off along with the mode buttons, whatever optPinRai says, and
    // its boxes take the "off" colour.
    if (screenMode == QLatin1String("P1")) {
        for (const QString &c : indexed("optPinRai", 1, 4))
            e.enabled[c] = false;
        for (const EnableRow &row : enableRows())
            if (QLatin1String(row.group) == QLatin1String("optPinRai"))
                apply(row, false);
    }
    return e;
}

// Checks the conditions in use, page by page, and returns at the first failure, so the message,
// page and focus belong to a single input. Values of a condition that is off are not looked at.
// The names are used in the message about an empty classification.
ValidationResult ValidateConditions(const ConditionView &v, const std::array<QString, 4> &names)
{
    ValidationResult fail;
    const QString specify = QStringLiteral("指定してください");
    const QString oneAtLeast = QStringLiteral("１つは指定してください");
    auto text = [&v](const char *n) { return v.texts.value(QString::fromLatin1(n)); };
    auto date = [&v](const char *n) { return QString::number(v.dates.value(QString::fromLatin1(n))); };
    // Fills the shared result and returns a copy. The status is left as ValidationResult starts
    // it; only the end of the function sets "OK".
    auto failed = [&fail](const QString &msg, int page, const QString &focus) {
        fail.message = msg;
        fail.page = page;
        fail.focus = focus;
        return fail;
    };
    auto blank = [](const QString &s) { return trimHalfWidth(s).isEmpty(); };
    // Range of two boxes, then digits of each; the empty optional when all pass.
    auto rangeDigits = [&](const char *from, const char *to, int page, bool digits) -> std::optional<ValidationResult> {
        // The range is checked before the digits, so when both are wrong the range message is
        // shown. It puts the focus on the first box, whereas a digit message points at the box
        // concerned.
        const QString m = SP_CheckRange(text(from), text(to));
        if (!m.isEmpty())
            return failed(m, page, QString::fromLatin1(from));
        if (digits)
            for (const char *b : {from, to})
                if (QString d = digitsMessage(text(b)); !d.isEmpty())
                    return failed(d, page, QString::fromLatin1(b));
        return std::nullopt;
    };
    auto dateRange = [&](const char *from, const char *to, int page) -> std::optional<ValidationResult> {
        // Dates are compared as number texts, and an empty box takes part as "0".
        const QString m = SP_CheckRange(date(from), date(to));
        if (!m.isEmpty())
            return failed(m, page, QString::fromLatin1(from));
        return std::nullopt;
    };
    auto digitsOf = [&](const char *box, int page) -> std::optional<ValidationResult> {
        if (QString d = digitsMessage(text(box)); !d.isEmpty())
            return failed(d, page, QString::fromLatin1(box));
        return std::nullopt;
    };
    auto noneChecked = [&v](const char *base, int count) {
        for (int k = 1; k <= count; ++k)
            if (v.checks.value(chk(base, k)))
                return false;
        return true;
    };
// Leaves ValidateConditions with the failure if the check returned one, otherwise goes on. It
// expands to a bare if statement, so keep its uses inside braces.
#define TAV_CHECK(expr)                                                                                                \
    if (auto r = (expr))                                                                                               \
        return *r;

    if (!isOff(v, "optKihKai")) {
        TAV_CHECK(rangeDigits("txtKihKai_F", "txtKihKai_T", 0, true));
    }
    if (!isOff(v, "optKihHjm")) {
        TAV_CHECK(dateRange("imdSeiFR", "imdSeiTO", 0));
    }
    if (!isOff(v, "optKihZip")) {
        // One filled box of the two is enough here; the digit checks then look at both.
        if (blank(text("txtKihZip_A")) && blank(text("txtKihZip_B")))
            return failed(specify, 0, QStringLiteral("txtKihZip_A"));
        TAV_CHECK(digitsOf("txtKihZip_A", 0));
        TAV_CHECK(digitsOf("txtKihZip_B", 0));
    }
    if (!isOff(v, "optKihAdr") && blank(text("txtKihAdr_A")))
        return failed(specify, 0, QStringLiteral("txtKihAdr_A"));
    if (!isOff(v, "optMisBan")) {
        if (blank(text("txtMisBan_A")))
            return failed(specify, 0, QStringLiteral("txtMisBan_A"));
        TAV_CHECK(digitsOf("txtMisBan_A", 0));
    }
    if (!isOff(v, "optTosTan")) {
        TAV_CHECK(dateRange("imdTosTan_F", "imdTosTan_T", 1));
    }
    if (!isOff(v, "optTosTuk") && noneChecked("chkTosTuk", 12))
        return failed(oneAtLeast, 1, QStringLiteral("chkTosTuk_1"));
    if (!isOff(v, "optTosBar") && v.dates.value(QStringLiteral("imdTosBar_A")) == 0)
        return failed(specify, 1, QStringLiteral("imdTosBar_A"));
    if (!isOff(v, "optTosNen")) {
        TAV_CHECK(rangeDigits("txtTosNen_F", "txtTosNen_T", 1, true));
    }
    if (!isOff(v, "optPinGen")) {
        TAV_CHECK(rangeDigits("txtPinGen_F", "txtPinGen_T", 2, true));
    }
    if (!isOff(v, "optPinLif")) {
        TAV_CHECK(rangeDigits("txtPinLif_F", "txtPinLif_T", 2, true));
    }
    if (!isOff(v, "optPinUse")) {
        TAV_CHECK(rangeDigits("txtPinUse_F", "txtPinUse_T", 2, true));
    }
    if (!isOff(v, "optPinRai")) {
        TAV_CHECK(dateRange("imdPinRai_F", "imdPinRai_T", 2));
    }
    if (!isOff(v, "optPinGak")) {
        TAV_CHECK(rangeDigits("txtPinGak_F", "txtPinGak_T", 2, true));
    }
    if (!isOff(v, "optPinJun")) {
        TAV_CHECK(rangeDigits("txtPinJun_F", "txtPinJun_T", 2, true));
    }
    if (!isOff(v, "optDmkHas")) {
        if (blank(text("txtDmkHas_A")))
            return failed(specify, 3, QStringLiteral("txtDmkHas_A"));
        TAV_CHECK(digitsOf("txtDmkHas_A", 3));
    }
    if (!isOff(v, "optDmkHKs")) {
        TAV_CHECK(rangeDigits("txtDmkHKs_F", "txtDmkHKs_T", 3, true));
    }
    if (!isOff(v, "optEmlHas")) {
        if (blank(text("txtEmlHas_A")))
            return failed(specify, 4, QStringLiteral("txtEmlHas_A"));
        TAV_CHECK(digitsOf("txtEmlHas_A", 4));
    }
    if (!isOff(v, "optEmlHKs")) {
        TAV_CHECK(rangeDigits("txtEmlHKs_F", "txtEmlHKs_T", 4, true));
    }
    if (!isOff(v, "optEmlSbt")) {
        if (noneChecked("chkEmlSbt", 3))
            return failed(oneAtLeast, 4, QStringLiteral("chkEmlSbt_1"));
        // Ticked mail kinds need the mail permission condition in use as well, so optEmlSbt is
        // refused while optEmlOSR is at 1.
        if (isOff(v, "optEmlOSR"))
            return failed(QStringLiteral("メール送信許諾が　指定しない　の場合は指定できません"), 4,
                          QStringLiteral("chkEmlSbt_1"));
    }
    if (!isOff(v, "optKhmemo") && blank(text("txtKhmemo_A")))
        return failed(specify, 5, QStringLiteral("txtKhmemo_A"));
    for (int n = 1; n <= 4; ++n) {
        if (v.option(QStringLiteral("optBun%1").arg(n)) == 1)
            continue;
        // A classification in use needs a ticked item. An empty list contains no true entry
        // either, so it fails in the same way.
        if (!v.lists[size_t(n - 1)].contains(true))
            return failed(names[size_t(n - 1)] + QStringLiteral("の") + QStringLiteral("項目を１つ以上してください"), 6,
                          QStringLiteral("lstZok%1").arg(n));
    }
#undef TAV_CHECK
    ValidationResult ok;
    ok.status = QStringLiteral("OK");
    return ok;
}

// Formats the number first and then swaps characters one by one: the digits, comma and minus sign
// get their full-width forms, so "1,234" becomes "１，２３４". Other characters pass through unchanged.
QString fullWidthCount(qint32 n)
{
    const QString w = textutil::formatNumber(static_cast<long long>(n), QStringLiteral("##,##0"));
    QString r;
    for (QChar c : w) {
        if (c.isDigit())
            r += QChar(0xFF10 + c.digitValue());
        else if (c == QLatin1Char(','))
            r += QChar(0xFF0C);
        else if (c == QLatin1Char('-'))
            r += QChar(0xFF0D);
        else
            r += c;
    }
    return r;
}

QString countLabelText(qint32 n) { return QStringLiteral("該当 ") + fullWidthCount(n) + QStringLiteral(" 人"); }

QString countMessageText(qint32 n)
{
    return QStringLiteral("該当お客様数は、\r") + fullWidthCount(n) + QStringLiteral(" 人\rです。");
}

// Switches the conditions off but leaves texts, dates, ticks and list marks in the view, so the
// old values reappear when a condition is switched on again.
ConditionView clearAllConditions(const ConditionView &view, const QString &screenMode)
{
    ConditionView v = view;
    for (const auto &g : modeGroups()) {
        const QString name = QString::fromLatin1(g.group);
        // This condition is fixed in "P1", so its choice has to survive the clearing.
        if (name == QLatin1String("optPinRai") && screenMode == QLatin1String("P1"))
            continue;
        v.options[name] = 1;
    }
    v.options[QStringLiteral("optDmkYNo")] = 1;
    v.options[QStringLiteral("optEmlYNo")] = 1;
    // Must follow the loop, which has just set this group to 1. Button 3, together with value 1
    // set above, is the same pair adjustTemplateForMode writes for this mode.
    if (screenMode == QLatin1String("DM"))
        v.options[QStringLiteral("optDmkOSR")] = 3;
    if (screenMode == QLatin1String("EL"))
        v.options[QStringLiteral("optEmlOSR")] = 3;
    return v;
}

// A template may have been saved under another mode, so the condition the current mode fixes is
// put back after reading. Other modes get the template unchanged.
ConditionRecord adjustTemplateForMode(const ConditionRecord &read, const ConditionRecord &backup,
                                      const QString &screenMode)
{
    ConditionRecord r = read;
    if (screenMode == QLatin1String("DM")) {
        r[62] = QStringLiteral("3");
        r[63] = QStringLiteral("1");
    } else if (screenMode == QLatin1String("EL")) {
        r[69] = QStringLiteral("3");
        r[70] = QStringLiteral("1");
    } else if (screenMode == QLatin1String("P1")) {
        // Slots 47 to 50 are optPinRai with its two dates and its text. They are taken together
        // from the backup so that the choice and its values stay consistent.
        for (int s = 47; s <= 50; ++s)
            r[s] = backup[s];
    }
    return r;
}

// Joins both statements under their headings for pasting elsewhere. The value lines are added only
// when there are values, which are listed in order and without quotes.
QString conditionSqlClipText(const QString &selection, const QString &exclusion, const QStringList &selectionValues,
                             const QStringList &exclusionValues)
{
    QString text = QStringLiteral("抽出１\r\n") + selection + QStringLiteral("\r\n抽出2(FOR DELETE)\r\n") + exclusion;
    if (!selectionValues.isEmpty())
        text += QStringLiteral("\r\n抽出１の値: ") + selectionValues.join(QStringLiteral(", "));
    if (!exclusionValues.isEmpty())
        text += QStringLiteral("\r\n抽出2の値: ") + exclusionValues.join(QStringLiteral(", "));
    return text;
}

// Modes other than "DM" and "EL" give an empty text, meaning there is no notice to show.
QString refusalNotice(const QString &screenMode)
{
    if (screenMode == QLatin1String("DM"))
        return QStringLiteral("ＤＭを拒否している人は対象になりません");
    if (screenMode == QLatin1String("EL"))
        return QStringLiteral("メールを拒否している人は対象になりません");
    return QString();
}

} // namespace selection
