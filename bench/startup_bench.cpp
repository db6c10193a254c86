// Start-up and memory: the built program in snapshot mode writing its PNG, against
// bench/minimal_window doing the same with one empty window. Both wait 1.0 s before
// the picture; that wait is taken off the times. Runs under
// tests/support/run-test.sh --isolated.
#include "bench/DirectRun.h"
#include "bench/SideBySide.h"
#include "tests/support/Spawn.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace {

constexpr double fixedWaitMilliseconds = 1000;

struct Variant {
    const char* program;
    std::vector<double> peakMiB;
};

} // namespace

int main() {
    const QTemporaryDir directory;
    if (!directory.isValid())
        return 1;
    const QString picture = directory.filePath(QStringLiteral("window.png"));
    const std::vector<std::string> environment =
        environmentWith({{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});

    // Starts the program once and returns its time less the fixed wait, keeping its
    // peak resident memory.
    const auto sample = [&](Variant& variant, std::vector<std::string> argv) {
        QFile::remove(picture);
        const double elapsed = SideBySide::milliseconds([&] {
            const DirectRun run = DirectRun::run(argv, environment);
            if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || !QFile::exists(picture)) {
                std::fprintf(stderr, "%s failed: %s\n", variant.program, run.output.c_str());
                std::abort();
            }
            variant.peakMiB.push_back(static_cast<double>(run.peakResidentKiB) / 1024);
        });
        return elapsed - fixedWaitMilliseconds;
    };

    Variant ours{RERAZIDEVARA_BINARY, {}};
    Variant minimal{MINIMAL_WINDOW_BINARY, {}};
    const std::string to = picture.toStdString();
    const SideBySide time{"start-up: snapshot to PNG, less 1 s", "rerazidevara --snapshot",
                          "minimal_window", 1.3, 15};
    time.runSamples(
        [&] {
            return sample(ours, {ours.program, "--snapshot", to});
        },
        [&] {
            return sample(minimal, {minimal.program, to});
        });

    SideBySide memory{"start-up: peak resident memory", "rerazidevara --snapshot", "minimal_window",
                      1.3};
    memory.unit = "MiB";
    memory.report(ours.peakMiB, minimal.peakMiB);
    return 0;
}
