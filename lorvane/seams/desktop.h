#pragma once

#include <QString>

// What the program asks of the desktop: open an address or a folder with the
// user's default handler, play or stop a sound file, and close another
// program's window found by its exact title. Tests put a recorder in place.
class Desktop {
public:
    virtual ~Desktop() = default;

    virtual void openUrl(const QString &address) = 0;
    virtual void playSound(const QString &path) = 0;
    virtual void stopSound() = 0;
    // Asks the first top-level window titled exactly so to close and waits
    // until it is gone, at most timeoutMs. False when no such window exists.
    virtual bool closeWindowByTitle(const QString &title, int timeoutMs) = 0;

    static Desktop &instance();
    // Replaces the desktop (tests); nullptr puts the system's back.
    static void setInstance(Desktop *desktop);
};

// X11: finds a top-level window by _NET_WM_NAME, else WM_NAME, sends it
// WM_DELETE_WINDOW and waits for it to be unmapped or destroyed. Without an
// X server nothing is found.
bool closeX11WindowByTitle(const QString &title, int timeoutMs);
// Whether a top-level window with that exact title exists on the X server.
bool x11WindowExists(const QString &title);
