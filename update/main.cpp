// update.exe: the updater of Lorvane. It shares no code with the main program.
#include "updatewindow.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lorvane update"));
    TForm1 window(QApplication::applicationDirPath(), QDir::currentPath());
    window.show();
    // The start sequence waits for the server with the window already up and responsive.
    QTimer::singleShot(0, &window, &TForm1::FormCreate);
    return QApplication::exec();
}
