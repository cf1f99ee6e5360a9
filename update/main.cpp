// update.exe: the updater of Lorvane. It shares no code with the main program.
#include "updatewindow.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lorvane update"));
    // The publisher's key given at build time (its form checked there); empty: updates are not signed.
    const QByteArray publisherKey = QByteArray::fromBase64(QByteArrayLiteral(LORVANE_UPDATE_KEY));
    TForm1 window(QApplication::applicationDirPath(), QDir::currentPath(), publisherKey,
                  versionNumber(QStringLiteral(LORVANE_RELEASE)));
    window.show();
    // The start sequence waits for the server with the window already up and responsive.
    QTimer::singleShot(0, &window, &TForm1::FormCreate);
    return QApplication::exec();
}
