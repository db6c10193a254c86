#pragma once

#include "core/credentials/conversation/StoreFailure.h"

#include <exception>

// KWallet 5 and libsecret disagree about one session key in 256 of those they agree
// on: KWallet drops a leading zero byte of the shared secret that libsecret keeps.
// The session opens, but neither side can read what the other encrypts: the
// secrets that come back cannot be decoded, and KWallet refuses the ones sent to it
// ("Can't find session"). Nothing was read or changed then, and a fresh session
// brings a fresh key.
class UnsharedSession final : public std::exception {
public:
    const char* what() const noexcept override { return "the session's key is not shared"; }
};

// How many sessions, each with a fresh random key, an exchange gets before a refused
// or unshared key counts as the provider's answer: all of them bad by chance has
// odds of 1 in 2^32.
inline constexpr int sessionAttempts = 4;

// Runs exchange (which opens a conversation of its own) again while its session
// turns out not to be shared; past sessionAttempts, the service is not understood.
template <typename Exchange> auto inFreshSessions(const Exchange& exchange) {
    for (int attempt = 1;; ++attempt) {
        try {
            return exchange();
        } catch (const UnsharedSession&) {
            if (attempt == sessionAttempts)
                throw StoreFailure(StoreCause::notUnderstood);
        }
    }
}
