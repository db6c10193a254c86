#pragma once

#include "core/credentials/client/SecretBuffer.h"

#include <functional>
#include <optional>
#include <string_view>

// One askpass answer for ssh, as both answering programs give it: the askpass
// helper and the main program in "--askpass" mode.
//
// First the process is made safe to hold a secret: descriptors 0 to 2 occupied (a
// closed one taken by the null device), standard error silenced, no core dump and no
// access to its memory, SIGPIPE ignored. Then RERAZIDEVARA_ASKPASS_REQUEST must hold
// a valid request identifier. The secret comes from the running program's channel
// when RERAZIDEVARA_ASKPASS_CHANNEL names one, else from withoutChannel (given the
// request); it is written with one line feed to standard output, only if that is
// still the file it was at the start. Returns the process exit status: 0 when
// answered, 1 otherwise, with nothing written. Never writes to standard error.
using SecretSource = std::function<std::optional<SecretBuffer>(std::string_view request)>;
int answerAskpassRequest(const SecretSource& withoutChannel);
