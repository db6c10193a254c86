#include "ReraziDevara/App/LaunchOptions.h"

#include <string_view>

LaunchOptions LaunchOptions::parse(int argc, char** argv) {
    LaunchOptions options;
    for (int index = 0; index < argc; ++index) {
        if (std::string_view(argv[index]) != "--snapshot")
            continue;
        options.preview = true;
        if (index + 1 < argc)
            options.snapshotPath = QByteArray(argv[index + 1]);
        break;
    }
    return options;
}
