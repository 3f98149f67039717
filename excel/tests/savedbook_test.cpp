// Every save is read back: a book the office cut short (a full temporary
// folder or target disk) is refused with a clear error, and an older book of
// that name stays whole.
#include "excel/officeprocess.h"
#include "excel/savedbook.h"
#include "excel/spreadsheet.h"
#include "common/testsupport/tinydisk.h"

#include "common/context.h"
#include "common/testsupport/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace excel;

namespace {

void fill(Workbook &book, int rows)
{
    Table t;
    for (int r = 0; r < rows; ++r)
        t << QVariantList{QStringLiteral("顧客%1").arg(r), r, QStringLiteral("000%1").arg(r), r * 1.5};
    book.activeSheet()->setValues(QStringLiteral("A1:D%1").arg(rows), t);
}

using tinydisk::TinyDisk;

const QByteArray OtherComputersLock = ",店長,レジ横のPC,28.12.2026 09:00,file:///C:/Users/tencho/AppData/Roaming/LibreOffice/4;";

} // namespace

TEST(SavedBook, WholeBooksPassAndEveryCutOneIsFound)
{
    QTemporaryDir dir;
    auto app = createOfficeApplication();
    auto book = app->add();
    fill(*book, 400);
    book->addSheet(QStringLiteral("抽出条件"))->setValue(1, 1, QStringLiteral("条件"));
    book->sheet(1)->addChart(QStringLiteral("グラフ 1"), QStringLiteral("F2:L15"), QStringLiteral("A1:B10"),
                             chart_type::ColumnClustered);
    auto small = app->add();
    small->activeSheet()->setValue(1, 1, 1); // its workbook stream is short enough for the mini stream
    const QString xls = dir.filePath(QStringLiteral("売上.xls")), ods = dir.filePath(QStringLiteral("売上.ods")),
                  tiny = dir.filePath(QStringLiteral("小.xls"));
    book->saveAs(xls, FileFormat::Excel97);
    book->saveAs(ods, FileFormat::Ods);
    small->saveAs(tiny, FileFormat::Excel97);
    app->quit();

    const QByteArray x = tavtest::readAll(xls), o = tavtest::readAll(ods), t = tavtest::readAll(tiny);
    EXPECT_EQ(savedBookFault(x, FileFormat::Excel97, 2), QString());
    EXPECT_EQ(savedBookFault(t, FileFormat::Excel97, 1), QString());
    EXPECT_EQ(savedBookFault(o, FileFormat::Ods), QString());
    EXPECT_FALSE(savedBookFault(x, FileFormat::Excel97, 3).isEmpty());
    EXPECT_FALSE(savedBookFault(dir.filePath(QStringLiteral("none.xls")), FileFormat::Excel97).isEmpty());
    EXPECT_FALSE(savedBookFault(QByteArray(), FileFormat::Csv, -1, true).isEmpty());
    EXPECT_EQ(savedBookFault(QByteArray(), FileFormat::Csv, -1, false), QString());

    struct Cut {
        const char *what;
        QByteArray file;
        FileFormat format;
    };
    QByteArray zeroedTail = x;
    zeroedTail.replace(x.size() / 2, x.size() / 2, QByteArray(x.size() / 2, '\0'));
    const QList<Cut> cuts = {
        {"97-2003 cut after its header", x.left(512), FileFormat::Excel97},
        {"97-2003 cut in the middle", x.left(x.size() / 2), FileFormat::Excel97},
        {"97-2003 without its last sector", x.left(x.size() - 512), FileFormat::Excel97},
        {"97-2003 whose second half never got written", zeroedTail, FileFormat::Excel97},
        {"mini stream book cut", t.left(t.size() - 700), FileFormat::Excel97},
        {"not a book at all", QByteArray("顧客,1\r\n"), FileFormat::Excel97},
        {"zipped book cut in the middle", o.left(o.size() / 2), FileFormat::Ods},
        {"zipped book without its end record", o.left(o.size() - 10), FileFormat::Ods},
    };
    for (const Cut &c : cuts)
        EXPECT_FALSE(savedBookFault(c.file, c.format).isEmpty()) << c.what;
}

