#include "printing/hardcopy.h"
#include "common/volumes.h"
#include "common/panels.h"
#include "menus/addonimport.h"
#include "menus/menuform.h"
#include "common/archiver.h"
#include "common/lha.h"
#include "common/context.h"
#include "common/endprogram.h"
#include "common/frame.h"
#include "common/msgbox.h"
#include "common/switching.h"
#include "common/textfile.h"
#include "common/trim.h"
#include "common/waitwindow.h"
#include "common/widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace addon {
namespace {

VolumeLister &lister()
{
    static VolumeLister l;
    return l;
}

QString withSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The entry of a folder whose name equals name regardless of letter case
// (CD-ROMs are often mounted with lower-case names); name itself when none.
QString entryIgnoringCase(const QString &folder, const QString &name)
{
    if (QFileInfo::exists(folder + name))
        return folder + name;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return folder + e;
    return folder + name;
}

QString mediumFile(const QString &root, const QString &name)
{
    const QString folder = entryIgnoringCase(withSlash(root), QStringLiteral("QXEXP"));
    return entryIgnoringCase(withSlash(folder), name);
}

QString quoted(const QString &path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

void letEventsRun()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// OMATIINI: shown while the import works.
class WaitWindow : public QWidget {
public:
    WaitWindow()
        : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("OMATIINI"));
        setWindowTitle(QStringLiteral("処理の準備中"));
        setFixedSize(280, 80);
        auto *l = new QLabel(QStringLiteral("しばらくお待ち下さい"), this);
        l->setObjectName(QStringLiteral("Label1"));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(rect());
        widgets::centreOnScreen(this);
    }
};

} // namespace

void setVolumeLister(VolumeLister l) { lister() = std::move(l); }

QList<Volume> mountedVolumes()
{
    if (lister())
        return lister()();
    QList<Volume> out;
    for (const UserVolume &v : SP_ListUserVolumes())
        out.append({v.root, v.label});
    return out;
}

QString driveText(const Volume &v)
{
    return v.label.isEmpty() ? v.root : v.root + QStringLiteral(" [") + v.label + QLatin1Char(']');
}

QString archivePath(const QString &root) { return mediumFile(root, QStringLiteral("QXEXP01.QXS")); }
QString followUpPath(const QString &root) { return mediumFile(root, QStringLiteral("QXEXP01.NXT")); }
QString stagingParent() { return tav::ctx().settings.dataFolder + QStringLiteral("upd/"); }

QString noDriveMessage() { return QStringLiteral("ドライブが指定されていません。"); }
QString noMediumMessage() { return QStringLiteral("別売機能のCD-ROMが見つかりません"); }
QString confirmMessage() { return QStringLiteral("別売機能を取り込みます") + QLatin1Char('\r') + QStringLiteral("よろしいですか"); }
QString doneMessage() { return QStringLiteral("正常に終了しました") + QLatin1Char('\r'); }
QString badArchiveMessage() { return QStringLiteral("正常な拡張用ファイルではありません"); }

QString readFollowUpLine(const QString &path)
{
    if (SP_FileExists(path) != QLatin1String("ARI"))
        return QString();
    const auto lines = textfile::readLines(path, 1);
    return lines && !lines->isEmpty() ? lines->first() : QString();
}

FollowUp followUpProgram(const QString &line)
{
    FollowUp f;
    QString code = SP_TrimAll(line);
    if (code.isEmpty())
        return f;
    if (code.endsWith(QStringLiteral(".EXE"), Qt::CaseInsensitive))
        code.chop(4);
    static const QRegularExpression programCode(QStringLiteral("^[A-Za-z0-9_]{1,16}$"));
    if (!programCode.match(code).hasMatch() || tav::programExecutable(code).isEmpty()) {
        f.message = QStringLiteral("取込後に起動するプログラム (") + SP_TrimAll(line) +
                    QStringLiteral(") はプログラムフォルダのプログラムではないため起動しません");
        return f;
    }
    f.code = code;
    return f;
}

