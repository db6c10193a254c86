// Runs one long child through ProcessRunner on a thread of its own, as the program
// does on its pool, and waits until it is killed. The child writes its pid to the
// file named by the first argument once it runs.
#include "core/runner/ProcessRunner.h"

#include <chrono>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const QString pidFile = QString::fromLocal8Bit(argv[1]);
    std::thread runner([pidFile] {
        ProcessRunner::execute(QStringLiteral("/bin/sh"),
                               {QStringLiteral("-c"),
                                QStringLiteral("echo $$ > \"$0.part\" && mv \"$0.part\" \"$0\" && "
                                               "exec sleep 600"),
                                pidFile},
                               {}, std::chrono::seconds(600));
    });
    runner.detach();
    for (;;)
        ::pause();
}
