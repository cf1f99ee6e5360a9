#pragma once

#include <QObject>
#include <QString>
#include <exception>

// Long work as an object, on the thread that makes it: start() begins it
// and returns at once; it reports its progress and ends once, in
// finished() or in failed() with the reason. stop(), or "Стоп" (Stopping),
// ends it within a second: failed(stoppedMessage).
class Job : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void start();
    void stop();

    bool isRunning() const { return m_running; }
    // Whether it ended in finished(); the reason of failed() otherwise.
    bool succeeded() const { return m_ended && m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    // The error it failed with, when it kept one (an Error of a kind its
    // caller may tell apart); none otherwise.
    std::exception_ptr exception() const { return m_exception; }

Q_SIGNALS:
    void progress(int done, int total);
    void finished();
    void failed(const QString &message);

protected:
    // Begins the work; it ends by calling succeed() or fail(), now or later.
    virtual void begin() = 0;
    // Ends what is in flight at once; the job then fails with stoppedMessage.
    virtual void cancel() = 0;
    void succeed();
    void fail(const QString &message);
    // Fails with the error being handled (in a catch block), kept whole.
    void failWithCurrentError();

private:
    bool m_running = false;
    bool m_ended = false;
    QString m_error;
    std::exception_ptr m_exception;
};
