#include "job.h"

#include "error.h"
#include "stopping.h"

void Job::start()
{
    m_running = true;
    m_ended = false;
    m_error.clear();
    m_exception = nullptr;
    connect(&Stopping::instance(), &Stopping::stopRequested, this, &Job::stop, Qt::UniqueConnection);
    if (Stopping::instance().requested()) {
        fail(stoppedMessage);
        return;
    }
    begin();
}

void Job::stop()
{
    if (!m_running)
        return;
    cancel();
    fail(stoppedMessage);
}

void Job::succeed()
{
    if (!m_running)
        return;
    m_running = false;
    m_ended = true;
    Q_EMIT finished();
}

void Job::fail(const QString &message)
{
    if (!m_running)
        return;
    m_running = false;
    m_ended = true;
    m_error = message;
    Q_EMIT failed(message);
}

void Job::failWithCurrentError()
{
    const std::exception_ptr error = std::current_exception();
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        m_exception = error;
        fail(e.message());
    } catch (...) {
        fail(QStringLiteral("неизвестная ошибка"));
    }
}
