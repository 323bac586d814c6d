#pragma once
// The little that the XML readers need of an XML parser, so that they are written once over
// it, whatever the parser (expat, in xml_expat.cpp, on every system).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace w7p {

struct XmlEvent {
    enum class Kind { Start, End, Text };
    Kind kind;
    std::string_view ns;    // Start and End: the element's namespace URI, empty for none
    std::string_view name;  // Start and End: its local name
    std::string_view text;  // Text: character data, references and CDATA decoded; one run may come in pieces
    std::size_t line;       // 1-based
};

struct XmlError {
    std::size_t line;
    std::string message;
};

// The error's message for a document type declaration.
inline constexpr std::string_view kDoctypeRefused = "a document type declaration, which a playlist has no use for";

using XmlHandler = std::function<void(const XmlEvent&)>;

// Hands every element's start and end and all character data to handler, in document order,
// and says where the document stopped being well-formed, if it did. The text is UTF-8 whatever
// its declaration says. A document type declaration is an error: a playlist has no use for
// one, and entity definitions are the way to blow a small file up to gigabytes of text.
std::optional<XmlError> ParseXml(std::string_view text, const XmlHandler& handler);

}  // namespace w7p
