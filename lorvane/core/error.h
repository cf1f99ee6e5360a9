#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the program: a failure with the message the user sees.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The system's own text for an errno value ("No such file or directory").
QString systemErrorText(int errnoValue);