QStringList SP_ListFolderFiles(const QString &folder, const QString &pattern)
{
    QDir dir(withSlash(SP_TrimAll(folder)));
    QStringList names;
    for (const QString &n : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (lha::wildcardMatch(pattern, n))
            names << SP_TrimAll(n);
    return names;
}

InstallResult SP_InstallAddOnArchive(const QString &archive, const QString &stagingParentFolder,
                                     const QString &programFolder)
{
    InstallResult r;
    r.result = QStringLiteral("NG");
    const QString staging = withSlash(stagingParentFolder) + QStringLiteral("UPDATE");
    QDir().mkpath(staging);

    // Files left by an import that did not finish.
    for (const QString &n : SP_ListFolderFiles(staging, QStringLiteral("*.*"))) {
        if (!QFile::remove(staging + QLatin1Char('/') + n)) {
            r.message = QStringLiteral("作業フォルダのファイル ") + staging + QLatin1Char('/') + n +
                        QStringLiteral(" を削除できません");
            return r;
        }
    }

    const UnlhaResult unpacked =
        SP_RunUnlha(QStringLiteral("e -cm ") + quoted(archive) + QLatin1Char(' ') + quoted(staging + QLatin1Char('/')));
    if (unpacked.code != UnlhaOk) {
        // Nothing of a refused or damaged archive is installed.
        for (const QString &n : SP_ListFolderFiles(staging, QStringLiteral("*.*")))
            QFile::remove(staging + QLatin1Char('/') + n);
        r.message = badArchiveMessage() + QLatin1Char('\r') + unpacked.message;
        return r;
    }

    letEventsRun();
    const QString target = withSlash(programFolder);
    for (const QString &n : SP_ListFolderFiles(staging, QStringLiteral("*.*"))) {
        const QString from = staging + QLatin1Char('/') + n;
        const QString to = target + n;
        // A temporary name and a rename: a program running from the old file
        // keeps running, and a copy that breaks off leaves the old file whole.
        const QString part = target + QStringLiteral(".") + n + QStringLiteral(".part");
        QFile::remove(part);
        bool ok = QFile::copy(from, part);
        if (ok) {
            const QFileInfo old(to);
            if (old.exists() && !old.isFile())
                ok = false;
            else {
                QFile::remove(to);
                ok = QFile::rename(part, to);
            }
        }
        if (!ok) {
            QFile::remove(part);
            r.message = QStringLiteral("プログラムフォルダへ ") + n + QStringLiteral(" をコピーできません");
            return r;
        }
        QFile::remove(from);
        r.installed << n;
    }
    r.result = QStringLiteral("FOK");
    return r;
}

AddOnImportForm::AddOnImportForm(QWidget *menuForm, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_menuForm(menuForm)
{
    using widgets::twips;
    setObjectName(QStringLiteral("FRM_TAVM9103"));
    setWindowTitle(QStringLiteral("(TAVM9103) "));
    setFixedSize(twips(11865), twips(8595));

    auto *title = new QLabel(QStringLiteral("別売機能の取込"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFont(widgets::screenFont(QStringLiteral("ＭＳ Ｐ明朝"), 18));
    title->setGeometry(40, 40, 400, 36);
    printing::addHardCopyImage(this, this, QRect(0, 0, twips(480), twips(480)));
    panels::addPanels(this);

    const auto label = [this](const char *name, const QString &text, int top) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(60, top, 660, 24);
        return l;
    };
    label("label1", QStringLiteral("別売のルモ機能を取り込みます。下記手順で行ってください。"), 110);
    label("Label2", QStringLiteral("A) ご購入なされたCD-ROM をセット"), 160);
    label("Label3", QStringLiteral("B) セットしたCD-ROM のドライブを指定"), 200);
    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(100, 230, 420, 26);
    label("Label4", QStringLiteral("C) 取込ボタンをクリックして、取込を開始"), 280);

    cmdF12 = menuform::addF12Button(this, QStringLiteral("F12:取 込"));
    cmdESC = menuform::addEscLabel(this);
    cmdESC->installEventFilter(this);

    auto *keys = new widgets::KeyPreview(this);
    keys->bind(Qt::Key_F12, cmdF12);
    keys->handler = [this](QKeyEvent *e) {
        if (e->key() != Qt::Key_Escape)
            return false;
        SP_CloseAddOnImport();
        return true;
    };
    connect(cmdF12, &QPushButton::clicked, this, [this] { tav::guarded([this] { SP_ImportAddOns(); }); });
    refreshDrives();
}

void AddOnImportForm::refreshDrives()
{
    const QString chosen = Drive1->currentData().toString();
    Drive1->clear();
    for (const Volume &v : mountedVolumes())
        Drive1->addItem(driveText(v), v.root);
    const int at = Drive1->findData(chosen);
    if (at >= 0)
        Drive1->setCurrentIndex(at);
}

void AddOnImportForm::showEvent(QShowEvent *event)
{
    if (!m_loaded) {
        m_loaded = true;
        tav::guarded([this] { menuform::loadMenuForm(this, tav::ctx().programCode); });
    }
    QWidget::showEvent(event);
}

bool AddOnImportForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cmdESC && event->type() == QEvent::MouseButtonPress) {
        SP_CloseAddOnImport();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AddOnImportForm::SP_ImportAddOns()
{
    const QString root = Drive1->currentData().toString();
    if (root.isEmpty()) {
        msgbox::show(noDriveMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        return;
    }
    WaitWindow wait;
    wait.show();
    letEventsRun();
    const QString archive = archivePath(root);
    if (SP_FileExists(archive) != QLatin1String("ARI")) {
        wait.hide();
        letEventsRun();
        msgbox::show(noMediumMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
        return;
    }
    wait.hide();
    if (msgbox::show(confirmMessage(), msgbox::Icon::Question, msgbox::Buttons::OkCancel, QString(), this) !=
        msgbox::Answer::Ok)
        return;
    wait.show();
    letEventsRun();
    hide();
    letEventsRun();

    const QString line = readFollowUpLine(followUpPath(root));
    m_last = SP_InstallAddOnArchive(archive, stagingParent(), tav::ctx().programFolder);
    wait.hide();
    letEventsRun();
    const bool complete = m_last.result == QLatin1String("FOK");
    if (complete)
        msgbox::show(doneMessage(), msgbox::Icon::None, msgbox::Buttons::Ok, QString(), this);
    else
        msgbox::show(m_last.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), this);
    SP_CloseAddOnImport();
    if (!complete)
        return; // a program of an incomplete add-on is not started
    const FollowUp next = followUpProgram(line);
    if (!next.message.isEmpty()) {
        msgbox::show(next.message, msgbox::Icon::Critical, msgbox::Buttons::Ok, QString(), m_menuForm);
        return;
    }
    if (!next.code.isEmpty()) {
        tav::SP_StartProgram(next.code);
        throw EndProgram(QString(), false);
    }
}

void AddOnImportForm::SP_CloseAddOnImport()
{
    if (m_menuForm)
        m_menuForm->show();
    hide();
}

} // namespace addon
