#pragma once
// The system whose players will play a playlist, which decides how it is written: the text
// of the formats that have a choice, the separators of relative paths, and which paths a
// player there can open at all.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/paths.h"

namespace w7p {

// A Mac takes Linux's rules: POSIX paths, "/" alone between names, UTF-8 text.
enum class Destination { Windows, Linux, Mac };

// As --for takes them: "windows", "linux", "mac".
std::string_view DestinationName(Destination destination);
// As messages say them: "Windows", "Linux", "a Mac".
std::string_view DestinationShown(Destination destination);
// The names, in order.
std::span<const std::string_view> DestinationNameList();
std::optional<Destination> DestinationNamed(std::string_view name);
// "windows, linux or mac", for messages and help.
std::string DestinationNames();

inline bool IsPosix(Destination destination) { return destination != Destination::Windows; }

// What the paths say, told one at a time: Windows when every one that says anything is a
// Windows path, Linux when one is a POSIX path, nothing when none says anything.
class DestinationGuess {
public:
    void Add(PathSystem system) {
        windows_ = windows_ || system == PathSystem::Windows;
        posix_ = posix_ || system == PathSystem::Posix;
    }
    // Nothing more can change it.
    bool Settled() const { return posix_; }
    std::optional<Destination> Result() const {
        if (posix_) return Destination::Linux;
        if (windows_) return Destination::Windows;
        return std::nullopt;
    }

private:
    bool windows_ = false, posix_ = false;
};

}  // namespace w7p
