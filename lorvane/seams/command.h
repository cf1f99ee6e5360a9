#pragma once

#include <QString>
#include <functional>

// The general error handler: runs a command; an error ends it at once and is
// shown in an error box, with a full stop added by the handler's rule. What the
// command did before stays done. Returns false when an error ended it.
bool runCommand(const std::function<void()> &body);

// The message with a full stop added when its last character's code is above
// that of the full stop.
QString withFullStop(const QString &message);
