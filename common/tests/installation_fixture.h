#pragma once
// A fresh installation in a temporary folder, made by the installer, with the
// program context pointed at it.
#include "common/context.h"
#include "common/frame.h"
#include "common/installer.h"
#include "common/settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct TempInstallation {
    QTemporaryDir dir;
    installer::Layout layout;
    bool ok = false;

    TempInstallation()
    {
        const QString prog = dir.path() + QStringLiteral("/bin/");
        QDir().mkpath(prog);
        installer::Result r = installer::createInstallation(dir.path() + QStringLiteral("/TAV"), prog);
        ok = r.ok;
        layout = r.layout;
        tav::resetContext();
        tav::setProgramFolder(prog);
        tav::ctx().programFolder = prog;
        tav::ctx().ownCode = QStringLiteral("MN");
        tav::ctx().programCode = QStringLiteral("TAVM010");
    }
    ~TempInstallation()
    {
        tav::setProgramFolder(QString());
        tav::resetContext();
    }
    // Loads the settings as a menu does (no launch token needed).
    void load() { tav::SP_LoadSystemSettings(); }
    QString settingsFile() const { return layout.settingsFolder + QStringLiteral("F0SysCmTAV.QXS"); }
};

// Folder of the built programs: the test environment's, else the build's own.
inline QString builtProgramsFolder()
{
    const QString env = qEnvironmentVariable("TAV_BIN_DIR");
    return env.isEmpty() ? QStringLiteral(TAV_BUILD_BIN_DIR) : env;
}
