#pragma once
// Address from postal code: the customer and shop screens fill the address
// lines from the postal-code dictionary, two random-access files delivered
// into the ZIP folder of the work folder (not shipped with the programs):
//   キュー郵便番号KEY.QXS  records of 7 bytes, the codes in data-file order,
//                          ended by a record "9999999";
//   キュー郵便番号DAT.QXS  records of 81 bytes: code 7, prefecture 10, city part 32,
//                          town part 32 (CP932, space-filled).
// The key file is read once per program run; each lookup scans the keys in
// memory and reads only the matching data records.
#include "common/recordfile.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace postal {

inline constexpr int KeyRecordLength = 7;
inline constexpr int DataRecordLength = 81;
inline constexpr int MaxKeys = 130000;
inline constexpr int MaxMatches = 9998;

QString postalKeyFile(const QString &folder);
QString postalDataFile(const QString &folder);
// "郵便番号用データが準備されていません"
QString postalDictionaryMissingText();

struct PostalAddressRecord {
    QString code;       // 7 digits
    QString prefecture; // as stored, space-filled
    QString city;
    QString town;

    static PostalAddressRecord fromRecord(const recfile::Record &rec);
    bool operator==(const PostalAddressRecord &) const = default;
};

// "OK" when both dictionary files are there, else "NG".
QString SP_CheckPostalFiles(const QString &folder);

// The codes of the key file up to the end mark, the end of the file or 130,000 codes.
QStringList readPostalKeys(const QString &keyPath);

struct PostalMatches {
    QList<PostalAddressRecord> kept; // the first 9,998, in key order
    int total = 0;                   // every match, kept or not
};
// Records whose key begins with the code (spaces around it ignored).
PostalMatches findPostalMatches(const QStringList &keys, const QString &dataPath, const QString &code);

// One line of the choice list: "123-4567 " and the address parts, trimmed and joined.
QString postalChoiceLine(const PostalAddressRecord &rec);

// What the lookup needs from the screen.
struct PostalLookupScreens {
    std::function<void()> showPreparing;              // FRM_ZipInit shown while the keys load
    std::function<void()> hidePreparing;
    std::function<void(const QString &)> showMessage; // message box with OK
    std::function<int(const QStringList &)> choose;   // row chosen, -1 when cancelled
};

// The lookup and its state for one program run (the loaded keys, the chosen address).
class PostalLookup {
public:
    // "OK" (chosen() holds the address), "NG" (nothing matches or no
    // dictionary) or "CAN" (the user closed the choice list).
    QString SP_LookupAddressByPostalCode(const QString &folder, const QString &code,
                                         const PostalLookupScreens &screens);
    // ChosenPostalAddress: the address of the last successful lookup.
    const PostalAddressRecord &chosen() const { return m_chosen; }
    int keyCount() const { return int(m_keys.size()); }

private:
    QStringList m_keys;
    PostalAddressRecord m_chosen;
};

// The program run's lookup, used by the screens' F2/F3 buttons.
PostalLookup &postalLookup();
// The lookup with the real windows and message box.
QString SP_LookupAddressByPostalCode(const QString &folder, const QString &code);
const PostalAddressRecord &ChosenPostalAddress();

// Notice shown while the dictionary's keys are read.
class FRM_ZipInit : public QWidget {
    Q_OBJECT
public:
    explicit FRM_ZipInit(QWidget *parent = nullptr);
    QLabel *Label1;
};

// Choice list when several addresses share the code typed.
class FRM_QXZIP : public QDialog {
    Q_OBJECT
public:
    explicit FRM_QXZIP(QWidget *parent = nullptr);
    // Fills List1, shows the form modally; the row chosen, -1 when cancelled.
    int choose(const QStringList &lines);

    QListWidget *List1;
    QLabel *Label1;
    QPushButton *cmdEsc;
    QLabel *lblStatus; // "SEN" or "CAN"

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void List1_DblClick();
};

} // namespace postal
