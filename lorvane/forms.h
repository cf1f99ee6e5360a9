#pragma once

#include "command.h"

#include <QAbstractButton>

class TForm1;
class TForm2;
class TForm3;
class TForm5;
class TForm6;
class QWidget;

// The program's windows, created once at start in this order and living until
// it ends. Commands reach the other windows' controls through them.
struct Forms {
    TForm1 *form1 = nullptr;
    TForm2 *form2 = nullptr;
    TForm3 *form3 = nullptr;
    TForm5 *form5 = nullptr;
    TForm6 *form6 = nullptr;
};

Forms &forms();

// Creates the five windows in order: main, headings, import, settings, about.
// The main window owns the others.
void createForms();
void destroyForms();

// Makes a window visible and brings it to the front.
void showWindow(QWidget *window);

// Connects a button to a window's command, run through the general error handler.
template <typename Window>
void connectCommand(QAbstractButton *button, Window *window, void (Window::*handler)())
{
    QObject::connect(button, &QAbstractButton::clicked, window,
                     [window, handler] { runCommand([window, handler] { (window->*handler)(); }); });
}
