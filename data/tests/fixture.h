#pragma once
// A temporary installation for the data tests: work, data and settings folders,
// the installation's key file, a master database made by createMasterDatabase
// (or left to the test), and a fresh work database.
#include "common/context.h"
#include "common/database.h"
#include "common/secrets.h"
#include "data/tables.h"

#include <QDir>
#include <QTemporaryDir>

struct DataInstallation {
    QTemporaryDir dir;
    QString work, data, settings, master, workDb;

    explicit DataInstallation(bool withMaster = true, bool open = true)
    {
        work = dir.path() + QStringLiteral("/work/");
        data = dir.path() + QStringLiteral("/data/");
        settings = dir.path() + QStringLiteral("/INI/");
        for (const QString &f : {work, data + QStringLiteral("DATA"), settings})
            QDir().mkpath(f);
        master = data + QStringLiteral("DATA/TAV_MST.MDB");
        workDb = work + QStringLiteral("TAV_TRN.MDB");
        secrets::createKeyFile(settings + QLatin1String(secrets::KeyFileName));
        use();
        if (withMaster)
            tables::createMasterDatabase(master);
        if (withMaster && open)
            openAll();
    }
    void use() const
    {
        tav::resetContext();
        auto &c = tav::ctx();
        c.settings.workFolder = work;
        c.settings.dataFolder = data;
        c.paths.settingsFolder = settings;
        c.paths.masterDatabase = master;
        c.paths.workDatabase = workDb;
    }
    void openAll()
    {
        SP_RebuildWorkDatabase();
        SP_OpenDatabases();
    }
    Database &db() { return SP_Db(); }
    ~DataInstallation()
    {
        SP_CloseDatabases();
        tav::resetContext();
    }
};
