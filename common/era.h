#pragma once
// Japanese era dates on screens. Stored dates are always western "YYYYMMDD";
// the era form (letter, era year, month, day) exists only where staff type
// or read a birthday. The eras: "M" 明治, "T" 大正, "S" 昭和, "H" 平成, "R" 令和,
// each from its first day (1912-07-30, 1926-12-25, 1989-01-08, 2019-05-01).
#include <QString>
#include <cstdint>

struct HidukeResult {
    QString date;      // display text in full-width characters
    int16_t year = 0;  // the year the conversion produced; 0 when nothing was converted
    QString era = QStringLiteral("G"); // era letter, " " for western to western, "G" when nothing was converted
};

// Converts a date between the era and the western calendar and renders it.
//   strInFcd: "W2S" era to western, "S2W" western to era, "W2W" era to era,
//             "S2S" western to western.
//   strInDate: era input "H230115" (letter, era year, month, day, two digits
//              each); western input "YYYYMMDD".
//   strInOpt: "1" writes the day as "末" (month end); anything else the day.
//   strInFmt: "YMD", "YM" or "MD"; a leading "." for dot separators; a lower-case
//             last letter for fixed-width (space-padded) numbers.
// Bad date data comes back in the result (year 0, era "G"). A code or format
// outside the lists is a fault of the calling code: it throws EndProgram.
HidukeResult SP_HIDUKE(const QString &strInFcd, const QString &strInDate, const QString &strInOpt,
                       const QString &strInFmt);

// Full-width form of a text: ASCII characters to their full-width forms, the
// half-width space to "　".
QString eraToWide(const QString &text);

// A typed era date ("昭和40年4月12日", "S40.4.12", "s400412", "平成元年1月8日",
// "R6/1/31") as the number YYYYMMDD; 0 when the text is no era date, -1 when it
// names an era but is no possible date.
int SP_EraInputToNumber(const QString &typed);
