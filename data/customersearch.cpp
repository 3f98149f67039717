/*
 * Turns the entries of a customer search into one SQLite condition with bound values, and formats
 * the lines of its result. searchQuery takes the filled fields from conditionTexts and hands them
 * to buildCondition, which wraps each value in "*" and sends it through translatePattern and
 * patternTest. The typed text travels only in the bindings; the SQL text is put together from
 * fixed column names and numbered placeholders. The functions share no state, but patternTest must
 * be given the same SqlPattern whose text is bound, since its glob flag decides both the operator
 * and the escaping.
 */
#include "data/customersearch.h"
#include "common/database.h"
#include "common/textutil.h"
#include "common/trim.h"
#include "data/listdates.h"
#include "data/tables.h"

namespace custsearch {

std::vector<ConditionText> conditionTexts(const SearchConditions &c)
{
    std::vector<ConditionText> out;
    // A blank field must add nothing: as the pattern "%%" it would still shut out the rows whose
    // column is NULL.
    auto add = [&](const char *column, const QString &value) {
        if (!value.isEmpty())
            out.push_back({QString::fromLatin1(column), value});
    };
    add("M1KhNamH", c.kanaName.trimmed());
    add("M1KhNamZ", c.kanjiName.trimmed());
    // 0 stands for no date. Without this test the text "0" would become a condition and keep only
    // birth dates containing a zero.
    if (SP_ToCurrency(QString::number(c.birthDate)) != 0)
        add("M1KhBart", QString::number(c.birthDate));
    // Both parts form one value without a hyphen, so "150" and "0001" search for "1500001". A part
    // filled alone may match anywhere in the column.
    add("M1KhZIPC", c.zip1.trimmed() + c.zip2.trimmed());
    add("M1KhADD1", c.address.trimmed());
    add("M1KhTEL1", c.telephone.trimmed());
    add("M1EmaAdr", c.email.trimmed());
    add("M1KhMemo", c.memo.trimmed());
    return out;
}

namespace {

struct Token {
    enum Kind { Literal, AnyString, AnyChar, Digit, Class } kind;
    QString text;     // the literal character, or the items of a class
    bool negated = false;
};

// Splits a typed pattern into tokens, so that translatePattern can choose between LIKE and GLOB
// before it writes anything.
std::vector<Token> tokenize(const QString &p)
{
    std::vector<Token> out;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('*')) {
            out.push_back({Token::AnyString, {}});
        } else if (c == QLatin1Char('?')) {
            out.push_back({Token::AnyChar, {}});
        } else if (c == QLatin1Char('#')) {
            out.push_back({Token::Digit, {}});
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = p.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0) {
                out.push_back({Token::Literal, QString(c)}); // no closing bracket: an ordinary "["
                continue;
            }
            QString items = p.mid(i + 1, close - i - 1);
            // The loop's own increment then steps past the closing bracket.
            i = close;
            bool negated = false;
            // A lone "!" is no negation: "[!]" falls through to the single-item case and becomes
            // the ordinary character "!".
            if (items.startsWith(QLatin1Char('!')) && items.size() > 1) {
                negated = true;
                items.remove(0, 1);
            }
            if (items.isEmpty())
                continue; // "[]" matches the empty text
            if (!negated && items.size() == 1)
                out.push_back({Token::Literal, items}); // "[*]", "[?]", "[#]": the character itself
            else
                out.push_back({Token::Class, items, negated});
        } else {
            out.push_back({Token::Literal, QString(c)});
        }
    }
    return out;
}

// Folds only A to Z, as SQLite's built-in lower() does. Folding full-width letters too would give
// patterns that the lowered column could not match.
QString asciiLower(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

} // namespace

