#pragma once

#include <QString>

// Addresses and keys of the outside services, from services.ini in the
// program folder, read afresh at every use.
QString serviceSetting(const QString &section, const QString &key);

// The same, failing with a message that names the missing key when it is empty.
QString requireServiceSetting(const QString &section, const QString &key);

// The host part of an address, for status texts and messages.
QString hostOf(const QString &address);
