#pragma once
// Failures that end a command: a class whose name begins with E and that
// carries only a message. The program reports them at the command boundary.

#include <stdexcept>
#include <string>

namespace core {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

#define GLINTOR_DECLARE_EXCEPTION(Name)                                        \
    class Name : public ::core::Exception {                                    \
    public:                                                                    \
        explicit Name(const std::string& message) : ::core::Exception(message) {} \
    }

// A picture that cannot be made or read: too large, corrupt, unsupported.
GLINTOR_DECLARE_EXCEPTION(EInvalidImage);
// Opening a file failed ("File not found!", "Invalid cursor format.", ...).
GLINTOR_DECLARE_EXCEPTION(EOpenFile);
// The standard icon cannot hold the picture.
GLINTOR_DECLARE_EXCEPTION(EIcon);
// Writing a file failed; the message is the system's.
GLINTOR_DECLARE_EXCEPTION(EWriteFile);
// A GIF animation could not be written (its frames are not valid).
GLINTOR_DECLARE_EXCEPTION(EGIFError);

} // namespace core
