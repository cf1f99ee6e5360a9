/*
 * Turns exceptions from the program's commands into boxes, so that an Error does not unwind into
 * Qt's signal or event delivery. Both runners take a body, catch a service that is not set ahead
 * of other errors, and return false after a failure. Event filters go through the first runner
 * too. The opener for "Службы" is shared state in a function-local static, empty until it is set.
 */
#include "command.h"

#include "error.h"
#include "seams/dialogs.h"
#include "settings/services.h"
#include "stopping.h"

QString withFullStop(const QString &message)
{
    // Letters and digits lie above the full stop (46), so a message ending in "5" (53) gets one,
    // while one ending in ")" (41) or "." stays as it is. The empty check comes first because
    // back() needs a character.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

namespace {

std::function<void(const QString &, const QString &)> &servicesOpener()
{
    static std::function<void(const QString &, const QString &)> opener;
    return opener;
}

// The box of a service that is not set offers to open "Службы" on its key.
void offerServices(const ServiceNotSet &missing, const QString &text, bool asMessage)
{
    // The box is shown even while no opener is set; the test keeps an empty std::function from
    // being called, which would throw.
    if (Dialogs::showServiceNotSet(text, asMessage) && servicesOpener())
        servicesOpener()(missing.section, missing.key);
}

} // namespace

void setServicesOpener(const std::function<void(const QString &section, const QString &key)> &opener)
{
    servicesOpener() = opener;
}

bool runCommand(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const ServiceNotSet &missing) {
        offerServices(missing, withFullStop(missing.message()), false);
    } catch (const Error &error) {
        if (!Stopping::instance().requested()) // "Стоп" ended it: the status bar says so
            Dialogs::showError(withFullStop(error.message()));
    } catch (const std::exception &error) {
        Dialogs::showError(withFullStop(QString::fromLocal8Bit(error.what())));
    }
    return false;
}

bool reportingRequestErrors(const std::function<void()> &body)
{
    // Exceptions of other types are not caught here and go on to the caller.
    try {
        body();
        return true;
    } catch (const ServiceNotSet &missing) {
        offerServices(missing, QStringLiteral("Ошибка: ") + missing.message(), true);
    } catch (const Error &error) {
        if (!Stopping::instance().requested())
            Dialogs::showMessage(QStringLiteral("Ошибка: ") + error.message());
    }
    return false;
}

namespace {

// Hands the events of one type that its parent receives to a command.
class EventCommand : public QObject {
public:
    EventCommand(QObject *watched, QEvent::Type type, const std::function<bool(QEvent *)> &command)
        : QObject(watched), m_type(type), m_command(command)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != m_type)
            return false;
        // Stays false when the command throws, so the event then goes on to the watched object.
        bool usedUp = false;
        runCommand([&] { usedUp = m_command(event); });
        return usedUp;
    }

private:
    QEvent::Type m_type;
    std::function<bool(QEvent *)> m_command;
};

} // namespace

void connectEventCommand(QObject *watched, QEvent::Type type, const std::function<bool(QEvent *)> &command)
{
    // The watched object is the parent and deletes the filter with itself.
    new EventCommand(watched, type, command);
}
