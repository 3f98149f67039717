/*
 * Opens a pack's manual and sample workbook with their associated programs and shows its About
 * box. The openManual and openSample functions do the file work and hand back an OpenResult
 * without showing anything; the SP_ functions around them change the menu caption, then show the
 * message. Documents go through one replaceable opener, shared by the whole program. About boxes
 * are kept in a static list by form name, so a box that is still open is refilled rather than made
 * twice.
 */
#include "menus/packextras.h"
#include "common/context.h"
#include "common/frame.h"
#include "common/installer.h"
#include "common/msgbox.h"
#include "common/outside.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "common/widgets.h"
#include "common/window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace packextras {
namespace {

// The function-local static is created on first use and starts out empty, which openDocument takes
// as the sign to use SP_ShellExecute.
DocumentOpener &opener()
{
    static DocumentOpener o;
    return o;
}

qint16 openDocument(QWidget *owner, const QString &path)
{
    if (opener())
        return opener()(owner, path);
    return SP_ShellExecute(owner, path, QString(), QString());
}

// An empty folder stays empty instead of becoming "/", which would point at the root; openSample
// relies on this to notice that there is no temporary folder.
QString withSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The caption of the item (label or button) shown while a document opens.
QString itemText(QWidget *item)
{
    if (auto *l = qobject_cast<QLabel *>(item))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(item))
        return b->text();
    return QString();
}

void setItemText(QWidget *item, const QString &text)
{
    if (auto *l = qobject_cast<QLabel *>(item))
        l->setText(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(item))
        b->setText(text);
}

// Holds the wait caption for as long as the object lives and puts the saved caption back in the
// destructor, so the item is restored on every way out of the scope, an exception included. A null
// form or an unknown item name just leaves nothing to change.
class WaitCaption {
public:
    WaitCaption(QWidget *form, const QString &itemName)
        : m_item(form ? form->findChild<QWidget *>(itemName) : nullptr)
    {
        if (m_item) {
            m_saved = itemText(m_item);
            setItemText(m_item, waitCaption());
            // The opening that follows blocks the event loop, so the new caption has to be painted
            // at once.
            m_item->repaint();
        }
        QCoreApplication::processEvents();
    }
    ~WaitCaption()
    {
        if (m_item)
            setItemText(m_item, m_saved);
    }

private:
    // Events are processed while the caption is changed, and the item may be destroyed meanwhile;
    // the guarded pointer then becomes null and the destructor leaves it alone.
    QPointer<QWidget> m_item;
    QString m_saved;
};

// Line 2 of the installation's support file (line 1 is the page address).
QString supportMailLine(const QString &shipped)
{
    // The shipped address is the answer in each doubtful case: no settings folder, an unreadable
    // file, fewer than two lines, or a second line that is blank after trimming.
    const QString folder = tav::ctx().paths.settingsFolder;
    if (folder.isEmpty())
        return shipped;
    const auto lines = textfile::readLines(installer::supportAddressPath(folder), 2);
    if (!lines || lines->size() < 2)
        return shipped;
    const QString v = SP_TrimAll(lines->at(1));
    return v.isEmpty() ? shipped : v;
}

} // namespace

VersionText readVersionFile(const QString &path)
{
    VersionText v;
    // One line more than the history limit is read, since the first line is the version.
    const auto lines = textfile::readLines(path, MaxHistoryLines + 1);
    if (!lines)
        return v;
    // An empty file still counts as found; it yields an empty version and no history, and so no
    // missing-file message.
    v.found = true;
    if (!lines->isEmpty()) {
        v.version = SP_TrimAll(lines->first());
        v.history = lines->mid(1);
    }
    return v;
}

QString waitCaption() { return QStringLiteral("お待ちください"); }
QString noAssociationText() { return QStringLiteral("関連づけされたプログラムが無いためとりだせません"); }
QString tempFileFailureText() { return QStringLiteral("一時ファイルの作成ができませんでした"); }
QString noMaintenanceRightText() { return QStringLiteral("保守が可能な者以外は使用できません"); }

QString openFailureMessage(int number, const QString &description, const QString &fixedText)
{
    // Number 31 with an empty description gives " 31", two blanks, CR and the fixed text; -1
    // starts with its minus sign and no blank.
    const QString num = number >= 0 ? QLatin1Char(' ') + QString::number(number) : QString::number(number);
    return num + QLatin1Char(' ') + description + QLatin1Char(' ') + QLatin1Char('\r') + fixedText;
}

QString missingDocumentMessage(const QString &path)
{
    return QStringLiteral("ファイルが見つかりません。\r") + path;
}

QString missingVersionFileMessage(const QString &path)
{
    return QStringLiteral("バージョン情報のファイル ") + path + QStringLiteral(" が見つかりません");
}

