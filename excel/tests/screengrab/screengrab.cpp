// Saves a picture of one window of an X display (its id in hex, or "root")
// as PNG: the tests look at what a window the suite opened really shows.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: screengrab <window id|root> <file.png>\n");
        return 2;
    }
    const QString id = QString::fromLocal8Bit(argv[1]);
    const WId window = id == QLatin1String("root") ? 0 : WId(id.toULongLong(nullptr, 16));
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(window) : QPixmap();
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[2]), "PNG"))
        return 1;
    return 0;
}
