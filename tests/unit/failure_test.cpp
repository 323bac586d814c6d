/*
 * Checks how a caught exception becomes the class name and message that the host reads. FailureOf
 * runs a body that throws and returns what CurrentFailure makes of it; the result points at its
 * message, so the tests check how long that text lasts as well as what it says.
 */
#include "core/failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "core/host_string.h"

namespace w7p {
namespace {

RaisedFailure FailureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        // Has to be asked here, while the exception is still being handled.
        return CurrentFailure();
    }
    // Reached only when body returns; the empty strings let the caller's comparisons go on without
    // a null pointer.
    ADD_FAILURE() << "nothing was thrown";
    return {"", "", 0};
}

std::string MessageOf(const RaisedFailure& f) { return std::string(f.message, f.length); }

TEST(CurrentFailure, OnlyAFailedAllocationIsOutOfMemory) {
    // 303 bytes with zero bytes at both ends of the digits: a message cut at a zero byte would not
    // compare equal, which is why MessageOf goes by the length.
    const std::string longText = std::string("\0", 1) + std::string(300, '7') + std::string("\0x", 2);
    struct Case {
        const char* name;
        std::function<void()> body;
        std::string className, message;
    };
    // bad_array_new_length derives from bad_alloc and so is out of memory too, while length_error
    // is a logic_error and keeps its own text.
    const Case cases[] = {
        {"refused duration", [] { throw ConvertError(" 12x"); }, "EConvertError", "' 12x' is not a valid integer value"},
        {"empty duration", [] { throw ConvertError(""); }, "EConvertError", "'' is not a valid integer value"},
        {"long duration with zero bytes", [&] { throw ConvertError(longText); }, "EConvertError",
         "'" + longText + "' is not a valid integer value"},
        {"the core's own", [] { throw OutOfMemoryError{}; }, "EOutOfMemory", "Out of memory"},
        {"the runtime's", [] { throw std::bad_alloc(); }, "EOutOfMemory", "Out of memory"},
        {"array too long", [] { throw std::bad_array_new_length(); }, "EOutOfMemory", "Out of memory"},
        {"logic error", [] { throw std::logic_error("a substring past the end"); }, "Exception",
         "a substring past the end"},
        {"length error", [] { throw std::length_error("basic_string::_M_create"); }, "Exception",
         "basic_string::_M_create"},
        {"not an exception class", [] { throw 42; }, "Exception", "an exception of unknown type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RaisedFailure f = FailureOf(c.body);
        EXPECT_EQ(f.className, c.className);
        EXPECT_EQ(MessageOf(f), c.message);
    }
}

TEST(CurrentFailure, TheMessageLastsUntilTheNextFailure) {
    // Read after its handler has ended, as the host reads it; the sanitizers catch a freed one.
    const std::string text(1000, '9');
    // 1001 characters are more than a std::string keeps inside itself, so a message still owned by
    // the destroyed exception would lie in freed memory.
    const RaisedFailure first = FailureOf([&] { throw ConvertError(text + "x"); });
    EXPECT_EQ(MessageOf(first), "'" + text + "x' is not a valid integer value");
    const RaisedFailure second = FailureOf([] { throw std::runtime_error("second"); });
    EXPECT_EQ(MessageOf(second), "second");
}

TEST(ConvertError, TextIsTheDurationTextInsideTheMessage) {
    for (std::string_view text : {std::string_view(), std::string_view(" 1 "), std::string_view("a\0b", 3)}) {
        const ConvertError e(text);
        EXPECT_EQ(e.text(), text);
        EXPECT_EQ(e.message(), "'" + std::string(text) + "' is not a valid integer value");
    }
}

}  // namespace
}  // namespace w7p