QString supportPageAddress()
{
    return installer::supportAddress(tav::ctx().paths.settingsFolder) + QStringLiteral(".htm");
}
QString supportMailAddress() { return supportMailLine(QStringLiteral("support@example.jp")); }

void setDocumentOpener(DocumentOpener o) { opener() = std::move(o); }

// Gives an empty string when neither variable is set; openSample then reports that the copy could
// not be made.
QString temporaryFolder()
{
    QString t = SP_GetEnvironment(QStringLiteral("TEMP"));
    if (t.isEmpty())
        t = SP_GetEnvironment(QStringLiteral("TMP"));
    return withSlash(t);
}

OpenResult openManual(QWidget *owner, const QString &programFolder, const QString &manualName)
{
    OpenResult r;
    r.path = withSlash(programFolder) + manualName;
    // The manuals are not installed everywhere: say which file is missing
    // rather than blame the associated program.
    if (!QFileInfo(r.path).isFile()) {
        r.message = missingDocumentMessage(r.path);
        return r;
    }
    const qint16 rc = openDocument(owner, r.path);
    // The shell's numbers up to 32 are failures, so 33 is the first success. Each failure gets the
    // same fixed text, and only the number tells them apart.
    r.ok = rc > 32;
    if (!r.ok)
        r.message = openFailureMessage(rc, QString(), noAssociationText());
    return r;
}

// Works in three stages, each with its own message: the shipped file must exist, the copy must
// reach its final name, and the shell must accept it. An empty sampleName leaves only the folder,
// which is not a file, and ends at the first stage.
OpenResult openSample(QWidget *owner, const QString &programFolder, const QString &sampleName,
                      const QString &copyName, const QString &tempFolder)
{
    OpenResult r;
    const QString shipped = withSlash(programFolder) + sampleName;
    const QString folder = withSlash(tempFolder);
    r.path = folder + copyName;
    if (!QFileInfo(shipped).isFile()) {
        r.message = missingDocumentMessage(shipped);
        return r;
    }
    // The copy goes to a temporary name first, so that a copy still open in the
    // spreadsheet program is either replaced whole or left as it was.
    const QString part = r.path + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a partial file left by an earlier run would make every
    // later copy fail.
    QFile::remove(part);
    bool copied = !folder.isEmpty() && QFile::copy(shipped, part);
    if (copied) {
        // QFile::copy carries the permissions over; a read-only shipped file would give a
        // read-only copy, which on Windows could not be removed at the next opening.
        QFile(part).setPermissions(QFile(part).permissions() | QFileDevice::WriteOwner);
        // QFile::rename does not overwrite either, so the older copy has to go first. If it cannot
        // be removed, for instance because another program holds it, the new one is given up.
        if (QFileInfo::exists(r.path) && !QFile::remove(r.path))
            copied = false;
        else
            copied = QFile::rename(part, r.path);
    }
    if (!copied) {
        QFile::remove(part);
        // No shell number exists yet at this point, so all copy failures share this fixed number
        // and description, with the target path in brackets.
        r.message = openFailureMessage(75, QStringLiteral("パス/ファイル アクセス エラーです。(") + r.path +
                                               QLatin1Char(')'),
                                       tempFileFailureText());
        return r;
    }
    const qint16 rc = openDocument(owner, r.path);
    r.ok = rc > 32;
    if (!r.ok)
        r.message = openFailureMessage(rc, QString(), noAssociationText());
    return r;
}

bool SP_OpenPackManual(QWidget *menuForm, const PackDocuments &pack)
{
    OpenResult r;
    {
        // The inner block ends the wait caption before the message box opens; without it the item
        // would still read as waiting behind the message.
        WaitCaption wait(menuForm, QStringLiteral("cmdDispManu"));
        r = openManual(menuForm, tav::ctx().programFolder, pack.manual);
    }
    if (!r.ok)
        msgbox::show(r.message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), menuForm);
    return r.ok;
}

bool SP_OpenPackSample(QWidget *menuForm, const PackDocuments &pack)
{
    OpenResult r;
    {
        WaitCaption wait(menuForm, QStringLiteral("cmdDispMihon"));
        r = openSample(menuForm, tav::ctx().programFolder, pack.sample, pack.sampleCopy, temporaryFolder());
    }
    if (!r.ok)
        msgbox::show(r.message, msgbox::Icon::None, msgbox::Buttons::Ok, QString(), menuForm);
    return r.ok;
}

