#pragma once
// A temporary installation for the selection tests: a master database made by
// createMasterDatabase, a fresh work database with the master attached as the
// programs have it, and customers put in by the record routines.
#include "common/context.h"
#include "common/database.h"
#include "common/secrets.h"
#include "data/records.h"
#include "data/tables.h"
#include "selection/conditionrecord.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

struct SelectionInstallation {
    QTemporaryDir dir;
    QString work, data, settings, master, workDb;

    SelectionInstallation()
    {
        work = dir.path() + QStringLiteral("/work/");
        data = dir.path() + QStringLiteral("/data/");
        settings = dir.path() + QStringLiteral("/INI/");
        for (const QString &f : {work, data + QStringLiteral("DATA"), data + QStringLiteral("ELDT"), settings})
            QDir().mkpath(f);
        master = data + QStringLiteral("DATA/TAV_MST.MDB");
        workDb = work + QStringLiteral("TAV_TRN.MDB");
        secrets::createKeyFile(settings + QLatin1String(secrets::KeyFileName));
        tav::resetContext();
        auto &c = tav::ctx();
        c.settings.workFolder = work;
        c.settings.dataFolder = data;
        c.paths.settingsFolder = settings;
        c.paths.masterDatabase = master;
        c.paths.workDatabase = workDb;
        c.paths.mailTargetFolder = data + QStringLiteral("ELDT/");
        tables::createMasterDatabase(master);
        SP_RebuildWorkDatabase();
        SP_OpenDatabases();
        selection::setCurrentScreenMode(QString());
    }
    ~SelectionInstallation()
    {
        SP_CloseDatabases();
        tav::resetContext();
        selection::setCurrentScreenMode(QString());
    }
    Database &db() { return SP_Db(); }

    // A customer with a few sensible values; change stays with the caller.
    void addCustomer(const QString &number, const std::function<void(CustomerRecord &)> &change = {})
    {
        CustomerRecord r = SP_ClearCustomerRecord();
        r.M1KaiBan = number;
        r.M1KhSeib = QStringLiteral("1");
        r.M1KhADD1 = QStringLiteral("東京都");
        r.M1DmmOsr = QStringLiteral("1");
        r.M1EmaOsr = QStringLiteral("1");
        if (change)
            change(r);
        Statement st = db().prepare(tables::insertSql(tables::customerTable()));
        SP_PutCustomerRecord(st, r);
        st.exec();
    }
};

// Defaults: every item not used.
inline selection::ConditionRecord defaultConditions()
{
    return selection::ResetConditions(selection::ConditionRecord());
}
