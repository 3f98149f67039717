#include "common/era.h"

#include <QDate>
#include <QRegularExpression>

#include "common/endprogram.h"
#include "common/textutil.h"

namespace {

struct Era {
    char letter;
    const char16_t *name;
    int offset;   // western year = era year + offset
    int fromYear; // first day of the era
    int fromMonthDay;
};

const Era kEras[] = {
    {'M', u"明治", 1867, -32768, 0},
    {'T', u"大正", 1911, 1912, 730},
    {'S', u"昭和", 1925, 1926, 1225},
    {'H', u"平成", 1988, 1989, 108},
    {'R', u"令和", 2018, 2019, 501},
};

// The era of a western date. Month and day are taken as they stand (a month
// "00" counts as before any change of era in its year).
const Era &eraOfWestern(int year, int month, int day)
{
    const int monthDay = month * 100 + day;
    const Era *found = &kEras[0];
    for (const Era &e : kEras)
        if (year > e.fromYear || (year == e.fromYear && monthDay >= e.fromMonthDay))
            found = &e;
    return *found;
}

const Era *eraOfLetter(QChar letter)
{
    for (const Era &e : kEras)
        if (letter == QLatin1Char(e.letter))
            return &e;
    return nullptr;
}

// "##": no leading zero, zero gives nothing; fixed width pads to two.
QString hashNumber(int n, bool fixed)
{
    const QString hash = QStringLiteral("##");
    return eraToWide(fixed ? SP_FormatRight(n, hash) : textutil::formatNumber(qint64(n), hash));
}

QString fourDigits(int n)
{
    return eraToWide(textutil::formatNumber(qint64(n), QStringLiteral("0000")));
}

// The blank text of a missing date, by the format exactly as given.
QString blankText(const QString &fmt)
{
    if (fmt == QLatin1String("YMD") || fmt == QLatin1String("ymd"))
        return QStringLiteral("　　　　年　　月　　日");
    if (fmt == QLatin1String("YM") || fmt == QLatin1String("ym"))
        return QStringLiteral("　　　　年　　月");
    if (fmt == QLatin1String("MD") || fmt == QLatin1String("md"))
        return QStringLiteral("　　月　　日");
    if (fmt == QLatin1String(".YMD") || fmt == QLatin1String(".ymd"))
        return QStringLiteral("　　　　．　　．　　");
    if (fmt == QLatin1String(".YM") || fmt == QLatin1String(".ym") || fmt == QLatin1String(".MD") ||
        fmt == QLatin1String(".md"))
        return QStringLiteral("　　．　　");
    return QString();
}

} // namespace

QString eraToWide(const QString &text)
{
    return textutil::toFullWidth(text);
}

