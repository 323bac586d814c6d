#pragma once
// The little that the XML readers (XSPF, WPL, ASX, B4S, the iTunes library) need of an XML
// parser, so that each is written once over it, whatever the parser (expat, in xml_expat.cpp,
// on every system).
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace w7p {

// Namespace declarations (xmlns, xmlns:x) are no attributes here.
struct XmlAttribute {
    std::string_view ns;  // empty for none, as for every attribute without a prefix
    std::string_view name;
    std::string_view value;  // references decoded
};

struct XmlEvent {
    enum class Kind { Start, End, Text };
    Kind kind;
    std::string_view ns;    // Start and End: the element's namespace URI, empty for none
    std::string_view name;  // Start and End: its local name
    std::string_view text;  // Text: character data, references and CDATA decoded; one run may come in pieces
    std::size_t line;       // 1-based
    std::span<const XmlAttribute> attributes = {};  // Start: in document order
};

// The value of the attribute of that local name and no namespace, or nullopt.
inline std::optional<std::string_view> AttributeOf(const XmlEvent& event, std::string_view name) {
    for (const XmlAttribute& attribute : event.attributes) {
        if (attribute.ns.empty() && attribute.name == name) return attribute.value;
    }
    return std::nullopt;
}

struct XmlError {
    std::size_t line;
    std::string message;
};

// The error's message for a document type declaration with definitions of its own.
inline constexpr std::string_view kDoctypeRefused =
    "a document type declaration with definitions of its own, which a playlist has no use for";
inline constexpr std::string_view kUndefinedEntity = "a reference to an undefined entity";

using XmlHandler = std::function<void(const XmlEvent&)>;

// Hands every element's start and end and all character data to handler, in document order,
// and says where the document stopped being well-formed, if it did. The text is UTF-8 (or
// UTF-16, by its byte-order mark or first characters) whatever its declaration says: a text
// in a code page that it names is read into UTF-8 first. A document type declaration with an
// internal subset is an error: a playlist has no use for one, and entity definitions are the
// way to blow a small file up to gigabytes of text. One that only names an external document
// type (as a property list's does) is passed over, never loaded; a reference to an entity
// that it might define, in text or in an attribute, is an error.
std::optional<XmlError> ParseXml(std::string_view text, const XmlHandler& handler);

}  // namespace w7p
