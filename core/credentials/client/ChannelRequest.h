#pragma once

#include "core/credentials/client/SecretBuffer.h"

#include <optional>
#include <string_view>

// The askpass side of the answer channel: connects to the socket at path, makes sure
// the server runs as this user, sends the request identifier and a line feed and
// reads the secret until the server closes. None when the channel refuses, is gone,
// does not answer in time, sends nothing or more than SecretBuffer holds.
std::optional<SecretBuffer> requestFromChannel(std::string_view path, std::string_view requestID);
