#pragma once

#include <utility>

// Owns one file descriptor. close is never retried: Linux releases the descriptor
// even when close reports an error, and a retry could close a reused number.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept
        : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }

    // Gives up ownership, for a caller that must see close's own result.
    int release() noexcept { return std::exchange(m_fd, -1); }

    // Closes the owned descriptor, ignoring any failure, and takes fd instead.
    void reset(int fd = -1) noexcept;

private:
    int m_fd = -1;
};
