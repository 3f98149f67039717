#pragma once
// The marks a subject or body may hold (★Ａ★ ... ★Ｅ★), replaced for each
// customer when the mail is sent, or by one fixed sample customer in test mails
// and in the body editor's usage check.
#include "data/records.h"

#include <QString>
#include <QStringList>

namespace email {

// The 28 marks in replacement order: the letters A, B, C, D, K, L, E in
// full-width upper case, then full-width lower, half-width upper, half-width lower.
const QStringList &substitutionMarks();

// The seven values in the order A, B, C, D, K, L, E.
struct SubstitutionValues {
    QString fullName, surname, kanaName, kanaSurname, memberNumber, cardNumber, mailAddress;
};
SubstitutionValues sampleSubstitutionValues();
SubstitutionValues customerSubstitutionValues(const CustomerRecord &customer);

// Every mark of the text replaced by its value, in replacement order (a value
// holding a later mark has it replaced too); the text is not trimmed.
QString replaceSubstitutionCodes(const QString &text, const SubstitutionValues &values);

// mode "1": sample values; otherwise the customer's. The text is trimmed
// (half-width, full-width spaces, NUL) before the marks are replaced.
QString SP_ExpandSubstitutionCodes(const QString &mode, const QString &text, const CustomerRecord &customer);

// The body editor's usage check.
struct SubstitutionPreview {
    int count = 0;        // marks found, overlapping ones counted separately
    QString text;         // the body with the sample values, untrimmed
    bool anyMark = false; // false: the text came back unchanged
    QString message;      // "使用している特殊文字はありません" when nothing was replaced
    QString countLabel;   // "<count> ヵ所使用されています"
};
SubstitutionPreview SP_PreviewSubstitutionCodes(const QString &bodyText);

} // namespace email
