#pragma once
// The recipients under whose mail the line broke, kept per sending program in
// <work folder><program code>.BRK between its runs and batches. A mail the
// line loses before its data's end goes out is tried again (the customer
// stays first in line), but a recipient that breaks the line on two tries in
// a row would hold up everybody after it for good: from its second break on,
// it is filed as an error and passed over. Any other outcome of a try of that
// recipient ends its row of breaks.
#include "data/records.h"

#include <QString>
#include <QStringList>

namespace email {

class LineBreaks {
public:
    explicit LineBreaks(const QString &programCode);

    // The line broke under this recipient's mail of the campaign: true when
    // it broke under its try before too (the recipient is to be filed as an
    // error and passed over).
    bool brokeAgain(const QString &mailNumber, const CustomerRecord &customer);
    // The try of this recipient came to anything else.
    void tried(const QString &mailNumber, const CustomerRecord &customer);

private:
    void load();
    void save();
    QString m_path;
    bool m_loaded = false;
    QStringList m_keys; // "mail member address", oldest first
};

} // namespace email
