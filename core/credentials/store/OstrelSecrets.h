#pragma once

#include "core/credentials/conversation/StoreFailure.h"

#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

// The application's whole interface to the desktop's Secret Service. Items are kept
// per service and account; a secret never goes to a plain file.
namespace OstrelSecrets {

// Fixed for all versions: changing it loses every stored credential.
QString service();

// "askpass-" followed by a canonical UUID in upper or lower case, nothing else.
bool validRequestID(const QString& id);

struct Lookup {
    // The item's secret; none when there is none, it is not valid UTF-8, or the
    // store could not be reached.
    std::optional<QString> secret;
    // Why the store could not be reached, when it could not.
    std::optional<StoreCause> failure;
};

// The item's secret and, where the store failed, why. A stop requested meanwhile
// ends a wait for the provider's question at once, with nothing found. Never throws.
Lookup lookup(const QString& account, std::stop_token stop = {});

// A lookup of account has read it to its end before in this process, and since the
// last askAgain: the provider's question about this program's access, where it asks
// one, has been put, and a new lookup of account will not wait for a person.
bool lookedUpBefore(const QString& account);

// lookup's secret; a failure is noted for the user's notice (StoreNotice). Never
// throws.
std::optional<QString> read(const QString& account);

// For the askpass answer: the secret of one-shot request id, removed from the store
// before it is returned. None, with nothing removed, when id is not a valid request
// identifier, there is no such item, it is locked or not valid UTF-8; none as well
// when the removal fails or is not carried out. Never throws.
std::optional<QString> takeOneShot(const QString& id);

// Stores secret under account id; the empty secret deletes the item (deleting a
// missing item succeeds). Throws ToolError "无法保存钥匙串凭据：<code>" or
// "无法移除钥匙串凭据：<code>", code one of StoreCause's values. A replacement or
// removal that the provider acknowledges but does not carry out is a failure too.
// Creating or replacing a profile credential in a locked store raises the provider's
// unlock prompt and waits for it (unlockWaiting is called, on the calling thread,
// when that wait starts); a stop requested meanwhile ends the wait at once, withdraws
// the prompt where the provider allows it, and throws CancellationError.
void save(const QString& secret, const QString& id, std::stop_token stop = {},
          const std::function<void()>& unlockWaiting = {});

// Stores a one-shot copy under request id in the provider's in-memory "session"
// collection, where the provider offers one, and returns true. Returns false, having
// stored nothing, when it offers none (the alias is gnome-keyring's own, not every
// provider has it). Throws like save.
bool keepOneShot(const QString& secret, const QString& id);

// For the program's end: a provider's question about this program's access that
// still waits for the user is withdrawn, and none is asked from now on, so that
// the end does not wait for an answer. Safe from any thread.
void withdrawQuestions();

// For an explicit request of the user: the provider's question about this program's
// access, once not granted, is asked again by the next read that needs it, and the
// notice about it is told again.
void askAgain();

} // namespace OstrelSecrets