TEST(SavedBook, SaveTheOfficeCannotCompleteIsAnErrorAndKeepsTheOlderBook)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    TinyDisk temp(QStringLiteral("96k")), target(QStringLiteral("64k"));
    if (!temp.mounted || !target.mounted)
        TAV_SKIP_FOR_MISSING_PEER("no small file system can be mounted here");
    QTemporaryDir work, out;
    const QString keptWork = tav::ctx().settings.workFolder;
    tav::ctx().settings.workFolder = work.path() + QLatin1Char('/'); // the office's profile stays off the small disk

    // The office's temporary folder runs full while it writes a big book.
    temp.fillUpTo(40 * 1024);
    qputenv("TMPDIR", temp.path.toUtf8());
    auto app = createOfficeApplication();
    qunsetenv("TMPDIR");
    auto older = app->add();
    older->activeSheet()->setValue(1, 1, QStringLiteral("前回のブック"));
    const QString book = out.filePath(QStringLiteral("RFM分析.XLS"));
    older->saveAs(book, FileFormat::Excel97);
    const QByteArray before = tavtest::readAll(book);
    auto big = app->add();
    fill(*big, 5000);
    try {
        big->saveAs(book, FileFormat::Excel97);
        ADD_FAILURE() << "a book cut short was saved as done";
    } catch (const Error &e) {
        // The book asked for and why, in words; the office's own text stays out.
        EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + book +
                                QStringLiteral("\r一時フォルダのディスクに空きがありません")) << e.what();
    }
    EXPECT_EQ(tavtest::readAll(book), before);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).join(' '), QStringLiteral("RFM分析.XLS"));

    // The target disk itself runs full.
    const QString onTiny = target.path + QStringLiteral("/売上.xls");
    older->saveAs(onTiny, FileFormat::Excel97);
    const QByteArray small = tavtest::readAll(onTiny);
    try {
        big->saveAs(onTiny, FileFormat::Excel97);
        ADD_FAILURE() << "a book was saved on a full disk";
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + onTiny + QStringLiteral("\r保存先のディスクに空きがありません")) << e.what();
    }
    EXPECT_EQ(tavtest::readAll(onTiny), small);
    EXPECT_EQ(QDir(target.path).entryList(QDir::Files | QDir::Hidden).join(' '), QStringLiteral("売上.xls"));
    app->quit();
    tav::ctx().settings.workFolder = keptWork;
}

// A disk with no byte left takes not even the office's lock file: the save
// says the disk is full, names the book once and leaves nothing behind. A
// book saved in place keeps its file mode.
TEST(SavedBook, ASaveToADiskWithNoRoomLeftSaysItIsFullAndASaveInPlaceKeepsTheFileMode)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    TinyDisk disk(QStringLiteral("256k"));
    if (!disk.mounted)
        TAV_SKIP_FOR_MISSING_PEER("no small file system can be mounted here");
    QTemporaryDir work;
    const QString keptWork = tav::ctx().settings.workFolder;
    tav::ctx().settings.workFolder = work.path() + QLatin1Char('/'); // the office's profile stays off the small disk
    auto app = createOfficeApplication();
    auto older = app->add();
    older->activeSheet()->setValue(1, 1, QStringLiteral("前回のブック"));
    const QString book = disk.path + QStringLiteral("/売上.xls");
    older->saveAs(book, FileFormat::Excel97);
    ASSERT_TRUE(QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    older->saveAs(book, FileFormat::Excel97);
    EXPECT_EQ(QFileInfo(book).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));
    older->saveAs(book, FileFormat::Excel97);
    EXPECT_EQ(QFileInfo(book).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    const QByteArray before = tavtest::readAll(book);

    disk.fillUpTo(0);
    ASSERT_EQ(QStorageInfo(disk.path).bytesAvailable(), 0);
    auto big = app->add();
    fill(*big, 50);
    for (const QString &target : {book, disk.path + QStringLiteral("/新しい.xls")}) {
        try {
            big->saveAs(target, FileFormat::Excel97);
            ADD_FAILURE() << "a book was saved on a disk without room";
        } catch (const Error &e) {
            EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + target + QStringLiteral("\r保存先のディスクに空きがありません"))
                << e.what();
            EXPECT_EQ(e.text().count(QFileInfo(target).fileName()), 1) << e.what();
        }
        EXPECT_EQ(QDir(disk.path).entryList(QDir::Files | QDir::Hidden).join(' '), QStringLiteral("filler 売上.xls"));
    }
    EXPECT_EQ(tavtest::readAll(book), before);
    app->quit();
    tav::ctx().settings.workFolder = keptWork;
}

