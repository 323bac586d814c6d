#pragma once
// What a host is told when a call fails: the host runtime's class name and a message.
#include <cstddef>
#include <string>
#include <string_view>

namespace w7p {

// Thrown when a tag line's duration text does not convert. The whole message is made
// when it is thrown, before the reader stores anything: a message that cannot be made is
// an out-of-memory failure like any other, never a part of the text.
class ConvertError {
public:
    explicit ConvertError(std::string_view text);
    const std::string& message() const noexcept { return message_; }
    // The duration text, as it stands in the message.
    std::string_view text() const noexcept;

private:
    std::string message_;
};

// A failure as the plug-in raises it to the host; the texts are not owned (see CurrentFailure).
struct RaisedFailure {
    const char* className;
    const char* message;
    std::size_t length;  // of message, which may hold a zero byte
};

// An exception that the plug-in raised, as a host caught it: its class name and message.
// Thrown on when it ends the work, as its heap running out does.
struct PluginFault {
    std::string className;
    std::string message;
};

// Inside a catch: the failure for the exception being handled. EOutOfMemory only for a
// failed allocation; any other fault says what it was. The exception is kept until the
// next call, and its message is handed out where it stands, so that nothing needs memory.
RaisedFailure CurrentFailure() noexcept;

}  // namespace w7p
