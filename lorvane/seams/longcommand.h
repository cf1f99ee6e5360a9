#pragma once

// Marks a command that waits (for the network or the lemmatiser) while the
// windows stay responsive. Commands that would clash with it are ignored
// while one runs: they check running() first.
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
