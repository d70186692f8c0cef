#pragma once

#include <QString>

#include <exception>

namespace Platform {

// An error raised inside the platform. The dispatcher shows Message() in the
// error box; nothing else in the program catches it.
class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }
    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// A text that is not a number of the asked form.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A masked edit left with empty positions after the user changed it.
class EDBEditError : public Exception {
public:
    using Exception::Exception;
};

} // namespace Platform
