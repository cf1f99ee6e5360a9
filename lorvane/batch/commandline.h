#pragma once

// The command line: `lorvane --batch FILE [--force] [--pause SECONDS]`,
// `lorvane --check TEXT --brief BRIEF.json [--json]`, `lorvane --cluster
// FILE [--method hard|soft] [--shared N] [--pause S] [--out CSV]`, `--help`
// and `--version`. Runs without any window or display.

// Whether the arguments ask for the command line rather than the windows:
// any long option, or -h or -v.
bool wantsCommandLine(int argc, char *argv[]);

// Runs the command line; returns the exit status: 0 all done, 1 a query
// failed, 2 a usage error or an unreadable list, 130 stopped by Ctrl+C.
int runCommandLine(int argc, char *argv[]);
