/*
 * Checks the file helpers: name and open tests, folder creation, path splitting, listing, file
 * dialogs, campaign paths and error reasons. File work happens in temporary folders that vanish
 * with each test. The dialogs are tested in two ways: a Recorder answers in place of the dialog
 * and keeps each request, or the real dialog opens and a timer queued beforehand inspects and
 * closes it from inside its event loop. Campaign paths come from a shared context, which has to be
 * reset around its test.
 */
#include "common/files.h"
#include "common/context.h"
#include "common/msgbox.h"
#include "common/testsupport/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cerrno>
#include <gtest/gtest.h>

namespace {
// The path comes without a slash at its end, so one is added here and the tests can simply append
// names.
QString folderOf(const QTemporaryDir &d) { return d.path() + QLatin1Char('/'); }
} // namespace

TEST(Files, CheckFileNameRefusesDeviceNamesAndForbiddenCharacters)
{
    QTemporaryDir dir;
    const QString f = folderOf(dir);
    // A device name is compared as a whole, in any case, with the part before the first point:
    // "lpt0.a.b" and "NUL." are refused, "com10.txt" and "CONSOLE.TXT" pass. One colon is allowed,
    // two are not. After C++ escaping, the refused "c:" row holds two backslashes and the accepted
    // one a single backslash.
    struct Case {
        const char *name;
        const char *status;
    } cases[] = {
        {"prn.txt", "NG"},      {"Com1.csv", "NG"},    {"CONSOLE.TXT", "OK"}, {"aux", "NG"},
        {"clock$.dat", "NG"},   {"lpt0.a.b", "NG"},    {"NUL.", "NG"},       {"com10.txt", "OK"},
        {"a:b:c.txt", "NG"},    {"a:b.txt", "OK"},     {"c:\\\\x.txt", "NG"}, {"c:\\x.txt", "OK"},
        {"a,b.txt", "NG"},      {"a*.txt", "NG"},      {"a?.txt", "NG"},     {"a<b.txt", "NG"},
        {"a>b.txt", "NG"},      {"a|b.txt", "NG"},     {"顧客一覧.csv", "OK"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SP_CheckFileName(f + QString::fromUtf8(c.name)), QLatin1String(c.status)) << c.name;

    // The rules look at the name: a folder whose name holds a comma is fine.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("売上,2024")));
    EXPECT_EQ(SP_CheckFileName(f + QStringLiteral("売上,2024/OUT.CSV")), "OK");
    // A harmless folder does not excuse the name: the device rule still applies inside it.
    EXPECT_EQ(SP_CheckFileName(f + QStringLiteral("売上,2024/PRN.CSV")), "NG");
}

TEST(Files, OpenTestsAcceptNewFilesInExistingFolders)
{
    QTemporaryDir dir;
    const QString f = folderOf(dir);
    ASSERT_TRUE(tavtest::writeAll(f + "HAVE.TXT", "x"));
    // This Recorder lives for the whole test, so its count adds up over the calls: none, then one,
    // then two.
    msgbox::Recorder boxes;

    EXPECT_EQ(SP_TestOpenFile(f + "HAVE.TXT"), "OK");
    EXPECT_EQ(SP_TestOpenFile(f + "NEW.TXT"), "OK");
    EXPECT_EQ(SP_CheckFileName(f + "NEW.TXT"), "OK");
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f + "NEW.TXT")); // testing never creates the file

    // A missing folder or a folder in place of the file cannot be used.
    EXPECT_EQ(SP_TestOpenFile(f + "NOFOLDER/NEW.TXT"), "NG");
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("パスが見つかりません。"));
    EXPECT_EQ(boxes.shown.last().buttons, msgbox::Buttons::Ok);
    // An existing folder gets a different message from a missing path.
    EXPECT_EQ(SP_TestOpenFile(dir.path()), "NG");
    EXPECT_EQ(boxes.lastText(), QStringLiteral("パス名が無効です。"));

    // The name check reports by status only.
    EXPECT_EQ(SP_CheckFileName(f + "NOFOLDER/NEW.TXT"), "NG");
    // Still the two boxes from the open tests, so the refusal just above showed none.
    EXPECT_EQ(boxes.shown.size(), 2);
}

