#include "batch/commandline.h"
#include "error.h"
#include "seams/dialogs.h"
#include "settings/folders.h"
#include "windows/createforms.h"
#include "windows/faces.h"
#include "windows/forms.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

int main(int argc, char *argv[])
{
    // The command line runs without any window, so without a display.
    if (wantsCommandLine(argc, argv))
        return runCommandLine(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lorvane"));
    try {
        folders() = startFolders(QApplication::applicationDirPath(), QDir::currentPath());
    } catch (const Error &error) {
        Dialogs::showError(error.message());
        return 1;
    }
    // An installed copy works in its user folder, whichever folder it was started in.
    QDir::setCurrent(folders().workDir);

    createForms();
    forms().form1->show();
    const int result = QApplication::exec();
    destroyForms();
    return result;
}