TEST(SavedBook, AFailedSaveSaysWhyInWordsTheShopCanActOn)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    QTemporaryDir dir;
    const QString denied = QStringLiteral("保存先のフォルダに書き込む権限がありません");
    const QString full = QStringLiteral("保存先のディスクに空きがありません");
    const QString inUse = QStringLiteral("ファイルが他のプログラムで使用中です");
    const QString general = QStringLiteral("ファイルを書き込めませんでした");
    const QString book = dir.filePath(QStringLiteral("売上.xls"));
    const qint64 room = QStorageInfo(dir.path()).bytesAvailable();
    struct Case {
        const char *diagnostic;
        int error;
        qint64 bookBytes;
        QString reason;
    };
    const QList<Case> cases = {
        {"SfxBaseModel::impl_store <file:///x/~84b449bc3d3e.xls> failed: 0x909(Error Area:Io Class:Space Code:9)", 0, 0, full},
        {"failed: 0x507(Error Area:Io Class:Access Code:7)", 0, 0, denied},
        {"failed: 0x70a(Error Area:Io Class:Locking Code:10)", 0, 0, inUse},
        {"failed: 0x20d(Error Area:Io Class:General Code:13)", 0, room + 1024 * 1024 * 1024, full},
        {"failed: 0x20d(Error Area:Io Class:General Code:13)", 0, 4096, general},
        {"", ENOSPC, 0, full},
        {"", EACCES, 0, denied},
        {"", EBUSY, 0, inUse},
    };
    for (const Case &c : cases)
        EXPECT_EQ(saveFailureReason(book, QString::fromUtf8(c.diagnostic), c.error, c.bookBytes), c.reason) << c.diagnostic;
    EXPECT_EQ(saveFailureReason(dir.filePath(QStringLiteral("ない/売上.xls")), QString()), QStringLiteral("保存先のフォルダがありません"));

    // On the real office: a disk that takes nothing.
    auto app = createOfficeApplication();
    auto b = app->add();
    b->activeSheet()->setValue(1, 1, QStringLiteral("顧客"));
    TinyDisk locked(QStringLiteral("1m"));
    if (!locked.mounted)
        TAV_SKIP_FOR_MISSING_PEER("no small file system can be mounted here");
    ASSERT_TRUE(locked.makeReadOnly());
    const QString there = locked.path + QStringLiteral("/売上.xls");
    try {
        b->saveAs(there, FileFormat::Excel97);
        ADD_FAILURE() << "saved onto a read-only disk";
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + there + QLatin1Char('\r') + denied) << e.what();
    }
    app->quit();
}

