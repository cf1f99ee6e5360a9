// Shows one window titled by its argument and ends when that window closes.
#include <QApplication>
#include <QTextStream>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(argv[1]));
    window.resize(300, 100);
    window.show();
    QTextStream(stdout) << "shown" << Qt::endl; // the test waits for this line
    return QApplication::exec();
}
