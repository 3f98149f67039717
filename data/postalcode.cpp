/*
 * Turns a typed postal code, or its first digits, into an address, using a key list held in memory
 * and a data file read on demand. A key's position in the list is the number of its data record,
 * so the list must keep the file's order and its repeated codes. PostalLookup loads the keys,
 * finds the matches and asks the user when there are several; after "OK" the screens read the
 * address it keeps. It reaches the screen through callbacks, which the free
 * SP_LookupAddressByPostalCode fills with the real windows.
 */
#include "data/postalcode.h"

#include "common/codec.h"
#include "common/msgbox.h"
#include "common/trim.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace postal {

// The folder must end with a separator, as the name is appended directly.
QString postalKeyFile(const QString &folder)
{
    return folder + QString::fromUtf8("キュー郵便番号KEY.QXS");
}

QString postalDataFile(const QString &folder)
{
    return folder + QString::fromUtf8("キュー郵便番号DAT.QXS");
}

QString postalDictionaryMissingText() { return QString::fromUtf8("郵便番号用データが準備されていません"); }

PostalAddressRecord PostalAddressRecord::fromRecord(const recfile::Record &rec)
{
    // The fields lie end to end, 7 + 10 + 32 + 32 = 81 bytes, so a changed width moves the offsets
    // after it and DataRecordLength.
    return {rec.text(0, 7), rec.text(7, 10), rec.text(17, 32), rec.text(49, 32)};
}

QString SP_CheckPostalFiles(const QString &folder)
{
    const bool both = SP_FileExists(postalKeyFile(folder)) == QLatin1String("ARI") &&
                      SP_FileExists(postalDataFile(folder)) == QLatin1String("ARI");
    return both ? QStringLiteral("OK") : QStringLiteral("NG");
}

// A file that cannot be opened gives an empty list, which the lookup reports like a missing
// dictionary.
QStringList readPostalKeys(const QString &keyPath)
{
    QStringList keys;
    QFile f(keyPath);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    // Reads at most 130,000 * 7 = 910,000 bytes, which also caps the number of keys.
    const QByteArray all = f.read(qint64(MaxKeys) * KeyRecordLength);
    static const QByteArray endMark("9999999");
    // A tail shorter than a record is dropped: 20 bytes give the keys at 0 and 7, and the last 6
    // bytes are left out.
    for (qsizetype pos = 0; pos + KeyRecordLength <= all.size(); pos += KeyRecordLength) {
        const QByteArray key = all.mid(pos, KeyRecordLength);
        if (key == endMark)
            break;
        keys << codec::fromSjis(key);
    }
    return keys;
}

// Compares by prefix, so "123" finds the codes that begin with it, and an empty code finds every
// key.
PostalMatches findPostalMatches(const QStringList &keys, const QString &dataPath, const QString &code)
{
    PostalMatches m;
    const QString wanted = SP_TrimAll(code);
    QFile f(dataPath);
    const bool open = f.open(QIODevice::ReadOnly);
    for (int i = 0; i < keys.size(); ++i) {
        if (!keys.at(i).startsWith(wanted))
            continue;
        // Counting goes on past MaxMatches, but no further records are read.
        ++m.total;
        if (m.kept.size() >= MaxMatches)
            continue;
        QByteArray bytes;
        // Key index 2 belongs to the record at byte 2 * 81 = 162. If the file did not open or the
        // seek fails, bytes stays empty and the match is still kept.
        if (open && f.seek(qint64(i) * DataRecordLength))
            bytes = f.read(DataRecordLength);
        recfile::Record rec(DataRecordLength, '\0'); // a record past the end reads as NULs
        rec.setRaw(0, bytes);
        m.kept << PostalAddressRecord::fromRecord(rec);
    }
    return m;
}

QString postalChoiceLine(const PostalAddressRecord &rec)
{
    return rec.code.left(3) + QLatin1Char('-') + rec.code.mid(3, 4) + QLatin1Char(' ') +
           SP_TrimAll(rec.prefecture) + SP_TrimAll(rec.city) + SP_TrimAll(rec.town);
}

// "NG" and "CAN" leave m_chosen at the address of an earlier lookup, so read chosen() only after
// "OK".
QString PostalLookup::SP_LookupAddressByPostalCode(const QString &folder, const QString &code,
                                                   const PostalLookupScreens &screens)
{
    const QString missing = postalDictionaryMissingText();
    // Each callback may be empty and is tested before use; without choose, several matches end as
    // "CAN".
    auto tell = [&](const QString &text) {
        if (screens.showMessage)
            screens.showMessage(text);
    };
    // Loaded keys are kept, but an empty list is tried again at the next call, so files delivered
    // meanwhile are found without a restart. The keys are not reread for another folder, so all
    // calls must name the same one.
    if (m_keys.isEmpty()) {
        if (SP_CheckPostalFiles(folder) != QLatin1String("OK")) {
            tell(missing);
            return QStringLiteral("NG");
        }
        if (screens.showPreparing)
            screens.showPreparing();
        m_keys = readPostalKeys(postalKeyFile(folder));
        if (screens.hidePreparing)
            screens.hidePreparing();
    }
    // Reached when the files exist but give no key, for instance when the end mark is the first
    // record.
    if (m_keys.isEmpty()) {
        tell(missing);
        return QStringLiteral("NG");
    }

    const PostalMatches matches = findPostalMatches(m_keys, postalDataFile(folder), code);
    if (matches.kept.isEmpty())
        return QStringLiteral("NG");
    if (matches.kept.size() == 1) {
        m_chosen = matches.kept.first();
        return QStringLiteral("OK");
    }
    QStringList lines;
    for (const PostalAddressRecord &r : matches.kept)
        lines << postalChoiceLine(r);
    // Line n stands for matches.kept[n], so the row serves as the index; a row outside the list
    // counts as cancelled.
    const int row = screens.choose ? screens.choose(lines) : -1;
    if (row < 0 || row >= matches.kept.size())
        return QStringLiteral("CAN");
    m_chosen = matches.kept.at(row);
    return QStringLiteral("OK");
}

