#pragma once
// The platform's exception hierarchy: one base class whose what() is the message,
// and the named classes the components raise.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class EListError : public Exception
{
    using Exception::Exception;
};

class EConvertError : public Exception
{
    using Exception::Exception;
};

class EStreamError : public Exception
{
    using Exception::Exception;
};

class EFilerError : public EStreamError
{
    using EStreamError::EStreamError;
};

class EReadError : public EFilerError
{
public:
    EReadError() : EFilerError("Stream read error") {}
    explicit EReadError(const std::string& message) : EFilerError(message) {}
};

class EWriteError : public EFilerError
{
public:
    EWriteError() : EFilerError("Stream write error") {}
    explicit EWriteError(const std::string& message) : EFilerError(message) {}
};

// A file that cannot be opened (or created); the message names the file.
class EFOpenError : public EStreamError
{
    using EStreamError::EStreamError;
};

class EFCreateError : public EFOpenError
{
    using EFOpenError::EFOpenError;
};
