#pragma once

#include <QObject>
#include <QString>

// The message of work ended by "Стоп" (or Ctrl+C) before its end.
inline const QString stoppedMessage = QStringLiteral("Остановлено");

// "Стоп": the request that the long work under way end as soon as it can.
// Its waits (a request, the analyser) end at once; its steps look at
// requested() before they begin, so nothing is half written. A long
// command clears it when it begins.
class Stopping : public QObject {
    Q_OBJECT
public:
    static Stopping &instance();

    void request();
    void clear() { m_requested = false; }
    bool requested() const { return m_requested; }

Q_SIGNALS:
    void stopRequested();

private:
    bool m_requested = false;
};
