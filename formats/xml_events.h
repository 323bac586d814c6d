#pragma once
// The little that the XML readers (XSPF, WPL, ASX, B4S, the iTunes library) need of an XML
// parser, so that each is written once over it, whatever the parser (expat, in xml_expat.h,
// on every system). Names, attributes and lines are looked at only where a reader asks, so
// that an event costs the reader next to nothing.
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace w7p {

// An element's or attribute's name as the parser holds it: "URI\nlocal" in a namespace, else
// the local name alone; a C string.
class XmlName {
public:
    static constexpr char kSeparator = '\n';
    explicit XmlName(const char* full) : full_(full) {}

    // Its local name is local and its namespace ns (the empty text: none).
    bool Is(std::string_view ns, std::string_view local) const {
        const char* at = full_;
        if (!ns.empty()) {
            if (std::strncmp(at, ns.data(), ns.size()) != 0 || at[ns.size()] != kSeparator) return false;
            at += ns.size() + 1;
        }
        return std::strncmp(at, local.data(), local.size()) == 0 && at[local.size()] == '\0';
    }
    // Its local name when its namespace is ns (the empty text: none), else nullopt: the
    // namespace looked at once for all the names that a reader compares. The name is measured
    // once; a namespace that the caller names as a constant is compared inline.
    std::optional<std::string_view> LocalIn(std::string_view ns) const {
        const std::string_view full(full_);
        if (ns.empty()) {
            if (full.find(kSeparator) != std::string_view::npos) return std::nullopt;
            return full;
        }
        if (full.size() <= ns.size() || full[ns.size()] != kSeparator || !full.starts_with(ns)) return std::nullopt;
        return full.substr(ns.size() + 1);
    }
    // Its namespace, the empty text for none, and its local name.
    std::string_view Namespace() const {
        const char* separator = std::strrchr(full_, kSeparator);
        return separator ? std::string_view(full_, static_cast<std::size_t>(separator - full_)) : std::string_view();
    }
    std::string_view Local() const {
        const char* separator = std::strrchr(full_, kSeparator);
        return separator ? separator + 1 : full_;
    }

private:
    const char* full_;
};

// A start tag's attributes in document order: name and value, each a C string, the values
// with their references decoded. Namespace declarations (xmlns, xmlns:x) are none of them.
class XmlAttributes {
public:
    explicit XmlAttributes(const char* const* pairs = nullptr) : pairs_(pairs) {}

    // The value of the attribute of that local name and no namespace, or nullopt.
    std::optional<std::string_view> Find(std::string_view name) const {
        for (const char* const* at = pairs_; at && at[0]; at += 2) {
            if (XmlName(at[0]).Is({}, name)) return std::string_view(at[1]);
        }
        return std::nullopt;
    }
    // Calls each(name, value) for each attribute in turn.
    template <class Each>
    void ForEach(Each each) const {
        for (const char* const* at = pairs_; at && at[0]; at += 2) each(XmlName(at[0]), std::string_view(at[1]));
    }

private:
    const char* const* pairs_;
};

// Where the parser stands in the text parsed, for the event in hand: its offset (what a
// reader keeps of a place that it may have to name later) and its line, counted only when asked.
class XmlPlace {
public:
    // Bytes before the event's start in the text parsed (UTF-8, where the text was UTF-16).
    virtual std::size_t Offset() const = 0;
    // The 1-based line of an offset of the text parsed; of the event's own by default.
    virtual std::size_t LineAt(std::size_t offset) const = 0;
    std::size_t Line() const { return LineAt(Offset()); }
    // Where the text of a character data event stands as it is in the text that was handed to
    // the parser, byte for byte (no reference or line break was made of it), so that a reader
    // can point into that text rather than copy it; else the empty text.
    virtual std::string_view Verbatim(std::string_view piece) const = 0;

protected:
    ~XmlPlace() = default;
};

// An element's start (with its attributes) or its end.
struct XmlElement {
    XmlName name;
    XmlAttributes attributes;
    const XmlPlace& place;
};

struct XmlError {
    std::size_t line;
    std::string message;
};

// The error's message for a document type declaration with definitions of its own.
inline constexpr std::string_view kDoctypeRefused =
    "a document type declaration with definitions of its own, which a playlist has no use for";
inline constexpr std::string_view kUndefinedEntity = "a reference to an undefined entity";

}  // namespace w7p