TEST(Files, EnsureFolderChecksOrCreatesOneLevel)
{
    QTemporaryDir dir;
    const QString f = folderOf(dir);
    // "CHK" only looks and creates nothing, while both "" and "MAK" create. The slash at the end
    // is optional, and a folder that already exists is OK for "MAK" too.
    EXPECT_EQ(SP_EnsureFolder("CHK", f + "DMFR/"), "NG");
    EXPECT_FALSE(QFileInfo::exists(f + "DMFR"));
    EXPECT_EQ(SP_EnsureFolder("", f + "DMFR/"), "OK");
    EXPECT_TRUE(QFileInfo(f + "DMFR").isDir());
    EXPECT_EQ(SP_EnsureFolder("CHK", f + "DMFR/"), "OK");
    EXPECT_EQ(SP_EnsureFolder("MAK", f + "DMFR"), "OK");
    // A missing parent is reported, never passed off as done.
    EXPECT_EQ(SP_EnsureFolder("MAK", f + "A/B/"), "NG");
    // Not even the first level may appear: creating A on the way to A/B would leave half of the
    // path behind.
    EXPECT_FALSE(QFileInfo::exists(f + "A"));
}

TEST(Files, SplitPaths)
{
    // The folder ends at the last slash and keeps it; the extension starts after the last point of
    // the name. A point in a folder, as in A.B, therefore makes no extension, and ".hidden" is all
    // extension with an empty stem.
    struct Case {
        const char *path, *folder, *name, *stem, *ext;
    } cases[] = {
        {"/C/A.B/FILE", "/C/A.B/", "FILE", "FILE", ""},
        {"/tav/DATA/S3BUNRU.DAT", "/tav/DATA/", "S3BUNRU.DAT", "S3BUNRU", "DAT"},
        {"list.tar.gz", "", "list.tar.gz", "list.tar", "gz"},
        {"/tav/DATA/", "/tav/DATA/", "", "", ""},
        {"/x/.hidden", "/x/", ".hidden", "", "hidden"},
        {"", "", "", "", ""},
    };
    for (const Case &c : cases) {
        const SplitPathResult s = SP_SplitPath(QString::fromUtf8(c.path));
        EXPECT_EQ(s.folder, QString::fromUtf8(c.folder)) << c.path;
        EXPECT_EQ(s.name, QString::fromUtf8(c.name)) << c.path;
        // The two functions use "name" differently: here it is the stem, in SP_SplitPath it
        // includes the extension.
        const SplitPathExtResult e = SP_SplitPathExt(QString::fromUtf8(c.path));
        EXPECT_EQ(e.folder, QString::fromUtf8(c.folder)) << c.path;
        EXPECT_EQ(e.name, QString::fromUtf8(c.stem)) << c.path;
        EXPECT_EQ(e.extension, QString::fromUtf8(c.ext)) << c.path;
    }
}