HidukeResult SP_HIDUKE(const QString &strInFcd, const QString &strInDate, const QString &strInOpt,
                       const QString &strInFmt)
{
    HidukeResult r;
    r.date = QStringLiteral("■■年月日不正■■(") + eraToWide(strInDate) + QLatin1Char(')');

    const bool westernIn = strInFcd.startsWith(QLatin1Char('S'));
    const QString yearPiece = westernIn ? strInDate.mid(0, 4) : strInDate.mid(1, 2);
    if (SP_ToCurrency(yearPiece) == 0) {
        if (strInFcd.endsWith(QLatin1Char('S')) || strInFcd.endsWith(QLatin1Char('W'))) {
            const QString blank = blankText(strInFmt);
            if (!blank.isEmpty())
                r.date = blank;
        }
        return r;
    }

    const bool dot = strInFmt.startsWith(QLatin1Char('.'));
    const bool fixed = strInFmt.endsWith(QLatin1Char('d')) || strInFmt.endsWith(QLatin1Char('m'));
    const QString key = (dot ? strInFmt.mid(1) : strInFmt).toUpper();
    const QString sepYear = dot ? QStringLiteral("．") : QStringLiteral("年");
    const QString sepMonth = dot ? QStringLiteral("．") : QStringLiteral("月");
    const QString sepDay = dot ? QString() : QStringLiteral("日");

    const bool w2s = strInFcd == QLatin1String("W2S"), s2w = strInFcd == QLatin1String("S2W"),
               w2w = strInFcd == QLatin1String("W2W"), s2s = strInFcd == QLatin1String("S2S");
    if (!w2s && !s2w && !w2w && !s2s)
        throw EndProgram(QStringLiteral(" SP_HIDUKE strInFcd 不正 (") + strInFcd + QLatin1Char(')'), false);

    const bool eraIn = w2s || w2w;
    // The year piece is not 0 here, so digits that are a number never read as 0.
    if (SP_ToCurrency(eraIn ? strInDate.mid(1) : strInDate) == 0) {
        r.date = QStringLiteral("和暦／西暦で") + r.date;
        return r;
    }

    int eraYear = 0, year = 0, month = 0, day = 0;
    const Era *inEra = nullptr;
    if (eraIn) {
        eraYear = SP_ToInt(strInDate.mid(1, 2));
        month = SP_ToInt(strInDate.mid(3, 2));
        day = SP_ToInt(strInDate.mid(5, 2));
        inEra = eraOfLetter(strInDate.at(0));
        if (!inEra)
            return r;
        year = eraYear + inEra->offset;
    } else {
        year = SP_ToInt(strInDate.mid(0, 4));
        month = SP_ToInt(strInDate.mid(4, 2));
        day = SP_ToInt(strInDate.mid(6, 2));
    }

    auto eraYearPiece = [&](int n) {
        if (n == 1)
            return fixed ? QStringLiteral("　元年") : QStringLiteral("元年");
        return hashNumber(n, fixed) + sepYear;
    };

    QString text;
    if (w2s || s2s) {
        text = fourDigits(year) + sepYear;
        r.year = int16_t(year);
        r.era = s2s ? QStringLiteral(" ") : QString(QChar(QLatin1Char(inEra->letter)));
    } else if (s2w) {
        const Era &e = eraOfWestern(year, month, day);
        const int n = year - e.offset;
        text = QString::fromUtf16(e.name) + eraYearPiece(n);
        r.year = int16_t(n);
        r.era = QString(QChar(QLatin1Char(e.letter)));
    } else { // W2W
        text = QString::fromUtf16(inEra->name) + eraYearPiece(eraYear);
        r.year = int16_t(year);
        r.era = QString(QChar(QLatin1Char(inEra->letter)));
    }

    const QString monthPiece = hashNumber(month, fixed) + sepMonth;
    const QString dayPiece =
        (strInOpt == QLatin1String("1") ? QStringLiteral("末") : hashNumber(day, fixed)) + sepDay;
    if (key == QLatin1String("YMD"))
        text += monthPiece + dayPiece;
    else if (key == QLatin1String("YM"))
        text += monthPiece;
    else if (key == QLatin1String("MD"))
        text = monthPiece + dayPiece;
    else
        throw EndProgram(QStringLiteral(" SP_HIDUKE strInFmt 不正 (") + strInFmt + QLatin1Char(')'), false);
    r.date = text;
    return r;
}

namespace {
struct EraName {
    QChar letter;
    const char *name;
};
const EraName kEraNames[] = {{QLatin1Char('M'), "明治"}, {QLatin1Char('T'), "大正"}, {QLatin1Char('S'), "昭和"},
                             {QLatin1Char('H'), "平成"}, {QLatin1Char('R'), "令和"}};
} // namespace

int SP_EraInputToNumber(const QString &typed)
{
    QString t = typed.normalized(QString::NormalizationForm_KC).trimmed().toUpper();
    if (t.isEmpty())
        return 0;
    QChar letter;
    for (const EraName &e : kEraNames) {
        const QString name = QString::fromUtf8(e.name);
        if (t.startsWith(name)) {
            letter = e.letter;
            t = t.mid(name.size());
            break;
        }
        if (t.at(0) == e.letter) {
            letter = e.letter;
            t = t.mid(1);
            break;
        }
    }
    if (letter.isNull())
        return 0;
    t.replace(QStringLiteral("元"), QStringLiteral("1."));
    static const QRegularExpression digitsOnly(QStringLiteral("^\\s*(\\d{2})(\\d{2})(\\d{2})\\s*$"));
    static const QRegularExpression separated(QStringLiteral("^\\D*(\\d{1,2})\\D+(\\d{1,2})\\D+(\\d{1,2})\\D*$"));
    QRegularExpressionMatch mt = digitsOnly.match(t);
    if (!mt.hasMatch())
        mt = separated.match(t);
    if (!mt.hasMatch())
        return -1;
    const int y = mt.captured(1).toInt(), m = mt.captured(2).toInt(), d = mt.captured(3).toInt();
    auto two = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    const HidukeResult r = SP_HIDUKE(QStringLiteral("W2S"), letter + two(y) + two(m) + two(d), QStringLiteral("0"),
                                     QStringLiteral("YMD"));
    const QDate date(r.year, m, d);
    if (y <= 0 || r.year == 0 || !date.isValid())
        return -1;
    return date.year() * 10000 + date.month() * 100 + date.day();
}
