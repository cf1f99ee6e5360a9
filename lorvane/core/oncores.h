#pragma once

#include <QEventLoop>
#include <QFutureWatcher>
#include <QList>
#include <QtConcurrent/QtConcurrentMap>
#include <functional>
#include <numeric>

// Runs work(0) … work(count - 1) on the machine's cores and gives the results
// in that order. The caller waits in a local event loop, as it waits for the
// network, so the windows stay responsive. `work` must not throw and must
// write nothing that another call reads.
template <typename Result>
QList<Result> onCores(qsizetype count, const std::function<Result(qsizetype index)> &work)
{
    QList<qsizetype> indices(count);
    std::iota(indices.begin(), indices.end(), qsizetype(0));
    QFutureWatcher<Result> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::mapped(indices, work));
    if (!watcher.isFinished())
        loop.exec();
    return watcher.future().results();
}