TEST(Files, ListFilesSortsByCodeMatchesAnyCaseAndStopsAt900)
{
    QTemporaryDir dir;
    const QString f = folderOf(dir);
    // A.dat and a.DAT are two files only where the file system tells case apart; otherwise the
    // count of four would not come out.
    for (const char *n : {"b.DAT", "A.dat", "a.DAT", "_x.Dat", "c.txt"})
        ASSERT_TRUE(tavtest::writeAll(f + n, "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("D.DAT")); // folders are not listed

    ListedFiles l = SP_ListFiles(f + "*.DAT");
    EXPECT_EQ(l.count, 4);
    // Order by character code puts capitals before "_" and "_" before small letters: 41, 5F, 61 in
    // hex.
    EXPECT_EQ(l.names, (QStringList{"A.dat", "_x.Dat", "a.DAT", "b.DAT"}));
    l = SP_ListFiles(f + "*.DAT", 2);
    // The limit shortens the names but not the count, so a caller can see that there were more
    // than it received.
    EXPECT_EQ(l.count, 4);
    EXPECT_EQ(l.names, (QStringList{"A.dat", "_x.Dat"}));
    EXPECT_EQ(SP_ListFiles(f + "NONE*.*").count, 0);
    ASSERT_TRUE(tavtest::writeAll(f + "README", "x"));
    // Four .DAT files, c.txt and README make six; the folder D.DAT stays out here as well.
    EXPECT_EQ(SP_ListFiles(f + "*.*").count, 6); // every file, a name without a point too

    QTemporaryDir many;
    // Written from 950 down to 1, so creation order cannot pass for sorted order. Five digits with
    // leading zeros make text order the same as number order.
    for (int i = 950; i > 0; --i)
        ASSERT_TRUE(tavtest::writeAll(many.filePath(QStringLiteral("EM%1.DAT").arg(i, 5, 10, QLatin1Char('0'))), ""));
    l = SP_ListFiles(many.path() + "/EM*.DAT");
    // Here 900 caps the count as well as the names, unlike a limit given by the caller.
    EXPECT_EQ(l.count, 900);
    ASSERT_EQ(l.names.size(), 900);
    QStringList sorted = l.names;
    // QString's own comparison goes by code unit, which is the order the listing has to follow.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(l.names, sorted);
}

TEST(Files, SaveAndOpenDialogsAskWithTheirTitlesFiltersAndFlags)
{
    filedialog::Recorder dlg;
    // The answers are used up in order, one for each dialog, and nullopt stands for a cancelled
    // one. The blanks around the first path must be gone from the folder and name checked below.
    dlg.answers = {QStringLiteral("  /home/shop/out/顧客.csv  "), std::nullopt,
                   QStringLiteral("/home/shop/in/A.PRN"), QStringLiteral("/in/B.TXT")};

    DialogResult r = SP_ShowSaveDialog(nullptr, "/home/shop/out/", "顧客.csv", "*.csv", "csv");
    EXPECT_EQ(r.status, "OK");
    EXPECT_EQ(r.folder, "/home/shop/out/");
    EXPECT_EQ(r.fileName, QStringLiteral("顧客.csv"));
    ASSERT_EQ(dlg.requests.size(), 1);
    // The reference points into a list that grows with the next dialog and may then move, so read
    // s only before that call.
    const filedialog::Request &s = dlg.requests.at(0);
    EXPECT_TRUE(s.save);
    EXPECT_EQ(s.title, QStringLiteral("ファイル保存"));
    // The bare pattern becomes a label and a pattern, separated by a bar.
    EXPECT_EQ(s.filter, "(*.csv)|*.csv");
    EXPECT_EQ(s.defaultExt, "csv");
    EXPECT_EQ(s.initDir, "/home/shop/out/");
    EXPECT_EQ(s.fileName, QStringLiteral("顧客.csv"));
    // The terms are different powers of two, so their sum equals the combined bits. Saving has 2
    // where opening has 4096; the other four are shared.
    EXPECT_EQ(s.flags, 2048 + 2097152 + 4 + 8 + 2);

    r = SP_ShowOpenDialog(nullptr, "/in/", "", "", "");
    EXPECT_EQ(r.status, "NG"); // cancelled
    // After a cancel the folder is empty, so callers have to test the status before they build a
    // path.
    EXPECT_TRUE(r.folder.isEmpty());
    EXPECT_FALSE(dlg.requests.at(1).save);
    EXPECT_EQ(dlg.requests.at(1).title, QStringLiteral("ファイル読込"));
    // An empty pattern brings the full default list, not an empty filter.
    EXPECT_EQ(dlg.requests.at(1).filter, QStringLiteral("(*.PRN)|*.PRN|(*.TXT)|*.TXT|(*.CSV)|*.CSV|(*.DAT)|*.DAT|全て|*.*"));
    EXPECT_EQ(dlg.requests.at(1).flags, 4096 + 2048 + 2097152 + 4 + 8);

    r = SP_ShowOpenDialog(nullptr, "/in/", "", "*.PRN", "PRN");
    EXPECT_EQ(r.status, "OK");
    EXPECT_EQ(r.folder, "/home/shop/in/");
    EXPECT_EQ(r.fileName, "A.PRN");
    EXPECT_EQ(dlg.requests.at(2).filter, "(*.PRN)|*.PRN");

    // This function takes a finished filter with its label and passes it on as it is, whereas
    // SP_ShowOpenDialog builds one from a bare pattern.
    r = SP_ChooseOpenFile(nullptr, "/in/", "", "テキスト|*.TXT;*.PRN", "");
    EXPECT_EQ(r.fileName, "B.TXT");
    EXPECT_EQ(dlg.requests.at(3).filter, QStringLiteral("テキスト|*.TXT;*.PRN"));
    EXPECT_EQ(dlg.requests.at(3).title, QStringLiteral("ファイル読込"));
    EXPECT_EQ(dlg.requests.at(3).flags, 4096 + 2048 + 2097152 + 4 + 8);
    // The four answers are used up by now, and a request without an answer counts as cancelled.
    r = SP_ChooseOpenFile(nullptr, "/in/", "", "", "");
    EXPECT_EQ(r.status, "NG");
    EXPECT_EQ(dlg.requests.at(4).filter, filedialog::defaultFilter());
}

TEST(Files, ChooseFilesToListAddsEveryChosenPath)
{
    filedialog::Recorder dlg;
    const QChar nul(0);
    // One chosen file comes as a full path; several come as the folder followed by the names,
    // separated by NUL characters. The second answer also ends in a NUL, which must not add an
    // empty fourth name. The third has a slash after its folder already.
    dlg.answers = {QStringLiteral("/shop/in/ONE.DAT"),
                   QStringLiteral("/shop/in") + nul + "A.DAT" + nul + "B.DAT" + nul + "C.DAT" + nul,
                   QStringLiteral("/shop/x/") + nul + "Z.DAT"};
    QListWidget list;
    // An entry from before shows that chosen files are appended and the list is not cleared.
    list.addItem("/kept/OLD.DAT");

    ChooseFilesResult r = SP_ChooseFilesToList(nullptr, &list, "/shop/in/", "", "*.DAT", "DAT");
    EXPECT_EQ(r.status, "OK");
    EXPECT_EQ(r.folder, "/shop/in/");
    EXPECT_EQ(r.fileName, "ONE.DAT");
    // "added" holds the paths of this call only, not the whole list.
    EXPECT_EQ(r.added, QStringList{"/shop/in/ONE.DAT"});
    // Choosing several files adds 512 and 524288 to the flags of the single open dialog.
    EXPECT_EQ(dlg.requests.at(0).flags, 4096 + 2048 + 2097152 + 4 + 8 + 512 + 524288);
    EXPECT_EQ(dlg.requests.at(0).filter, "(*.DAT)|*.DAT");

    r = SP_ChooseFilesToList(nullptr, &list, "/shop/in/", "", "", "");
    EXPECT_EQ(r.status, "OK");
    // The answer gave this folder without a slash at its end; the result has one.
    EXPECT_EQ(r.folder, "/shop/in/");
    EXPECT_EQ(r.added, (QStringList{"/shop/in/A.DAT", "/shop/in/B.DAT", "/shop/in/C.DAT"}));
    EXPECT_EQ(dlg.requests.at(1).filter, filedialog::defaultFilter());

    r = SP_ChooseFilesToList(nullptr, &list, "", "", "", "");
    EXPECT_EQ(r.added, QStringList{"/shop/x/Z.DAT"}); // no second "/" after the folder

    r = SP_ChooseFilesToList(nullptr, &list, "", "", "", ""); // cancelled
    EXPECT_EQ(r.status, "NG");

    // One old entry, then one, three and one chosen files make six, so the cancelled call added
    // nothing.
    ASSERT_EQ(list.count(), 6);
    EXPECT_EQ(list.item(0)->text(), "/kept/OLD.DAT");
    EXPECT_EQ(list.item(1)->text(), "/shop/in/ONE.DAT");
    EXPECT_EQ(list.item(5)->text(), "/shop/x/Z.DAT");
}

TEST(Files, RealDialogShowsTitleFolderAndFilterAndFindsFilesOfAnyCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(tavtest::writeAll(dir.filePath("kokyaku.prn"), "x"));
    ASSERT_TRUE(tavtest::writeAll(dir.filePath("other.txt"), "x"));

    QString title, directory;
    QStringList filters;
    bool sawLowerCase = false;
    // The open call blocks until the dialog closes, so the timer is queued first and fires inside
    // the dialog's own event loop. That also keeps the captured locals alive while the lambda
    // runs.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        title = d->windowTitle();
        directory = d->directory().absolutePath();
        filters = d->nameFilters();
        // The pattern as given ("*.PRN") must match the lower-case file here.
        const QString patterns = filters.value(0).section(QLatin1Char('('), -1).chopped(1);
        // A Qt name filter ends in its patterns, in brackets and separated by spaces. Taking the
        // last bracket matters because the label itself starts with "(*.PRN)".
        sawLowerCase = QDir::match(patterns.split(QLatin1Char(' ')), QStringLiteral("kokyaku.prn"));
        d->selectFile(dir.filePath("kokyaku.prn"));
        // accept() is protected in QFileDialog but public in QDialog, so the cast makes the call
        // possible. It is virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(d)->accept();
    });
    DialogResult r = SP_ShowOpenDialog(nullptr, dir.path(), "", "*.PRN", "PRN");
    EXPECT_EQ(title, QStringLiteral("ファイル読込"));
    EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters.at(0).startsWith("(*.PRN)"));
    EXPECT_TRUE(sawLowerCase);
    EXPECT_EQ(r.status, "OK");
    // The folder comes back with a slash although it was passed in without one.
    EXPECT_EQ(r.folder, QDir(dir.path()).absolutePath() + "/");
    EXPECT_EQ(r.fileName, "kokyaku.prn");

    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("ファイル保存"));
            // Rejecting the dialog is what makes the blocking save call below return, with "NG".
            d->reject();
        }
    });
    EXPECT_EQ(SP_ShowSaveDialog(nullptr, dir.path(), "OUT.CSV", "*.CSV", "CSV").status, "NG");
}

