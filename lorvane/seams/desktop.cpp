/*
 * Carries out desktop requests through Qt and hands window closing to the X11 code. Callers reach
 * it through instance(), which prefers a replacement set earlier and does not own it.
 */
#include "desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <memory>

namespace {

class SystemDesktop : public Desktop {
public:
    void openUrl(const QString &address) override
    {
        // An existing absolute path becomes a file URL, so "/tmp/a#b" keeps its "#" instead of
        // having "b" parsed as a fragment.
        const QFileInfo local(address);
        const QUrl url =
            local.isAbsolute() && local.exists() ? QUrl::fromLocalFile(address) : QUrl(address, QUrl::TolerantMode);
        QDesktopServices::openUrl(url); // the result is of no consequence
    }

    void playSound(const QString &path) override
    {
        if (!QFileInfo(path).isFile()) {
            QApplication::beep(); // the system's default sound stands in
            return;
        }
        // Held in a member because play() returns at once and the effect must outlive this call; a
        // new sound replaces the previous one.
        m_sound = std::make_unique<QSoundEffect>();
        m_sound->setSource(QUrl::fromLocalFile(path));
        m_sound->play();
    }

    void stopSound() override
    {
        if (m_sound)
            m_sound->stop();
    }

    bool closeWindowByTitle(const QString &title, int timeoutMs) override
    {
        return closeX11WindowByTitle(title, timeoutMs);
    }

private:
    std::unique_ptr<QSoundEffect> m_sound;
};

Desktop *&current()
{
    static Desktop *desktop = nullptr;
    return desktop;
}

} // namespace

Desktop &Desktop::instance()
{
    static SystemDesktop system;
    return current() ? *current() : system;
}

void Desktop::setInstance(Desktop *desktop)
{
    current() = desktop;
}
