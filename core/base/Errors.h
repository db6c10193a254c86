#pragma once

#include <QString>

#include <exception>
#include <string>

// Every failure that reaches the user derives from Failure: description() is the
// exact text the window shows, what() the same text as UTF-8.
class Failure : public std::exception {
public:
    explicit Failure(QString description);

    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_description;
    std::string m_utf8;
};

// A finished sentence composed by the application for the user.
class ToolError final : public Failure {
public:
    explicit ToolError(QString message);

    const QString& message() const noexcept { return description(); }
};

// The work was cancelled before it produced a result. Described by the C library's
// text for ECANCELED, "Operation canceled".
class CancellationError final : public Failure {
public:
    CancellationError();
};

// A failed system call: the C library's strerror text, prefixed with the path
// ("<path>: <text>") when one is given.
class SystemError final : public Failure {
public:
    explicit SystemError(int code, const QString& path = {});

    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// The user-facing description of any caught exception: a Failure's description,
// otherwise what() decoded as UTF-8.
QString describe(const std::exception& error);
