/*
 * Builds the list of marks once, pairs each mark with one of seven values by its position, and
 * replaces marks in a text one after another. Sending and the editor's preview share that
 * replacement and differ only in whether the values come from a customer record or the fixed
 * sample.
 */
#include "email/substitution.h"

#include "common/trim.h"

namespace email {

namespace {

const QChar Star(0x2605);
const QChar IdeographicSpace(0x3000);
// The order here must match the cases of valueOf(), which sees only the index.
const char Letters[] = {'A', 'B', 'C', 'D', 'K', 'L', 'E'};

// Only a full-width space separates the surname; a name without one is returned whole.
QString surnameOf(const QString &name)
{
    const int p = name.indexOf(IdeographicSpace);
    return p < 0 ? name : name.left(p + 1);
}

QString valueOf(const SubstitutionValues &v, int letterIndex)
{
    switch (letterIndex) {
    case 0: return v.fullName;
    case 1: return v.surname;
    case 2: return v.kanaName;
    case 3: return v.kanaSurname;
    case 4: return v.memberNumber;
    case 5: return v.cardNumber;
    default: return v.mailAddress;
    }
}

} // namespace

const QStringList &substitutionMarks()
{
    static const QStringList marks = [] {
        QStringList m;
        for (int spelling = 0; spelling < 4; ++spelling) {
            for (char c : Letters) {
                char16_t ch = 0;
                switch (spelling) {
                // Offset from 'A': for 'K' it is 10, giving 0xFF2B, the full-width K.
                case 0: ch = char16_t(0xFF21 + (c - 'A')); break;
                case 1: ch = char16_t(0xFF41 + (c - 'A')); break;
                case 2: ch = char16_t(c); break;
                default: ch = char16_t(c - 'A' + 'a'); break;
                }
                m << QString(Star) + QChar(ch) + QString(Star);
            }
        }
        return m;
    }();
    return marks;
}

SubstitutionValues sampleSubstitutionValues()
{
    // One fictitious customer, the same in every program.
    return {QStringLiteral("山本　花子"), QStringLiteral("山本"),   QStringLiteral("ヤマモト　ハナコ"),
            QStringLiteral("ヤマモト"),   QStringLiteral("0123456"), QStringLiteral("0001-01-0123456"),
            QStringLiteral("hanako@example.jp")};
}

SubstitutionValues customerSubstitutionValues(const CustomerRecord &c)
{
    SubstitutionValues v;
    v.fullName = SP_TrimAll(c.M1KhNamZ);
    // Trimmed before the surname is cut, since a leading full-width space would otherwise be found
    // at index 0.
    v.surname = surnameOf(v.fullName);
    v.kanaName = SP_TrimAll(c.M1KhNamH);
    v.kanaSurname = surnameOf(v.kanaName);
    v.memberNumber = c.M1KaiBan;
    v.cardNumber = c.M1MisBan + QLatin1Char('-') + c.M1KikBan + QLatin1Char('-') + c.M1KaiBan;
    v.mailAddress = SP_TrimAll(c.M1EmaAdr);
    return v;
}

QString replaceSubstitutionCodes(const QString &text, const SubstitutionValues &values)
{
    QString work = text;
    const QStringList &marks = substitutionMarks();
    // Each spelling fills seven consecutive places, so the remainder is the letter: mark 9
    // (full-width lower c) gives 2, the kana name.
    for (int i = 0; i < marks.size(); ++i)
        work.replace(marks.at(i), valueOf(values, i % 7), Qt::CaseSensitive);
    return work;
}

QString SP_ExpandSubstitutionCodes(const QString &mode, const QString &text, const CustomerRecord &customer)
{
    const SubstitutionValues values =
        mode == QLatin1String("1") ? sampleSubstitutionValues() : customerSubstitutionValues(customer);
    // Trimming comes first, so blanks that a value brings to either end stay.
    return replaceSubstitutionCodes(SP_TrimAll(text), values);
}

SubstitutionPreview SP_PreviewSubstitutionCodes(const QString &bodyText)
{
    SubstitutionPreview p;
    const QStringList &marks = substitutionMarks();
    // Advances one character at a time, so ★Ａ★Ｂ★ counts as 2 although replacing ★Ａ★ uses up the
    // star they share. A body under three characters counts 0.
    for (int pos = 0; pos + 3 <= bodyText.size(); ++pos) {
        const QStringView three = QStringView(bodyText).mid(pos, 3);
        for (const QString &m : marks)
            if (three == m)
                ++p.count;
    }
    p.text = replaceSubstitutionCodes(bodyText, sampleSubstitutionValues());
    p.anyMark = p.text != bodyText;
    if (!p.anyMark)
        p.message = QStringLiteral("使用している特殊文字はありません");
    else
        p.countLabel = QString::number(p.count) + QStringLiteral(" ヵ所使用されています");
    return p;
}

} // namespace email
