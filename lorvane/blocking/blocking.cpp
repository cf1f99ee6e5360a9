/*
 * Gives asynchronous jobs a synchronous face: a function builds its job on the stack, connects the
 * progress callback, starts the job, and waitFor() spins a local event loop until it ends. The
 * result is then copied or moved out before the job is destroyed. Most failures become an Error,
 * but runQuery() and httpGetAll() leave them inside what they return.
 */
#include "blocking.h"

#include "error.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <chrono>

void waitFor(Job &job)
{
    // A job may end within start(), its signal already gone; without this test the loop would wait
    // for it for ever.
    if (!job.isRunning())
        return;
    QEventLoop loop;
    // Both endings must quit the loop: with `finished` alone, a failed job would hang the caller.
    QObject::connect(&job, &Job::finished, &loop, &QEventLoop::quit);
    QObject::connect(&job, &Job::failed, &loop, &QEventLoop::quit);
    loop.exec();
}

HttpAnswer httpGet(const HttpRequest &request, const NetworkSettings &network)
{
    // One request gives one result, so front() is valid; the answer is moved out, not copied.
    HttpResult result = std::move(httpGetAll({request}, network, 1).front());
    if (!result.answer)
        throw Error(result.error);
    return std::move(*result.answer);
}

std::vector<HttpResult> httpGetAll(const std::vector<HttpRequest> &requests, const NetworkSettings &network,
                                   int parallel, const std::function<void(int finished)> &progress)
{
    HttpBatch batch(requests, network, parallel);
    // Capturing `progress` by reference is sound only because this function waits for the batch
    // before it returns.
    if (progress)
        QObject::connect(&batch, &Job::progress, &batch, [&progress](int finished, int) { progress(finished); });
    batch.start();
    waitFor(batch);
    return batch.results();
}

TextList Lemmatize(const QStringList &words, int timeoutMs)
{
    return Lemmatize(words, workingLemmatiserFiles(), timeoutMs);
}

TextList Lemmatize(const QStringList &words, const LemmatiserFiles &files, int timeoutMs)
{
    LemmatiseJob job(words, files, timeoutMs);
    job.start();
    waitFor(job);
    if (!job.succeeded())
        throw Error(job.error());
    return job.lemmas();
}

void Delay(quint32 milliseconds)
{
    for (quint32 cycle = 0; cycle < milliseconds / 10 + 1; ++cycle) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
    // A 32-bit millisecond tick counter, which wraps like the system's.
    const auto tick = [] {
        return quint32(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    const quint32 start = tick();
    for (;;) {
        QCoreApplication::processEvents();
        const quint32 now = tick();
        if (now - start >= milliseconds % 10 || now < start)
            break;
    }
}

QueryRun runQuery(const QueryInput &input, const ServiceSettings &services, const QueryProgress &progress)
{
    QueryJob job(input, services);
    // Connected without a test for emptiness, unlike in collectSerps(), so `progress` must be
    // callable.
    QObject::connect(&job, &QueryJob::stageReached, &job, progress);
    job.start();
    waitFor(job);
    // Nothing is thrown for a failed query: the caller has to ask the run's ok().
    return job.run();
}

SerpCollection collectSerps(const QStringList &keys, const SearchRequest &search, const ServiceSettings &services,
                            int days, int pauseMs, SerpCache &cache,
                            const std::function<void(const SerpProgress &)> &progress)
{
    SerpCollectJob job(keys, search, services, days, pauseMs, cache);
    if (progress)
        QObject::connect(&job, &SerpCollectJob::keyFinished, &job, progress);
    job.start();
    waitFor(job);
    // A stopped collection also counts as not succeeded, yet what it gathered so far is returned,
    // with `stopped` set for the caller to see.
    if (!job.succeeded() && !job.collection().stopped)
        throw Error(job.error());
    return job.collection();
}
