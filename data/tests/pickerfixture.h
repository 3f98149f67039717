#pragma once
// A master database on a temporary folder, filled by the record routines, and
// a way to work a modal window while its caller waits in exec().
#include "common/context.h"
#include "common/database.h"
#include "data/records.h"
#include "data/tables.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace pickertest {

struct MasterDbFixture {
    QTemporaryDir dir;
    std::shared_ptr<Database> db;

    MasterDbFixture()
    {
        tav::resetContext();
        tav::ctx().paths.settingsFolder = dir.path() + QLatin1Char('/');
        tav::ctx().settings.dataFolder = dir.path() + QLatin1Char('/');
        tav::ctx().paths.dataSubfolder = dir.path() + QStringLiteral("/DATA/");
        QDir().mkpath(dir.path() + QStringLiteral("/DATA"));
        const QString path = dir.path() + QStringLiteral("/DATA/TAV_MST.MDB");
        QString error;
        EXPECT_TRUE(tables::createMasterDatabase(path, &error)) << error.toStdString();
        db = Database::open(path);
    }
    ~MasterDbFixture()
    {
        db.reset();
        tav::resetContext();
    }

    void add(const CustomerRecord &c)
    {
        Statement &st = db->cached(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(st, c);
        st.exec();
        st.reset();
    }
    void add(const ShopRecord &s)
    {
        Statement st = db->prepare(tables::insertSql(tables::shopTable()));
        SP_PutShopRecord(st, s);
        st.exec();
    }
    void add(const DmMasterRecord &d)
    {
        Statement st = db->prepare(tables::insertSql(tables::dmMasterTable()));
        SP_PutDmMasterRecord(st, d);
        st.exec();
    }
    void add(const MailMasterRecord &m)
    {
        Statement st = db->prepare(tables::insertSql(tables::mailMasterTable()));
        SP_PutMailMasterRecord(st, m);
        st.exec();
    }
};

inline QString number(int n, int width) { return QString::number(n).rightJustified(width, QLatin1Char('0')); }

inline CustomerRecord customer(int n)
{
    CustomerRecord c;
    c.M1KaiBan = number(n, 7);
    c.M1KhSraB = QStringLiteral("20200105");
    c.M1SakHby = QStringLiteral("20240331");
    c.M1KhSeib = n % 2 ? QStringLiteral("1") : QStringLiteral("2");
    c.M1KhNamZ = QStringLiteral("山田");
    c.M1KhNamH = QStringLiteral("ﾔﾏﾀﾞ");
    c.M1KhADD1 = QStringLiteral("東京都");
    return c;
}

// The visible top-level window of that objectName, or nullptr.
inline QWidget *shownWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Runs fn on the window of that objectName as soon as it is shown (while the
// code under test waits in its modal loop). Fails the test when it never comes.
inline void whenShown(const QString &name, std::function<void(QWidget *)> fn, int tries = 300)
{
    QTimer::singleShot(10, [name, fn, tries] {
        if (QWidget *w = shownWindow(name)) {
            fn(w);
            if (w->isVisible()) {
                ADD_FAILURE() << "window still open: " << name.toStdString();
                w->close();
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
            }
            return;
        }
        if (tries <= 0) {
            ADD_FAILURE() << "window never shown: " << name.toStdString();
            return;
        }
        whenShown(name, fn, tries - 1);
    });
}

} // namespace pickertest
