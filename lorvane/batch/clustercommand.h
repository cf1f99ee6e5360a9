#pragma once

#include "keys/clusters.h"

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
    QString out = QStringLiteral("clusters.csv");
};

// Runs it; returns the exit status: 0 every key has its results, 1 some
// keys failed (listed with their reasons, and out of the groups), 2 a file
// that cannot be read or written, or a service not set; 130 when `stop`
// said so before the end (what was stored stays stored).
int runCluster(const ClusterOptions &options, const std::function<bool()> &stop);
