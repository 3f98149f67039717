#pragma once
// Date texts of the list windows, over the shared date and era routines:
// days before a date, and a birth date in its era form for the search list.
#include <QDate>
#include <QString>

namespace listdates {

// "YYYY/MM/DD"; ten spaces for an empty or zero date.
QString slash(const QString &date);
// "YYYY年MM月DD日"; fourteen spaces for an empty or zero date.
QString kanji(const QString &date);
// "YYYY/MM/DD HH:MM:SS"; nineteen spaces for an empty or zero time.
QString timestamp(const QString &stamp);
// The date n days before date ("YYYYMMDD").
QString daysBefore(int n, const QString &date);
// Today as "YYYYMMDD".
QString today();

// A western birth date "YYYYMMDD" as the search list shows it: era name,
// then half-width era year, month and day, 16 bytes ("昭和40年 4月12日",
// "平成元年 1月 8日", "　　  年  月  日" when there is none).
QString birthDateListText(const QString &date);

// A typed era date ("昭和40年4月12日", "S40.4.12", "s400412", "平成元年1月8日")
// as the number YYYYMMDD; 0 when the text is no era date, -1 when it names an
// era but is no possible date.
int eraInputToNumber(const QString &typed);

} // namespace listdates