// A disk with bytes left but no room for one more file takes no save: it is
// said to be full, and the older book stays.
TEST(SavedBook, ADiskWithNoFileLeftSaysItIsFull)
{
    if (tinydisk::ranInOwnNamespaces())
        return;
    TinyDisk disk(QStringLiteral("16m"), 64);
    if (!disk.mounted)
        TAV_SKIP_FOR_MISSING_PEER("no small file system can be mounted here");
    QTemporaryDir work;
    const QString keptWork = tav::ctx().settings.workFolder;
    tav::ctx().settings.workFolder = work.path() + QLatin1Char('/');
    auto app = createOfficeApplication();
    auto older = app->add();
    older->activeSheet()->setValue(1, 1, QStringLiteral("前回のブック"));
    const QString book = disk.path + QStringLiteral("/売上.xls");
    older->saveAs(book, FileFormat::Excel97);
    const QByteArray before = tavtest::readAll(book);
    disk.useUpFiles();
    ASSERT_GT(QStorageInfo(disk.path).bytesAvailable(), 8 * 1024 * 1024);
    const QStringList files = QDir(disk.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &target : {book, disk.path + QStringLiteral("/新しい.xls")}) {
        try {
            older->saveAs(target, FileFormat::Excel97);
            ADD_FAILURE() << "a book was saved on a disk without room for a file";
        } catch (const Error &e) {
            EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + target + QStringLiteral("\r保存先のディスクに空きがありません"))
                << e.what();
        }
        EXPECT_EQ(QDir(disk.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
    }
    EXPECT_EQ(tavtest::readAll(book), before);
    app->quit();
    tav::ctx().settings.workFolder = keptWork;
}

// Another office that opens the book while a big book is being written (that
// takes seconds) is seen just before the replace: the book stays as it was,
// for that office.
TEST(SavedBook, AnOfficeThatOpensTheBookDuringTheSaveKeepsItsBook)
{
    QTemporaryDir dir;
    auto app = createOfficeApplication();
    auto older = app->add();
    older->activeSheet()->setValue(1, 1, QStringLiteral("前回のブック"));
    const QString book = dir.filePath(QStringLiteral("売上.xls"));
    older->saveAs(book, FileFormat::Excel97);
    const QByteArray before = tavtest::readAll(book);
    auto big = app->add();
    fill(*big, 30000);
    // The other office's lock comes as soon as the save makes its first file
    // beside the book, once the lock has been looked at before the save.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE), 0);
    std::thread outside([&] {
        struct pollfd p = {watch, POLLIN, 0};
        char event[4096];
        if (::poll(&p, 1, 300000) > 0 && ::read(watch, event, sizeof event) > 0)
            tavtest::writeAll(bookLockFile(book), OtherComputersLock);
    });
    try {
        big->saveAs(book, FileFormat::Excel97);
        ADD_FAILURE() << "the book was replaced under the office that opened it";
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + book + QStringLiteral("\rファイルが他のプログラムで使用中です"));
    }
    outside.join();
    ::close(watch);
    EXPECT_EQ(tavtest::readAll(book), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".~lock.売上.xls#"), QStringLiteral("売上.xls")}));
    app->quit();
}

// A book saved in place keeps its group with its mode, as the shop set them
// for the people who share it.
TEST(SavedBook, ASaveInPlaceKeepsTheGroupOfTheBook)
{
    const struct group *daemon = ::getgrnam("daemon");
    if (::geteuid() != 0 || !daemon)
        GTEST_SKIP() << "only root may give a book a group it is no member of";
    QTemporaryDir dir;
    auto app = createOfficeApplication();
    auto b = app->add();
    b->activeSheet()->setValue(1, 1, QStringLiteral("顧客"));
    const QString book = dir.filePath(QStringLiteral("売上.xls"));
    b->saveAs(book, FileFormat::Excel97);
    const QByteArray file = QFile::encodeName(book);
    ASSERT_EQ(::chown(file.constData(), 0, daemon->gr_gid), 0);
    ASSERT_EQ(::chmod(file.constData(), 0640), 0);
    b->activeSheet()->setValue(1, 1, QStringLiteral("顧客2"));
    b->saveAs(book, FileFormat::Excel97);
    struct stat st;
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_gid, daemon->gr_gid);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    app->quit();
}

