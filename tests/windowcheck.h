#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

// A window's control found by its name, as the user knows it from the
// window; a name that is missing ends the test run at once.
template <typename T = QWidget>
T *control(const QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s in window %s", name, qPrintable(window->objectName()));
    return found;
}

// The captions of a window that do not fit their controls: every label,
// check box, radio button and push button whose text is wider than the
// space the style gives it (a label that wraps its words: more lines than
// its height holds). Controls hidden (on a tab not shown) are not measured.
// One entry each: "<name>: <text> (<needed> > <room>)".
QStringList clippedCaptions(const QWidget *window);

// Saves a picture of the window as <name>.png in the folder named by
// LORVANE_SCREENSHOTS, when that variable is set (for looking at the windows).
void saveScreenshot(QWidget *window, const QString &name);

// Whether a captioned control stands where it was designed: the same left,
// top and height, and at least the designed width (a caption that does not
// fit the drawn font widens its control to the right).
bool placedAsDesigned(const QWidget *widget, const QRect &designed);

// The controls of the window that stand over another control beside them
// (siblings whose frames share more than a pixel's width), as laid out now.
// The inside of a text box, a list, a combo box or a spin box is its own.
// One entry each: "<name> over <name>".
QStringList overlappingControls(const QWidget *window);
