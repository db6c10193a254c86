#pragma once

#include "core/records/ServerProfile.h"
#include "tests/support/SshServer.h"

#include <functional>
#include <string>

// Profiles for the test sshd and the small steps every remote fault test needs.
namespace RemoteProfiles {

// Key login to server with key (its private key path), watching "ssh".
ServerProfile keyLogin(const SshServer& server, const SshServer::KeyPair& key,
                       const QString& name = QStringLiteral("测试服务器"));

// Scans and trusts the profile's host as a confirmed first connection would.
void trust(const ServerProfile& profile);

// The message of the ToolError that call throws; a readable complaint otherwise.
std::string toolErrorOf(const std::function<void()>& call);

} // namespace RemoteProfiles
