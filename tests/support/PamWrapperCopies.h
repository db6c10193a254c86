#pragma once

#include <QByteArray>

// pam_wrapper, preloaded into a test sshd, copies the PAM configuration into a
// directory /tmp/pam.<letter> of each process that starts, and removes none when sshd
// ends: it recycles a copy only when a later process finds its pid dead.
namespace PamWrapperCopies {

// Removes the copies whose "owner" file holds owner and whose process is gone.
void removeFinished(const QByteArray& owner);

} // namespace PamWrapperCopies
