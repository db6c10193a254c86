#include "core/base/Errors.h"
#include "core/records/ProfileJson.h"

#include <cstdint>
#include <cstdlib>

// A servers.json of any content either decodes or fails with a ToolError; whatever
// decodes validates without crashing and survives a write and a second read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<ServerProfile> profiles;
    try {
        profiles = decodeProfiles(bytes);
    } catch (const ToolError&) {
        return 0;
    }
    for (const ServerProfile& profile : profiles) {
        try {
            profile.validate(false);
        } catch (const ToolError&) {
        }
    }
    if (decodeProfiles(encodeProfiles(profiles)) != profiles)
        std::abort();
    return 0;
}
