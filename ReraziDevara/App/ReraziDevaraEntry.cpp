#include "ReraziDevara/App/ReraziDevaraEntry.h"

#include "core/credentials/Askpass.h"

#include <algorithm>
#include <string_view>

int ReraziDevaraEntry::main(int argc, char** argv) {
    const auto isAskpass = [](const char* argument) {
        return std::string_view(argument) == "--askpass";
    };
    // Askpass mode creates no application object: ssh waits on us and nothing else
    // of the program is needed to answer one request.
    if (std::any_of(argv, argv + argc, isAskpass))
        return answerAskpass();
    return runWindowed(argc, argv);
}