// A book opened from a disk that then has no room left for a save (no byte,
// or too few files for the save's folder, the book and the office's own
// files), or opened when it had none already, is saved in place and under a
// new name: each save says the disk is full, never that another program holds
// the book (the lock beside it is our own office's, left without a byte on the
// full disk), and the older book stays with nothing else left beside it.
TEST(SavedBook, ASaveOnAFullDiskSaysItIsFullWhenTheBookWasOpenedThere)
{
    tinydisk::runInOwnMountNamespace(QStringLiteral("SavedBookOnAFullDisk.DISABLED_Saves"));
}

TEST(SavedBookOnAFullDisk, DISABLED_Saves)
{
    if (!tinydisk::inOwnMountNamespace())
        GTEST_SKIP() << "runs in a mount namespace of its own";
    QTemporaryDir work;
    const QString keptWork = tav::ctx().settings.workFolder;
    tav::ctx().settings.workFolder = work.path() + QLatin1Char('/'); // the office's profile stays off the small disk
    auto app = createOfficeApplication();
    struct Case {
        const char *what;
        int filesLeft; // -1: no byte left instead
        bool openedWhenFull;
    };
    const Case cases[] = {
        {"no byte left, opened before", -1, false},
        {"no byte left, opened on the full disk", -1, true},
        {"3 files left, opened on the full disk", 3, true},
        {"4 files left, opened on the full disk", 4, true},
        {"3 files left, opened before", 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TinyDisk disk(c.filesLeft < 0 ? QStringLiteral("256k") : QStringLiteral("16m"), c.filesLeft < 0 ? 0 : 64);
        ASSERT_TRUE(disk.mounted);
        const QString book = disk.path + QStringLiteral("/in.xls");
        {
            auto b = app->add();
            b->activeSheet()->setValue(1, 1, QStringLiteral("前回のブック"));
            b->saveAs(book, FileFormat::Excel97);
            b->close();
        }
        const QByteArray before = tavtest::readAll(book);
        std::shared_ptr<Workbook> opened;
        if (!c.openedWhenFull)
            opened = app->open(book);
        if (c.filesLeft < 0) {
            disk.fillUpTo(0);
            ASSERT_EQ(QStorageInfo(disk.path).bytesAvailable(), 0);
        } else {
            disk.useUpFilesBut(c.filesLeft);
            ASSERT_EQ(disk.filesLeft(), c.filesLeft);
        }
        // What is there once the book is closed: the office's lock goes with it.
        const QStringList filled = QDir(disk.path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (c.openedWhenFull)
            ASSERT_NO_THROW(opened = app->open(book));
        fill(*opened, 50);
        for (const QString &target : {book, disk.path + QStringLiteral("/新しい.xls")}) {
            try {
                opened->saveAs(target, FileFormat::Excel97);
                ADD_FAILURE() << "a book was saved on a full disk: " << target.toStdString();
            } catch (const Error &e) {
                EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + target + QStringLiteral("\r保存先のディスクに空きがありません"))
                    << e.what();
            }
        }
        opened->close();
        EXPECT_EQ(tavtest::readAll(book), before);
        EXPECT_EQ(QDir(disk.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), filled);
    }
    // An empty lock on a disk without room is what any office leaves there:
    // it tells of no other program, and no save could be made.
    TinyDisk disk(QStringLiteral("256k"));
    ASSERT_TRUE(disk.mounted);
    const QString book = disk.path + QStringLiteral("/in.xls");
    auto writer = app->add();
    writer->saveAs(book, FileFormat::Excel97);
    const QByteArray before = tavtest::readAll(book);
    ASSERT_TRUE(tavtest::writeAll(bookLockFile(book), QByteArray()));
    disk.fillUpTo(0);
    try {
        writer->saveAs(book, FileFormat::Excel97);
        ADD_FAILURE() << "a book was saved on a full disk";
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("ブックを保存できません: ") + book + QStringLiteral("\r保存先のディスクに空きがありません"));
    }
    EXPECT_EQ(tavtest::readAll(book), before);
    app->quit();
    tav::ctx().settings.workFolder = keptWork;
}
