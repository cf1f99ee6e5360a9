#pragma once

#include "batch/batchrun.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <cstdio>

// `lorvane --batch FILE [--force] [--pause SECONDS] [--terms N] [--plan themes]`:
// a brief for each query of the list (see BatchRun).
class BatchCommand {
public:
    struct Options {
        QString listFile;
        BatchOptions batch;
    };

    // Its own options, with their help.
    static QList<QCommandLineOption> options();
    // Refuses its options where they do not belong or hold a value of the wrong kind.
    static void checkOptions(const QCommandLineParser &parser);
    // Its options from the parsed line; `pauseMs` is the line's --pause.
    static Options read(const QCommandLineParser &parser, int pauseMs);

    explicit BatchCommand(const Options &options) : m_options(options) {}
    // Makes the briefs, a line a query on `out`, in the folders set up; returns
    // the exit status (BatchRun::run(), 2 for a list that cannot be read).
    int run(std::FILE *out) const;

private:
    Options m_options;
};
