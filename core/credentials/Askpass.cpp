#include "core/credentials/Askpass.h"

#include "core/base/Errors.h"
#include "core/base/FileIO.h"
#include "core/credentials/OstrelSecrets.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// ssh shows whatever its askpass program writes to standard error, and GLib and
// libsecret may warn there; pointing descriptor 2 at the null device silences every
// writer at once. Done first, while this process is still single-threaded.
bool silenceStandardError() {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return false;
    const bool silenced = dup2(null, STDERR_FILENO) == STDERR_FILENO;
    if (null != STDERR_FILENO)
        close(null);
    return silenced;
}

} // namespace

int answerAskpass() {
    if (!silenceStandardError())
        return 1;
    // ssh closing its end early must end in status 1, not in death by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    const char* request = std::getenv("RERAZIDEVARA_ASKPASS_REQUEST");
    if (request == nullptr)
        return 1;
    const QString id = QString::fromUtf8(request);
    if (!OstrelSecrets::validRequestID(id))
        return 1;
    const std::optional<QString> secret = OstrelSecrets::read(id);
    if (!secret)
        return 1;
    // Consumed before it is answered: a second prompt of the same ssh run finds nothing.
    try {
        OstrelSecrets::save(QString(), id);
    } catch (const ToolError&) {
        return 1;
    }
    try {
        writeFully(STDOUT_FILENO, secret->toUtf8() + '\n', QString());
    } catch (const SystemError&) {
        return 1;
    }
    return 0;
}
