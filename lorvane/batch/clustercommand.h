#pragma once

#include "keys/clusters.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <cstdio>
#include <functional>

// `lorvane --cluster FILE [--method hard|soft] [--shared N] [--pause S]
// [--out CSV]`: the keys of FILE (one a line, an optional ";frequency";
// decoded as the batch's query list) grouped by their search results as the
// window "Кластеры" groups them, the CSV written to CSV (default
// clusters.csv in the working folder; "-": standard output, the progress
// lines then go to standard error).
struct ClusterOptions {
    QString keysFile;
    ClusterMethod method = ClusterMethod::Soft;
    int shared = defaultShared;
    int pauseMs = 0;
    bool deferred = false; // the keys missing from serp.sqlite through Yandex Search API's deferred search
    QString out = QStringLiteral("clusters.csv");
};

// Runs it; returns the exit status: 0 every key has its results, 1 some
// keys failed (listed with their reasons, and out of the groups), 2 a file
// that cannot be read or written, or a service not set; 130 when "Стоп"
// (Ctrl+C) came before the end (what was stored stays stored).
int runCluster(const ClusterOptions &options);

// The command of `--cluster`, its options read from the command line.
class ClusterCommand {
public:
    // Its own options, with their help.
    static QList<QCommandLineOption> options();
    // Whether the line asks for it: any of its options.
    static bool wanted(const QCommandLineParser &parser);
    // Its options; `pauseMs` is the line's --pause. Fails with a UsageError
    // for a value of the wrong kind or another command's option.
    static ClusterOptions read(const QCommandLineParser &parser, int pauseMs);

    explicit ClusterCommand(const ClusterOptions &options) : m_options(options) {}
    // Groups the keys, in the folders set up; Ctrl+C ends it after the key under way.
    int run() const;

private:
    ClusterOptions m_options;
};
