// update.exe: the updater of Lorvane. It shares no code with the main program.
#include "Unit1.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lorvane update"));
    TForm1 window(QApplication::applicationDirPath(), QDir::currentPath());
    window.FormCreate();
    window.show();
    return QApplication::exec();
}
