#pragma once

#include <QStringList>

// The accounts of every one-shot askpass item ("askpass-…") that the test keyring
// holds under OstrelSecrets::service(), read directly through libsecret. Throws
// std::runtime_error when the Secret Service cannot be reached.
QStringList askpassAccounts();
