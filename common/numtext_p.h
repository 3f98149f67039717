#pragma once
// Number conversions of texts for the date, era and history-kind routines:
// text that does not convert counts 0 and is never reported, and fractions
// go to the nearest whole number, a half to the even one ("2.5" is 2,
// "3.5" is 4), as the shop's stored texts have always been read.
// Private to common/; the general text and number routines supersede it.
#include <QString>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace numtext_p {

// The number a text holds: half-width spaces around it, an optional sign,
// digits with an optional decimal point. Anything else does not convert.
inline std::optional<double> parse(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = int(t.size());
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The numeric value of a text; 0 when it is not a number.
inline double value(const QString &text)
{
    return parse(text).value_or(0.0);
}

// Whole number, a half to the even number (the default rounding mode).
inline double roundEven(double v)
{
    return std::nearbyint(v);
}

// 16-bit integer of a text; 0 when it does not convert or does not fit.
inline int16_t toInt16(const QString &text)
{
    const auto v = parse(text);
    if (!v)
        return 0;
    const double r = roundEven(*v);
    if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max())
        return 0;
    return int16_t(r);
}

// A count typed as an amount (four decimal places), then taken as a whole
// number; 0 when the text is not a number.
inline double currencyToWhole(const QString &text)
{
    const double cur = std::nearbyint(value(text) * 10000.0) / 10000.0;
    return roundEven(cur);
}

} // namespace numtext_p
