#pragma once
// The column items the customer lists of both analyses can show, and the
// outcome of a screen check that both analyses' screens share.
#include <QString>
#include <QStringList>
#include <array>

namespace analysis {

// The 32 column items "000:最終購買額" .. "310:" + the name of classification 4.
QStringList outputItemCatalogue(const std::array<QString, 4> &classificationNames);
// The items to output: every catalogue item not excluded, in catalogue order.
QStringList itemsToOutput(const QStringList &catalogue, const QStringList &excluded);

// The outcome of a screen check: "OK" or "NG" with the message and the
// objectName of the field to focus.
struct FieldCheck {
    QString result = QStringLiteral("OK");
    QString message, field;
};
// Both dates given, from not later than to (YYYYMMDD, 0 empty).
FieldCheck checkDateRange(int from, int to, const QString &fromField, const QString &toField);


} // namespace analysis
