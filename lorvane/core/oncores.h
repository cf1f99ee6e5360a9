#pragma once

#include <QList>
#include <QtConcurrent/QtConcurrentMap>
#include <functional>
#include <numeric>

// Runs work(0) … work(count - 1) on the machine's cores and gives the results
// in that order. The caller waits without an event loop of its own: the
// work takes a fraction of a second, and nothing else (a "Стоп", another
// command) can run in the middle of a step. `work` must not throw and must
// write nothing that another call reads.
template <typename Result>
QList<Result> onCores(qsizetype count, const std::function<Result(qsizetype index)> &work)
{
    QList<qsizetype> indices(count);
    std::iota(indices.begin(), indices.end(), qsizetype(0));
    QFuture<Result> results = QtConcurrent::mapped(indices, work);
    results.waitForFinished();
    return results.results();
}
