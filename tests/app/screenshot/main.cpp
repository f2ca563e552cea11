// screenshot FILE: saves the whole screen of $DISPLAY as a PNG (the program tests keep it as an
// artefact). Exit status 0 when the file was written.
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

int main(int argc, char **argv)
{
    if (argc != 2) return 2;
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
