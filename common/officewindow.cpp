#include "common/officewindow.h"

#include "common/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

namespace {

QString settingsFile(const QString &profileFolder) { return QDir(profileFolder).filePath(QStringLiteral("registrymodifications.xcu")); }

// The office writes each setting as one item on a line of its own.
const QRegularExpression &windowItem()
{
    static const QRegularExpression item(
        QStringLiteral("<item oor:path=\"/org\\.openoffice\\.Setup/Office/Factories/org\\.openoffice\\.Setup:Factory\\[(?:'|&apos;)"
                       "com\\.sun\\.star\\.sheet\\.SpreadsheetDocument(?:'|&apos;)\\]\">"
                       "<prop oor:name=\"ooSetupFactoryWindowAttributes\"[^>]*>(?:<value>([^<]*)</value>|<value/>)?</prop></item>\\n?"));
    return item;
}

QString windowItemText(const QRect &w)
{
    // "x,y,width,height;state;...": state 1 is a normal window, neither
    // minimised nor maximised.
    return QStringLiteral("<item oor:path=\"/org.openoffice.Setup/Office/Factories/org.openoffice.Setup:Factory['com.sun.star.sheet."
                          "SpreadsheetDocument']\"><prop oor:name=\"ooSetupFactoryWindowAttributes\" oor:op=\"fuse\"><value>%1,%2,%3,%4;"
                          "1;0,0,0,0;</value></prop></item>\n")
        .arg(w.x())
        .arg(w.y())
        .arg(w.width())
        .arg(w.height());
}

QRect windowOfValue(const QString &value)
{
    const QStringList parts = value.section(QLatin1Char(';'), 0, 0).split(QLatin1Char(','));
    if (parts.size() != 4)
        return QRect();
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return QRect();
    }
    return QRect(n[0], n[1], n[2], n[3]);
}

bool usable(const QRect &w) { return w.width() >= UsableWindowWidth && w.height() >= UsableWindowHeight; }

} // namespace

QString SP_OfficeUserProfileFolder(const QProcessEnvironment &environment)
{
    QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (config.isEmpty())
        config = QDir(environment.value(QStringLiteral("HOME"), QDir::homePath())).filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("libreoffice/4/user"));
}

QRect SP_OfficeSpreadsheetWindow(const QString &profileFolder)
{
    QFile f(settingsFile(profileFolder));
    if (!f.open(QIODevice::ReadOnly))
        return QRect();
    const auto m = windowItem().match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? windowOfValue(m.captured(1)) : QRect();
}

bool SP_EnsureOfficeSpreadsheetWindow(const QString &profileFolder, const QRect &window)
{
    const QString path = settingsFile(profileFolder);
    QString text;
    bool created = false;
    if (QFile::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        text = QString::fromUtf8(f.readAll());
        const auto m = windowItem().match(text);
        if (m.hasMatch() && usable(windowOfValue(m.captured(1))))
            return true;
        text.remove(windowItem());
        const qsizetype end = text.lastIndexOf(QStringLiteral("</oor:items>"));
        if (end < 0)
            return false; // not the office's settings as it writes them: left alone
        text.insert(end, windowItemText(window));
    } else {
        if (!QDir().mkpath(profileFolder))
            return false;
        // The profile is the user's own, as closed as the office makes it.
        QFile::setPermissions(QFileInfo(profileFolder).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        created = true;
        text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n") +
               windowItemText(window) + QStringLiteral("</oor:items>\n");
    }
    if (!textfile::writeFileAtomic(path, text.toUtf8()))
        return false;
    if (created)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QRect SP_UsableOfficeWindow()
{
    const QString platform = QGuiApplication::platformName();
    QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return QRect(0, 0, 1024, 768);
    // Most of the screen, a margin round it for the desktop's own panels.
    const QRect a = screen->availableGeometry();
    const int w = std::max(UsableWindowWidth, a.width() * 9 / 10), h = std::max(UsableWindowHeight, a.height() * 9 / 10);
    return QRect(a.x() + (a.width() - w) / 2, a.y() + (a.height() - h) / 2, w, h);
}
