// The frame's hold on a program's end: a screen hidden while a run shows its
// own windows comes back afterwards, and closing the last screen from its title
// bar takes the program's own way out, not a silent end.
#include "common/database.h"
#include "common/endprogram.h"
#include "common/msgbox.h"
#include "common/frame.h"
#include "common/widgets.h"
#include "installation_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// A program's main form with an Esc button that leaves the program, as the
// exit routine does, with the exit code given.
QWidget *mainForm(bool withEsc, int *escPressed)
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("FORM"));
    form->resize(200, 100);
    if (withEsc) {
        auto *esc = new QPushButton(QStringLiteral("ESC:終了"), form);
        esc->setObjectName(QStringLiteral("cmdEsc"));
        auto *keys = new widgets::KeyPreview(form);
        keys->bind(Qt::Key_Escape, esc);
        QObject::connect(esc, &QPushButton::clicked, form, [escPressed] {
            tav::guarded([escPressed] {
                ++*escPressed;
                throw EndProgram(QString(), false, 7);
            });
        });
    }
    form->show();
    return form;
}

void leaveProgram()
{
    tav::guarded([] { throw EndProgram(QString(), false, 3); });
}

// A run's own window (a print dialog, a wait window) shown and closed while
// the main form is hidden.
void runWithOwnWindow(QWidget *form)
{
    form->hide();
    QDialog run;
    run.setObjectName(QStringLiteral("RUN"));
    QTimer::singleShot(10, &run, &QDialog::accept);
    run.exec();
    auto *wait = new QWidget;
    wait->show();
    QApplication::processEvents();
    wait->close();
    delete wait;
    QApplication::processEvents(); // the run goes on, painting its progress
    form->show();
}

} // namespace

TEST(Frame, ScreenHiddenDuringARunComesBackWhenTheRunsWindowsHaveClosed)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    QPointer<QWidget> form;
    bool backAfterRun = false;
    QObject scope; // timers left when the program has ended die with the test
    const int rc = tav::runProgram(QStringLiteral("TAVT001"), tav::ProgramKind::Menu, [&] {
        form = mainForm(false, nullptr);
        QTimer::singleShot(0, &scope, [&] {
            runWithOwnWindow(form);
            QTimer::singleShot(100, &scope, [&] {
                backAfterRun = form && form->isVisible();
                leaveProgram();
            });
        });
    }, false);
    EXPECT_TRUE(backAfterRun);
    EXPECT_EQ(rc, 3); // ended by its own exit, not by the event loop running dry
}

// A list or label without a font of its own draws member numbers and names in
// the one Japanese face of the forms, not a Latin face with a fallback for kana.
TEST(Frame, ControlsWithoutAFontOfTheirOwnTakeTheJapaneseScreenFace)
{
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    const QFont toolkit = QApplication::font();
    QStringList faces;
    const int rc = tav::runProgram(QStringLiteral("TAVT001"), tav::ProgramKind::Menu, [&] {
        QWidget form;
        auto *list = new QListWidget(&form);
        list->addItem(QStringLiteral("0000012 山田　花子"));
        auto *label = new QLabel(QStringLiteral("送信件数 12"), &form);
        form.show();
        for (QWidget *w : {static_cast<QWidget *>(list), static_cast<QWidget *>(label)})
            faces << QFontInfo(w->font()).family() + QStringLiteral(" %1").arg(QFontInfo(w->font()).pointSize());
        throw EndProgram(QString(), false, 3);
    }, false);
    QApplication::setFont(toolkit); // the other tests keep the toolkit's font
    EXPECT_EQ(rc, 3);
    EXPECT_EQ(faces.join(',').toStdString(), "IPAPGothic 9,IPAPGothic 9");
}

TEST(Frame, ClosingTheLastScreenFromTheTitleBarDoesWhatEscDoes)
{
    struct Case {
        bool withEsc;
        bool secondWindow; // another screen of the program still shown
        int escPresses;
        bool formStays;
    };
    for (const Case &c : {Case{true, false, 1, false}, Case{false, false, 0, true}, Case{true, true, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "esc " << c.withEsc << " second " << c.secondWindow);
        TempInstallation inst;
        ASSERT_TRUE(inst.ok);
        int presses = 0;
        bool stays = false;
        QPointer<QWidget> form, other;
        QObject scope;
        const int rc = tav::runProgram(QStringLiteral("TAVT001"), tav::ProgramKind::Menu, [&] {
            form = mainForm(c.withEsc, &presses);
            if (c.secondWindow) {
                other = new QWidget;
                other->show();
            }
            QTimer::singleShot(0, &scope, [&] {
                (c.secondWindow ? other.data() : form.data())->close();
                QTimer::singleShot(100, &scope, [&] {
                    stays = form && form->isVisible();
                    leaveProgram();
                });
            });
        }, false);
        EXPECT_EQ(presses, c.escPresses);
        EXPECT_EQ(stays, c.formStays);
        EXPECT_EQ(rc, c.escPresses ? 7 : 3);
        delete other;
    }
}

// A database error nobody handled, in the start or in an event handler (the
// timed sender's round while another program holds the data), ends the
// program through its own way out with a message, never by an abort. A busy
// database is told once, in Japanese only, with what the program kept when
// it said so (a program started afterwards says "nothing saved" again).
TEST(Frame, AnUnhandledDatabaseErrorEndsTheProgramWithAMessage)
{
    const QString busy = "データベースの処理中にエラーが発生しました。\r他のプログラムがデータベースを使用中で、待ちきれませんでした。";
    const QString kept = "それまでの分は記録されています。";
    struct Case {
        bool inHandler;
        QString kept;
        QString text;
    } cases[] = {
        {true, kept, busy + "\r" + kept + "\r処理続行不可能"},
        {false, "", busy + "データは保存されていません。\rしばらくしてからもう一度行ってください\r処理続行不可能"},
        {true, "", busy + "データは保存されていません。\rしばらくしてからもう一度行ってください\r処理続行不可能"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.inHandler ? "handler " : "start ") + c.kept.toStdString());
        TempInstallation inst;
        ASSERT_TRUE(inst.ok);
        msgbox::Recorder boxes(msgbox::Answer::Ok);
        QObject scope;
        const int rc = tav::runProgram(QStringLiteral("TAVT001"), tav::ProgramKind::Menu, [&] {
            if (!c.kept.isEmpty())
                tav::setDatabaseStopKept(c.kept);
            if (!c.inHandler)
                throw DbError(QStringLiteral("database is locked"), 5);
            mainForm(false, nullptr);
            QTimer::singleShot(0, &scope, [] {
                tav::guarded([] { throw DbError(QStringLiteral("database is locked"), 5); });
            });
        }, false);
        EXPECT_EQ(rc, 1);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.lastText(), c.text);
    }
    // Any other error keeps the engine's description.
    TempInstallation inst;
    ASSERT_TRUE(inst.ok);
    msgbox::Recorder boxes(msgbox::Answer::Ok);
    tav::runProgram(QStringLiteral("TAVT001"), tav::ProgramKind::Menu,
                    [] { throw DbError(QStringLiteral("disk I/O error"), 10); }, false);
    EXPECT_EQ(boxes.lastText(), "データベースの処理中にエラーが発生しました。\rdisk I/O error\r処理続行不可能");
}
