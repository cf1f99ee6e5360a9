#pragma once

#include "batch/batchcommand.h"
#include "batch/checkcommand.h"
#include "batch/clustercommand.h"
#include "batch/wordstatcommand.h"

#include <QString>
#include <QStringList>

// The command line: `lorvane --batch FILE [--force] [--pause SECONDS]`,
// `lorvane --check TEXT --brief BRIEF.json [--json]`, `lorvane --cluster
// FILE [--method hard|soft] [--shared N] [--pause S] [--out CSV]`, `--help`
// and `--version`. Runs without any window or display.

// Whether the arguments ask for the command line rather than the windows:
// any long option, or -h or -v.
bool wantsCommandLine(int argc, char *argv[]);

// What the command line asks for, read and checked; nothing is run or read yet.
struct CommandLineOptions {
    enum class Command { Help, Version, Batch, Check, Cluster, Wordstat };
    Command command = Command::Help;
    QString text; // the help or the version, for Help and Version
    BatchCommand::Options batch;
    WordstatCommand::Options wordstat;
    CheckCommand::Options check;
    ClusterOptions cluster;
};

// Reads the arguments (the program's name first). Fails with a UsageError
// whose message says what is wrong, as `lorvane` prints it after "lorvane: ".
CommandLineOptions parseCommandLine(const QStringList &arguments);

// Runs the command line; returns the exit status: 0 all done, 1 a query
// failed, 2 a usage error or an unreadable list, 130 stopped by Ctrl+C.
int runCommandLine(int argc, char *argv[]);