// The dialogs' file list gives its dates in Japanese as the rest of the
// screen, also on a system that runs in another language (the tests run with
// LANG=C.UTF-8, whose dates read "28 Dec 2026").
TEST(Files, RealDialogShowsTheDatesOfItsFilesInJapanese)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("kokyaku.prn");
    ASSERT_TRUE(tavtest::writeAll(file, "x"));
    {
        // The time can only be set on an open file, and the block closes it again before the
        // dialog reads the folder.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A day above 12 cannot be taken for a month, and 9:05 shows that the hour gets no leading
        // zero while the minute does.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 28), QTime(9, 5)), QFileDevice::FileModificationTime));
    }
    QString shown;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        // This is the object name Qt gives to the detailed list inside its own file dialog;
        // findChild returns null if there is none.
        auto *view = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (view) {
            // The row is looked up again at each use, because the model fills in while events run
            // and an index kept from before could be out of date.
            auto row = [&]() -> QModelIndex {
                const QAbstractItemModel *m = view->model();
                for (int i = 0; i < m->rowCount(view->rootIndex()); ++i) {
                    const QModelIndex name = m->index(i, 0, view->rootIndex());
                    if (name.data().toString() == QLatin1String("kokyaku.prn"))
                        return name.siblingAtColumn(3);
                }
                return {};
            };
            // File details arrive later than the rows, so this runs events until the date is
            // there, for five seconds at most. A timeout needs no check of its own: the text would
            // be empty and fail the comparison at the end.
            QTest::qWaitFor([&] { return row().isValid() && !row().data().toString().isEmpty(); }, 5000);
            shown = row().data().toString();
        }
        // Outside the test for the view, so the dialog closes and the blocking call returns even
        // when no list was found.
        d->reject();
    });
    SP_ShowOpenDialog(nullptr, dir.path(), "", "*.PRN", "PRN");
    // Compared as std::string, so that a failure prints readable text.
    EXPECT_EQ(shown.toStdString(), "2026/12/28 9:05");
}

