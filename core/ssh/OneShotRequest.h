#pragma once

#include <QString>

#include <optional>

// Withdraws a one-shot askpass request from the credential store when the object
// goes, whatever the outcome of the run it served. The askpass answer may already
// have consumed it, and a store that refuses the deletion is ignored: neither may
// replace the run's own result.
class OneShotRequest {
public:
    explicit OneShotRequest(std::optional<QString> id);
    ~OneShotRequest();
    OneShotRequest(const OneShotRequest&) = delete;
    OneShotRequest& operator=(const OneShotRequest&) = delete;

private:
    std::optional<QString> m_id;
};
