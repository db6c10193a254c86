// "rerazidevara-askpass <program> [prompt...]", started by the askpass wrapper that
// the running program writes. It answers from the running program's channel; where
// that program could not set one up, its one-shot item waits in the store, and this
// process becomes "<program> --askpass [prompt...]", which reads the store.
#include "core/credentials/client/AskpassReply.h"

#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    const auto handOver = [argc, argv](std::string_view) -> std::optional<SecretBuffer> {
        if (argc < 2 || argv[1][0] != '/')
            return std::nullopt;
        static char askpass[] = "--askpass";
        std::vector<char*> arguments{argv[1], askpass};
        arguments.insert(arguments.end(), argv + 2, argv + argc);
        arguments.push_back(nullptr);
        ::execv(argv[1], arguments.data());
        return std::nullopt;
    };
    return answerAskpassRequest(handOver);
}
