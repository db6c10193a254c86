#pragma once

#include <QString>

#include <optional>

// What the command line asks of the windowed modes.
struct LaunchOptions {
    // "--snapshot" anywhere: the model shows its sample data.
    bool preview = false;
    // The argument after the first "--snapshot": take a picture there and quit.
    std::optional<QString> snapshotPath;

    // Compares whole arguments exactly, the program's own path included.
    static LaunchOptions parse(int argc, char** argv);
};
