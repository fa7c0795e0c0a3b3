#pragma once
// Errors of the in-memory dataset layer.

#include <QString>

#include <stdexcept>

namespace ds {

// A failure with a message meant for the user (Japanese).
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// A silent abort: an event handler stops the operation that fired it. The
// operation's caller sees it; the user interface swallows it without a message.
class EAbort : public std::exception {
public:
    const char *what() const noexcept override { return "aborted"; }
};

[[noreturn]] inline void Abort()
{
    throw EAbort();
}

}  // namespace ds
