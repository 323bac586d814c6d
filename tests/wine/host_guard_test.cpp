// Our host's guard around plug-in calls: the plug-in's failure comes back as a value,
// guards nest, and the guard leaves the thread's exception chain as it found it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/wine/test_support.h"

namespace w7p::test {
namespace {

// Raises W7P_EXCEPTION_CODE as a noncontinuable Windows exception whose two arguments are the
// class name and message pointers, standing in for a failing plug-in call. The tests run it inside
// host::Catching and compare the returned fault with those strings. Each test takes ChainHead()
// first and compares it after the guard has ended, whether by a fault, a normal return or a C++
// throw.
void RaiseFailure(const char* className, const char* message) {
    const ULONG_PTR args[2] = {reinterpret_cast<ULONG_PTR>(className), reinterpret_cast<ULONG_PTR>(message)};
    RaiseException(W7P_EXCEPTION_CODE, EXCEPTION_NONCONTINUABLE, 2, args);
}

TEST(HostGuard, TurnsTheRaisedFailureIntoAValue) {
    void* const head = ChainHead();
    int after = 0;
    auto failure = host::Catching([&] {
        RaiseFailure("EConvertError", "'x' is not a valid integer value");
        ++after;
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->className, "EConvertError");
    EXPECT_EQ(failure->message, "'x' is not a valid integer value");
    EXPECT_EQ(after, 0);
    EXPECT_EQ(ChainHead(), head);
    EXPECT_FALSE(host::Catching([] {}));
    EXPECT_EQ(ChainHead(), head);
}

TEST(HostGuard, GuardsNest) {
    void* const head = ChainHead();
    std::optional<PluginFault> inner;
    auto outer = host::Catching([&] {
        // The inner guard ends with a value, so the lambda goes on to the second raise, and that
        // one alone reaches the outer guard.
        inner = host::Catching([] { RaiseFailure("EOutOfMemory", "Out of memory"); });
        RaiseFailure("EConvertError", "outer");
    });
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->className, "EOutOfMemory");
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->message, "outer");
    EXPECT_EQ(ChainHead(), head);
}

TEST(HostGuard, ACppExceptionPassesThroughAndTheGuardIsGone) {
    void* const head = ChainHead();
    EXPECT_THROW(host::Catching([] { throw std::runtime_error("host's own"); }), std::runtime_error);
    EXPECT_EQ(ChainHead(), head);
    // Raising again after the throw shows that a new guard on the same thread still works.
    auto failure = host::Catching([] { RaiseFailure("EConvertError", "later"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "later");
}

}  // namespace
}  // namespace w7p::test