// Built at the first call and shared, so keys loaded for one screen serve the others.
PostalLookup &postalLookup()
{
    static PostalLookup lookup;
    return lookup;
}

namespace {

// The two windows live for the program run, hidden between uses.
FRM_ZipInit &zipInitForm()
{
    // Not deleted, so no widget destructor runs after QApplication has gone at the end of the
    // program.
    static FRM_ZipInit *form = new FRM_ZipInit;
    return *form;
}

FRM_QXZIP &choiceForm()
{
    static FRM_QXZIP *form = new FRM_QXZIP;
    return *form;
}

} // namespace

QString SP_LookupAddressByPostalCode(const QString &folder, const QString &code)
{
    PostalLookupScreens screens;
    // The lambdas fetch the windows when they run, so a window is created only once a lookup needs
    // it.
    screens.showPreparing = [] {
        zipInitForm().show();
        QApplication::processEvents(); // let the notice paint before the long read
    };
    screens.hidePreparing = [] { zipInitForm().hide(); };
    screens.showMessage = [](const QString &text) { msgbox::show(text, msgbox::Icon::None, msgbox::Buttons::Ok); };
    screens.choose = [](const QStringList &lines) { return choiceForm().choose(lines); };
    return postalLookup().SP_LookupAddressByPostalCode(folder, code, screens);
}

const PostalAddressRecord &ChosenPostalAddress() { return postalLookup().chosen(); }

// ---------------------------------------------------------------- windows

namespace {
// Needs the final size of the widget. On a free area of 1920 x 1040 at the origin the centre is
// (959, 519), so a 600 x 400 window goes to (659, 319).
void centreOnScreen(QWidget *w)
{
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
    }
}
} // namespace

FRM_ZipInit::FRM_ZipInit(QWidget *parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("FRM_ZipInit"));
    setWindowTitle(QString::fromUtf8("準備中"));
    setFixedSize(400, 90);
    Label1 = new QLabel(QString::fromUtf8("郵便番号辞書を準備しています。しばらくお待ちください。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 30, 368, 24);
    centreOnScreen(this);
}

FRM_QXZIP::FRM_QXZIP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRM_QXZIP"));
    setWindowTitle(QString::fromUtf8("住所の選択"));
    setFixedSize(600, 400);

    Label1 = new QLabel(QString::fromUtf8("該当のものをダブルクリック"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 300, 20);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(8, 32, 584, 316);
    QFont fixed(QStringLiteral("IPAGothic"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    List1->setFont(fixed);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);

    cmdEsc = new QPushButton(QString::fromUtf8("ESC:キャンセル"), this);
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(472, 356, 120, 32);
    cmdEsc->setAutoDefault(false);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(8, 360, 60, 20);
    // Stays hidden; it only carries the outcome to choose().
    lblStatus->setVisible(false);

    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    connect(cmdEsc, &QPushButton::clicked, this, &FRM_QXZIP::reject);
    // The form sees Enter before its controls.
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(List1), static_cast<QWidget *>(cmdEsc)})
        w->installEventFilter(this);
    centreOnScreen(this);
}

// Serves the double click and Enter alike.
void FRM_QXZIP::List1_DblClick()
{
    if (List1->selectedItems().isEmpty()) {
        reject(); // Enter with no line selected takes nothing
        return;
    }
    // Set before accept(), as choose() reads it once exec() has returned.
    lblStatus->setText(QStringLiteral("SEN"));
    accept();
}

void FRM_QXZIP::reject()
{
    // Esc, cmdEsc and the window's close button.
    lblStatus->setText(QStringLiteral("CAN"));
    QDialog::reject();
}

bool FRM_QXZIP::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter takes the selected line even while cmdEsc has the focus.
            List1_DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FRM_QXZIP::showEvent(QShowEvent *event)
{
    // The form is used again, so each show centres it anew, wherever it was left.
    centreOnScreen(this);
    QDialog::showEvent(event);
}

// Clears the selection and the status first, so nothing from the previous use counts. Enter before
// a line is picked therefore ends as cancelled.
int FRM_QXZIP::choose(const QStringList &lines)
{
    List1->clear();
    List1->addItems(lines);
    List1->clearSelection();
    lblStatus->clear();
    List1->setFocus();
    exec();
    if (lblStatus->text() != QLatin1String("SEN"))
        return -1;
    const QList<QListWidgetItem *> selected = List1->selectedItems();
    if (selected.isEmpty())
        return -1;
    return List1->row(selected.first());
}

} // namespace postal
