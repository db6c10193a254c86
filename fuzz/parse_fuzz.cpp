#include "core/base/Errors.h"
#include "core/metrics/MetricScript.h"
#include "core/runner/CommandOutput.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

// Any output a server can send must either parse into a snapshot that keeps the
// record's invariants or fail with the protocol's own error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CommandOutput output;
    output.data = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const ServerSnapshot snapshot = MetricScript::parse(output.text());
        const bool sane =
            snapshot.memoryTotalKB > 0 && snapshot.diskTotalKB > 0 &&
            snapshot.memoryAvailableKB <= snapshot.memoryTotalKB &&
            snapshot.diskUsedKB <= snapshot.diskTotalKB && snapshot.uptime >= 0 &&
            std::isfinite(snapshot.uptime) &&
            (!snapshot.cpuPercent || (*snapshot.cpuPercent >= 0 && *snapshot.cpuPercent <= 100));
        if (!sane)
            std::abort();
        (void)snapshot.uptimeText();
    } catch (const ToolError&) {
    }
    return 0;
}
