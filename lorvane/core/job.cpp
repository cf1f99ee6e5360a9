#include "job.h"

#include "stopping.h"

#include <QEventLoop>

void Job::start()
{
    m_running = true;
    m_ended = false;
    m_error.clear();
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

void waitFor(Job &job)
{
    if (!job.isRunning())
        return;
    QEventLoop loop;
    QObject::connect(&job, &Job::finished, &loop, &QEventLoop::quit);
    QObject::connect(&job, &Job::failed, &loop, &QEventLoop::quit);
    loop.exec();
}
