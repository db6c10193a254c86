#pragma once

#include <QString>

// The profile accounts whose secret a lookup of this process has already read to its
// end (since the provider was last told to ask again): the provider's question about
// this program's access, where it asks one, has been put for them, and a new lookup
// cannot raise it. Safe from any thread.
namespace LookedUpAccounts {

void add(const QString& account);
bool contains(const QString& account);
void clear();

} // namespace LookedUpAccounts