// The real dialog reads Japanese throughout at its real size: a folder's and
// a book's type, a size in KB, and no text of the list's columns or the side
// bar cut short.
TEST(Files, RealDialogIsJapaneseThroughoutAndShowsEveryTextWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("分析")));
    const QString book = dir.filePath(QStringLiteral("顧客一覧.xls"));
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A 97-2003 book's signature, then room up to 357 KB.
    f.write(QByteArray::fromHex("d0cf11e0a1b11ae1"));
    // With the eight signature bytes the file has 357 * 1024 - 100 = 365468 bytes, about 356.9 KB.
    // Showing 357 KB therefore needs rounding; cutting off the fraction would give 356.
    f.write(QByteArray(357 * 1024 - 8 - 100, '\0'));
    // Closing writes out the buffered rest, so the dialog finds the full size on disk.
    f.close();
    // rows collects what the columns say, cut the texts that need more width than they have.
    QStringList rows, cut;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        auto *view = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        auto *side = d->findChild<QListView *>(QStringLiteral("sidebar"));
        if (view && side) {
            const QAbstractItemModel *m = view->model();
            QTest::qWaitFor([&] {
                int filled = 0;
                for (int i = 0; i < m->rowCount(view->rootIndex()); ++i)
                    filled += !m->index(i, 3, view->rootIndex()).data().toString().isEmpty();
                // Two entries are expected, the folder and the book; another file in this test
                // needs a higher number, or the wait runs to its limit.
                return filled == 2;
            }, 5000);
            // Lets events still waiting run before the widths are measured.
            QTest::qWait(0);
            for (int i = 0; i < m->rowCount(view->rootIndex()); ++i) {
                QStringList row;
                // Name, size and type only; the date column served above as the sign that a row is
                // complete.
                for (int c = 0; c < 3; ++c) {
                    const QModelIndex at = m->index(i, c, view->rootIndex());
                    row << at.data().toString();
                    // The item's text margins, and the name's icon.
                    const int room = view->visualRect(at).width() - (c == 0 ? view->iconSize().width() + 6 : 0);
                    if (view->fontMetrics().horizontalAdvance(at.data().toString()) + 6 > room)
                        cut << at.data().toString();
                }
                rows << row.join(QLatin1Char('|'));
            }
            for (int i = 0; i < side->model()->rowCount(); ++i) {
                const QModelIndex at = side->model()->index(i, 0);
                // The side bar's entries are measured with their icon and a wider margin of 12.
                if (side->fontMetrics().horizontalAdvance(at.data().toString()) + side->iconSize().width() + 12 >
                    side->visualRect(at).width())
                    cut << at.data().toString();
            }
            // Set TAV_DIALOG_PNG to a file name to keep a picture of the dialog; unset or empty,
            // nothing is written.
            if (!qEnvironmentVariableIsEmpty("TAV_DIALOG_PNG"))
                d->grab().save(qEnvironmentVariable("TAV_DIALOG_PNG"));
        }
        d->reject();
    });
    SP_ShowOpenDialog(nullptr, dir.path(), "", "*.*", "");
    // Sorting makes the comparison independent of the order shown: 分 has a lower code than 顧, so
    // the folder comes first.
    rows.sort();
    // A folder has no size, hence the two bars side by side in its row.
    EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(),
              "分析||ファイル フォルダー\n顧客一覧.xls|357 KB|Microsoft Excel ワークシート");
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
}

