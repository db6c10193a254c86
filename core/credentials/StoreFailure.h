#pragma once

#include <exception>

// A refused or failed Secret Service call inside the credential store, carrying the
// GError code that the user-facing messages report. Never leaves OstrelSecrets.
class StoreFailure final : public std::exception {
public:
    explicit StoreFailure(int code) noexcept
        : m_code(code) {}

    int code() const noexcept { return m_code; }
    const char* what() const noexcept override { return "Secret Service call failed"; }

private:
    int m_code;
};
