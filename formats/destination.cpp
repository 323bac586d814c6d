/*
 * A Destination's value is the index into both arrays of names, and DestinationNamed casts an
 * index back to the enum, so the arrays and the enum must keep the same order and length.
 */
#include "formats/destination.h"

#include "formats/format_text.h"

namespace w7p {
namespace {

// By Destination's values, in order.
constexpr std::string_view kNames[] = {"windows", "linux", "mac"};
constexpr std::string_view kShown[] = {"Windows", "Linux", "a Mac"};

}  // namespace

std::string_view DestinationName(Destination destination) { return kNames[static_cast<int>(destination)]; }
std::string_view DestinationShown(Destination destination) { return kShown[static_cast<int>(destination)]; }
std::span<const std::string_view> DestinationNameList() { return kNames; }

std::optional<Destination> DestinationNamed(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        // Matches the names in kNames, not those in kShown: "MAC" is found, "a Mac" is not.
        if (EqualsNoCase(name, kNames[i])) return static_cast<Destination>(i);
    }
    return std::nullopt;
}

std::string DestinationNames() {
    std::string names;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        if (i > 0) names += i + 1 == std::size(kNames) ? " or " : ", ";
        names += kNames[i];
    }
    return names;
}

}  // namespace w7p