TEST(Files, CampaignPathsAreBuiltFromTheDataFolders)
{
    // The context is shared by the whole program: this reset drops what earlier tests left, and
    // the one after the paths keeps these folders from later tests.
    tav::resetContext();
    tav::DerivedPaths &p = tav::ctx().paths;
    // The folders carry their final slash, as file names follow them directly in the expected
    // paths.
    p.dmConditionFolder = "/tav/data/DMFR/";
    p.dmTargetFolder = "/tav/data/DMDT/";
    p.mailConditionFolder = "/tav/data/ELFR/";
    p.mailTargetFolder = "/tav/data/ELDT/";
    p.mailBodyFolder = "/tav/data/ELHB/";
    EXPECT_EQ(SP_DmConditionFilePath("00012"), "/tav/data/DMFR/DM00012.SYS");
    EXPECT_EQ(SP_DmTargetFilePath("00012"), "/tav/data/DMDT/DM00012.DAT");
    EXPECT_EQ(SP_MailConditionFilePath("00345"), "/tav/data/ELFR/EM00345.SYS");
    EXPECT_EQ(SP_MailTargetFilePath("00345"), "/tav/data/ELDT/EM00345.DAT");
    EXPECT_EQ(SP_MailBodyFilePath("00345"), "/tav/data/ELHB/HN00345.TXT");
    // The file name is the same for both kinds; only the target folder tells a mail analysis from
    // a direct mail one.
    EXPECT_EQ(SP_AnalysisTargetFilePath("00007", CampaignKind::Mail), "/tav/data/ELDT/BUN00007.EXF");
    EXPECT_EQ(SP_AnalysisTargetFilePath("00007", CampaignKind::DirectMail), "/tav/data/DMDT/BUN00007.EXF");
    tav::resetContext();

    // The title must begin with the prefix and its full-width colon. Nothing need follow it, but a
    // half-width colon gives no kind.
    EXPECT_EQ(SP_AnalysisPackKind(QStringLiteral("分析パック：2024年 優良顧客")), "BUN");
    EXPECT_EQ(SP_AnalysisPackKind(QStringLiteral("分析パック：")), "BUN");
    EXPECT_EQ(SP_AnalysisPackKind(QStringLiteral("分析パック:半角")), "");
    EXPECT_EQ(SP_AnalysisPackKind(QStringLiteral("夏のDM")), "");
}

