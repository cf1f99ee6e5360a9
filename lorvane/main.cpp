#include "commandline.h"
#include "createforms.h"
#include "faces.h"
#include "folders.h"
#include "forms.h"

#include <QApplication>
#include <QWidget>
#include <QDir>

int main(int argc, char *argv[])
{
    // The command line runs without any window, so without a display.
    if (wantsCommandLine(argc, argv))
        return runCommandLine(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lorvane"));
    folders().programDir = QApplication::applicationDirPath();
    folders().workDir = QDir::currentPath();

    createForms();
    forms().form1->widget()->show();
    const int result = QApplication::exec();
    destroyForms();
    return result;
}
