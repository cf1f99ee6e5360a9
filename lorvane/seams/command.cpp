#include "command.h"

#include "dialogs.h"
#include "error.h"

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

bool runCommand(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const Error &error) {
        Dialogs::showError(withFullStop(error.message()));
    } catch (const std::exception &error) {
        Dialogs::showError(withFullStop(QString::fromLocal8Bit(error.what())));
    }
    return false;
}
