#pragma once
// Exceptions of the class library. Every failure that ends a user action is
// one of these, carrying the Spanish message that the application-wide error
// display shows.
#include "clib/Export.h"
#include <QString>
#include <exception>
#include <string>

class ZAFREL_OPR_EXPORT Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// A text that is not a valid integer, date or other typed value.
class ZAFREL_OPR_EXPORT EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A failure of a dataset, of the connection or of a statement.
class ZAFREL_OPR_EXPORT EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Ends an action silently: the event dispatch swallows it without a message.
class ZAFREL_OPR_EXPORT EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operación cancelada")) {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }
