#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// $XDG_RUNTIME_DIR set to another value, or unset for none, for as long as the
// object lives.
class RuntimeOverride {
public:
    explicit RuntimeOverride(const std::optional<QByteArray>& value)
        : m_saved(qgetenv("XDG_RUNTIME_DIR")) {
        if (value)
            qputenv("XDG_RUNTIME_DIR", *value);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeOverride() { qputenv("XDG_RUNTIME_DIR", m_saved); }
    RuntimeOverride(const RuntimeOverride&) = delete;
    RuntimeOverride& operator=(const RuntimeOverride&) = delete;

private:
    QByteArray m_saved;
};
