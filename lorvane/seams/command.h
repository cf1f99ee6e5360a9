#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
#include <functional>

// The general error handler: runs a command; an error ends it at once and is
// shown in an error box, with a full stop added by the handler's rule. What the
// command did before stays done. Returns false when an error ended it.
bool runCommand(const std::function<void()> &body);

// The message with a full stop added when its last character's code is above
// that of the full stop.
QString withFullStop(const QString &message);

// The requests that catch their own failures (the search through XMLProxy,
// the headings service, the keyword imports) show them in a plain message
// box as "Ошибка: " + the message. Returns false when an error was shown.
bool reportingRequestErrors(const std::function<void()> &body);

// Opens the window "Службы" on a key of services.ini; the windows set it at start.
void setServicesOpener(const std::function<void(const QString &section, const QString &key)> &opener);

// Connects a trigger (a button's click, a menu action, a timer's timeout) to
// a window's command, run through the general error handler.
template <typename Sender, typename Signal, typename Window>
void connectCommand(Sender *sender, Signal signal, Window *window, void (Window::*handler)())
{
    QObject::connect(sender, signal, window,
                     [window, handler] { runCommand([window, handler] { (window->*handler)(); }); });
}

// The same for a command that takes what the signal tells (a selected cell's place).
template <typename Sender, typename Base, typename... Args, typename Window>
void connectCommand(Sender *sender, void (Base::*signal)(Args...), Window *window, void (Window::*handler)(Args...))
{
    QObject::connect(sender, signal, window,
                     [window, handler](Args... args) { runCommand([&] { (window->*handler)(args...); }); });
}

// Runs a command, through the general error handler, when `watched` receives
// an event of that type; the command says whether the event is used up.
void connectEventCommand(QObject *watched, QEvent::Type type, const std::function<bool(QEvent *)> &command);