// Builds the box at its small size with the history list already in place but hidden. The fixed
// texts are set here, while the version and history stay empty until fill is called.
AboutBox::AboutBox(const QString &formName, const QString &packTitle, QWidget *parent) : QDialog(parent)
{
    using widgets::twips;
    setObjectName(formName);
    setWindowTitle(QStringLiteral("LUMOについて"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twips(5955), twips(3195));
    // Closing destroys the box, so pointers to it held elsewhere must be guarded, as those in
    // SP_ShowPackAboutBox are.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setGeometry(0, 0, twips(990), twips(960));
    logo->setFrameShape(QFrame::StyledPanel);

    const auto centred = [this](const QString &name, const QString &text, int top) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        l->setGeometry(twips(1050), top, twips(4800), 18);
        return l;
    };
    centred(QStringLiteral("Label1_0"), QStringLiteral("dezurevaviva"), 6);
    QLabel *title = centred(QStringLiteral("Label1_1"), packTitle, 26);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    lblVer = centred(QStringLiteral("lblVer"), QString(), 48);
    centred(QStringLiteral("Label1_3"), supportMailAddress(), 70);
    Label3 = centred(QStringLiteral("Label3"), supportPageAddress(), 90);
    QFont uf = Label3->font();
    uf.setUnderline(true);
    Label3->setFont(uf);
    QPalette lp = Label3->palette();
    lp.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label3->setPalette(lp);
    Label3->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so presses on the address are caught in eventFilter.
    Label3->installEventFilter(this);

    auto *notice = new QLabel(QStringLiteral("このソフトウェアの全部または一部を、許可なく複製したり、"
                                             "第三者に配布したりすることはできません。"),
                              this);
    notice->setObjectName(QStringLiteral("Label4"));
    notice->setWordWrap(true);
    notice->setGeometry(6, twips(1700), twips(5955) - 12, 36);

    cmdSyo = new QPushButton(QStringLiteral("詳細"), this);
    cmdSyo->setObjectName(QStringLiteral("cmdSyo"));
    cmdSyo->setGeometry(width() - 180, height() - 34, 80, 26);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(width() - 92, height() - 34, 80, 26);
    Command1->setDefault(true);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    // Starts 15 twips below the small box's height of 3195 and ends at 7755, inside the 8220 that
    // showDetails sets.
    List1->setGeometry(0, twips(3210), twips(5955), twips(4545));
    List1->hide(); // below the box until "詳細" makes it taller

    connect(Command1, &QPushButton::clicked, this, &QDialog::close);
    connect(cmdSyo, &QPushButton::clicked, this, &AboutBox::showDetails);
}

void AboutBox::fill(const VersionText &text)
{
    lblVer->setText(text.version);
    // The box may be reused, so the old history is cleared first; otherwise each call would append
    // another copy.
    List1->clear();
    List1->addItems(text.history);
}

// Works one way: the button is hidden, and the box stays tall until it is closed and a new one
// made. Moving up by 2000 twips offsets part of the 5025 by which it grows downwards.
void AboutBox::showDetails()
{
    cmdSyo->hide();
    move(x(), y() - widgets::twips(2000));
    setFixedSize(width(), widgets::twips(8220));
    List1->show();
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label3 && event->type() == QEvent::MouseButtonPress) {
        const QString address = Label3->text();
        tav::guarded([address] { SP_OpenUrlInBrowser(address); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::showEvent(QShowEvent *event)
{
    // Placement happens at the first showing only, so a box the user has moved keeps its position
    // if it is hidden and shown again.
    if (!m_placed) {
        m_placed = true;
        widgets::centreOnScreen(this);
        tav::SP_PlaceFormOnScreenHalf(this);
    }
    QDialog::showEvent(event);
}

AboutBox *SP_ShowPackAboutBox(QWidget *menuForm, const PackDocuments &pack, bool checkLevel)
{
    // With checkLevel false the login record is not consulted; otherwise any level but "2" is
    // refused before a box is looked up or made.
    if (checkLevel && tav::ctx().login.level != QLatin1String("2")) {
        msgbox::show(noMaintenanceRightText(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), menuForm);
        return nullptr;
    }
    static QList<QPointer<AboutBox>> boxes;
    AboutBox *box = nullptr;
    // Entries of closed boxes have become null and are skipped, so after a close the same form
    // name gets a new box.
    for (const QPointer<AboutBox> &b : boxes)
        if (b && b->objectName() == pack.aboutForm)
            box = b;
    if (!box) {
        // Made without a parent, so the menu form does not own it; it lives until it is closed.
        box = new AboutBox(pack.aboutForm, pack.aboutTitle);
        boxes.append(box);
    }
    box->lblVer->clear();
    const QString path = tav::ctx().programFolder + pack.versionFile;
    const VersionText text = readVersionFile(path);
    // Runs for a missing file too: the empty result clears the version and history a reused box
    // showed before.
    box->fill(text);
    if (!text.found)
        msgbox::show(missingVersionFileMessage(path), msgbox::Icon::Exclamation, msgbox::Buttons::Ok, QString(),
                     menuForm);
    box->show();
    // A box that is already visible is not brought forward by show alone, so it is raised as well.
    box->raise();
    return box;
}

} // namespace packextras
