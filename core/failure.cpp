#include "core/failure.h"

#include <exception>
#include <new>

#include "core/host_string.h"

namespace w7p {
namespace {

constexpr std::string_view kConvertPrefix = "'";
constexpr std::string_view kConvertSuffix = "' is not a valid integer value";

RaisedFailure Constant(const char* className, std::string_view message) {
    return {className, message.data(), message.size()};
}

// The last failure's exception lives on here until the next one replaces it. At namespace
// scope, not in the function: a function's static needs the runtime's guard, which brings
// in its threads layer, and the plug-in links none.
std::exception_ptr kept;

}  // namespace

ConvertError::ConvertError(std::string_view text) {
    const std::size_t frame = kConvertPrefix.size() + kConvertSuffix.size();
    if (text.size() > message_.max_size() - frame) throw OutOfMemoryError{};
    message_.reserve(kConvertPrefix.size() + text.size() + kConvertSuffix.size());
    message_.append(kConvertPrefix).append(text).append(kConvertSuffix);
}

std::string_view ConvertError::text() const noexcept {
    return std::string_view(message_).substr(kConvertPrefix.size(),
                                             message_.size() - kConvertPrefix.size() - kConvertSuffix.size());
}

RaisedFailure CurrentFailure() noexcept {
    kept = std::current_exception();
    try {
        throw;  // the very exception being handled, so that its message stays where kept holds it
    } catch (const ConvertError& e) {
        return {"EConvertError", e.message().data(), e.message().size()};
    } catch (const OutOfMemoryError&) {
        return Constant("EOutOfMemory", "Out of memory");
    } catch (const std::bad_alloc&) {
        return Constant("EOutOfMemory", "Out of memory");
    } catch (const std::exception& e) {
        return {"Exception", e.what(), std::char_traits<char>::length(e.what())};
    } catch (...) {
        return Constant("Exception", "an exception of unknown type");
    }
}

}  // namespace w7p
