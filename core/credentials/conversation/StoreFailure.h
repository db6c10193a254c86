#pragma once

#include <exception>

// A refused or failed Secret Service exchange inside the credential store. The
// number a user sees after "无法保存钥匙串凭据：" or "无法移除钥匙串凭据：" is the
// cause's own fixed value below, never a GError code: those repeat across GError
// domains ("2" is both a missing service and a locked item), so a bug report could
// not tell them apart. README lists the same table.
enum class StoreCause : int {
    noService = 1,     // no session bus, nothing on it provides the Secret Service, or it ended
    noAnswer = 2,      // the service answers nothing, not even a ping, within its time
    locked = 3,        // the collection or item is locked and stays locked
    noCollection = 4,  // the provider offers no collection to keep the item in
    refused = 5,       // the service refused the request
    notUnderstood = 6, // the service does not know the call or its arguments
    stillThere = 7,    // a removal reported success, yet the item is still there
    stillOld = 8,      // a save reported success, yet the item holds another secret
    noChannel = 9,     // the private channel for a one-shot answer could not be set up
    other = 10,        // anything else the service or the bus reported
    notGranted = 11,   // the provider's question about this program's access was not allowed
};

// Never leaves the credential store: it becomes the user-facing ToolError there.
class StoreFailure final : public std::exception {
public:
    explicit StoreFailure(StoreCause cause) noexcept
        : m_cause(cause) {}

    StoreCause cause() const noexcept { return m_cause; }
    int code() const noexcept { return static_cast<int>(m_cause); }
    const char* what() const noexcept override { return "Secret Service call failed"; }

private:
    StoreCause m_cause;
};