SqlPattern translatePattern(const QString &jetPattern)
{
    const std::vector<Token> tokens = tokenize(jetPattern);
    SqlPattern out;
    // One digit or class token switches the whole pattern to GLOB, so this must be settled before
    // the first token is written. "*a#*" becomes "*a[0-9]*", while "*50%*" stays with LIKE and
    // becomes "%50\%%".
    for (const Token &t : tokens)
        if (t.kind == Token::Digit || t.kind == Token::Class)
            out.glob = true;
    for (const Token &t : tokens) {
        switch (t.kind) {
        case Token::AnyString:
            out.pattern += out.glob ? QLatin1Char('*') : QLatin1Char('%');
            break;
        case Token::AnyChar:
            out.pattern += out.glob ? QLatin1Char('?') : QLatin1Char('_');
            break;
        case Token::Digit:
            out.pattern += QStringLiteral("[0-9]");
            break;
        case Token::Class: {
            QString items = asciiLower(t.text);
            // A "^" first would turn GLOB's list round; a "]" first is GLOB's own literal.
            if (!t.negated && items.startsWith(QLatin1Char('^')))
                items = items.mid(1) + QLatin1Char('^');
            out.pattern += QLatin1Char('[') + (t.negated ? QStringLiteral("^") : QString()) + items + QLatin1Char(']');
            break;
        }
        case Token::Literal: {
            const QChar c = t.text.at(0);
            if (out.glob) {
                // GLOB has no escape character, so a special character is put in a list of its
                // own: "*" becomes "[*]".
                if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
                    out.pattern += QLatin1Char('[') + c + QLatin1Char(']');
                else
                    out.pattern += asciiLower(QString(c));
            } else {
                // The backslash is escaped as well, because patternTest declares it as the ESCAPE
                // character.
                if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
                    out.pattern += QLatin1Char('\\');
                out.pattern += c;
            }
            break;
        }
        }
    }
    return out;
}

QString patternTest(const QString &column, const SqlPattern &pattern, const QString &placeholder)
{
    if (pattern.glob)
        return QStringLiteral("lower(") + column + QStringLiteral(") GLOB ") + placeholder;
    return column + QStringLiteral(" LIKE ") + placeholder + QStringLiteral(" ESCAPE '\\'");
}

// Joins one test per text with AND. An empty list gives an empty sql and no bindings.
SqlCondition buildCondition(const std::vector<ConditionText> &texts)
{
    SqlCondition out;
    QStringList parts;
    int n = 0;
    for (const ConditionText &t : texts) {
        const QString name = QStringLiteral(":cond%1").arg(++n);
        // The surrounding "*" make the test a "contains" one.
        const SqlPattern p = translatePattern(QLatin1Char('*') + t.value + QLatin1Char('*'));
        parts << patternTest(quoteId(t.column), p, name);
        out.bindings.push_back({name, p.pattern});
    }
    out.sql = parts.join(QStringLiteral(" AND "));
    return out;
}

pickers::PagedQuery searchQuery(const SearchConditions &c)
{
    const SqlCondition cond = buildCondition(conditionTexts(c));
    pickers::PagedQuery q;
    q.table = tables::customerTable().name;
    q.keyColumn = QStringLiteral("M1KaiBan");
    q.where = cond.sql;
    q.bindings = cond.bindings;
    q.pageSize = 20;
    q.lineRest = resultLineRest;
    return q;
}

QString birthDateText(const QString &date) { return listdates::birthDateListText(date); }

QString resultLineRest(const Statement &row)
{
    const QString zip = row.text(QStringLiteral("M1KhZIPC"));
    // Widths count bytes, not characters, to keep the columns of the list aligned when full-width
    // text is mixed in.
    auto fitted = [&](const char *column, int width) {
        return SP_FitToByteWidth(SP_TrimAll(row.text(QLatin1String(column))), width);
    };
    // The postal code is split after three characters, "1500001" giving "150-0001"; an empty one
    // leaves just the hyphen.
    return birthDateText(row.text(QStringLiteral("M1KhBart"))) + QLatin1Char(' ') + zip.left(3) + QLatin1Char('-') +
           zip.mid(3) + QLatin1Char(' ') + row.text(QStringLiteral("M1KhTEL1")) + QLatin1Char(' ') +
           pickers::sexText(row.text(QStringLiteral("M1KhSeib"))) + fitted("M1KhNamZ", 14) + QLatin1Char(' ') +
           fitted("M1KhNamH", 14) + QLatin1Char(' ') + fitted("M1KhADD1", 20) + QLatin1Char(' ');
}

} // namespace custsearch
