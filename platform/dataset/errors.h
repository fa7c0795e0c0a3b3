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

// Text that does not read as a value of the field's type ("8x.5" for a
// number, "abc" for a date).
class ConvertError : public DataSetError {
public:
    using DataSetError::DataSetError;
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
