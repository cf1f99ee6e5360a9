#pragma once

#include <functional>

// A command that waits (for the network or the lemmatiser) while the windows
// stay responsive. The commands that would clash with it (another harvest,
// lemmatisation or import) are ignored while one runs.
class LongCommand {
public:
    LongCommand() { ++depth(); }
    ~LongCommand() { --depth(); }
    LongCommand(const LongCommand &) = delete;
    LongCommand &operator=(const LongCommand &) = delete;

    static bool running() { return depth() > 0; }

private:
    static int &depth()
    {
        static int value = 0;
        return value;
    }
};

// Runs a long command, unless one is running already (then nothing happens).
inline void runLongCommand(const std::function<void()> &body)
{
    if (LongCommand::running())
        return;
    const LongCommand busy;
    body();
}