// Every refusal a move or a write of the installation's files can meet has a
// Japanese reason of its own; the rest get the caller's general text.
TEST(Files, FileErrorReasonsAreJapanese)
{
    // The last three rows expect this same text, which shows that an error without a reason of its
    // own, and 0 as well, falls back to what the caller passed.
    const QString general = QStringLiteral("フォルダを入れ替えられませんでした");
    // Several errors may share a reason, such as a full disk and a used-up quota, so the text does
    // not lead back to one error number.
    struct Case {
        int error;
        const char *reason;
    } cases[] = {
        {ENOENT, "フォルダまたはファイルが見つかりません"},
        {EACCES, "フォルダに書き込む権限がありません"},
        {EPERM, "フォルダに書き込む権限がありません"},
        {EROFS, "ディスクが書き込み禁止になっています"},
        {ENOSPC, "ディスクに空きがありません"},
        {EDQUOT, "ディスクに空きがありません"},
        {EBUSY, "ファイルが他のプログラムで使用中です"},
        {ETXTBSY, "ファイルが他のプログラムで使用中です"},
        {ENOTEMPTY, "同じ名前のフォルダが既にあります"},
        {EEXIST, "同じ名前のフォルダが既にあります"},
        {ENOTDIR, "フォルダの場所に同じ名前のファイルがあります"},
        {EISDIR, "ファイルの場所に同じ名前のフォルダがあります"},
        {EXDEV, "別のディスクへは移せません"},
        {EIO, "ディスクの読み書きができません"},
        {ENAMETOOLONG, "パス名が長すぎます"},
        {EINVAL, "フォルダを入れ替えられませんでした"},
        {ELOOP, "フォルダを入れ替えられませんでした"},
        {0, "フォルダを入れ替えられませんでした"},
    };
    for (const Case &c : cases) {
        const QString reason = fileErrorReason(c.error, general);
        EXPECT_EQ(reason.toStdString(), std::string(c.reason)) << c.error;
        // Checked apart from the exact text, so a reason changed here and in the code together
        // still has to read as Japanese.
        EXPECT_TRUE(tavtest::readsAsJapanese(reason)) << c.error;
    }
}
