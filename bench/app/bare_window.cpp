// The floor of a window program's start: a Qt application with one empty window of the browser's
// size, shown, grabbed and saved, then the end. What the editor's start costs beyond this is its
// own.

#include <QApplication>
#include <QPixmap>
#include <QWidget>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1000, 809);
    window.show();
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
