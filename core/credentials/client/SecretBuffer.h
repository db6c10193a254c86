#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

// The bytes of one secret, in a buffer of fixed size allocated once, so that adding
// to it never leaves a moved-away copy behind; overwritten when it goes. Move-only.
class SecretBuffer {
public:
    // Far above any password or pass-phrase; a peer sending more is not ours.
    static constexpr std::size_t capacity = std::size_t{1} << 20;

    SecretBuffer();
    ~SecretBuffer();
    SecretBuffer(SecretBuffer&& other) noexcept;
    SecretBuffer& operator=(SecretBuffer&& other) noexcept;
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;

    // Appends bytes; false, with nothing appended, when they would pass capacity.
    bool append(std::string_view bytes) noexcept;

    std::string_view view() const noexcept { return {m_bytes.get(), m_size}; }
    bool empty() const noexcept { return m_size == 0; }

private:
    void wipe() noexcept;

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
};
