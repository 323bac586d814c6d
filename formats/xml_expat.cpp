#include <expat.h>

#include <algorithm>
#include <memory>

#include "formats/xml_events.h"

namespace w7p {
namespace {

constexpr char kNamespaceSeparator = '\n';

struct Parse {
    XML_Parser parser;
    const XmlHandler& handler;
    bool doctype = false;

    std::size_t Line() const { return XML_GetCurrentLineNumber(parser); }

    void Element(XmlEvent::Kind kind, const XML_Char* qualified) {
        const std::string_view full(qualified);
        const std::size_t separator = full.rfind(kNamespaceSeparator);
        XmlEvent event{kind, {}, full, {}, Line()};
        if (separator != std::string_view::npos) {
            event.ns = full.substr(0, separator);
            event.name = full.substr(separator + 1);
        }
        handler(event);
    }
};

void OnStart(void* data, const XML_Char* name, const XML_Char**) {
    static_cast<Parse*>(data)->Element(XmlEvent::Kind::Start, name);
}

void OnEnd(void* data, const XML_Char* name) { static_cast<Parse*>(data)->Element(XmlEvent::Kind::End, name); }

void OnText(void* data, const XML_Char* text, int length) {
    auto* parse = static_cast<Parse*>(data);
    parse->handler({XmlEvent::Kind::Text, {}, {}, std::string_view(text, static_cast<std::size_t>(length)), parse->Line()});
}

void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* parse = static_cast<Parse*>(data);
    parse->doctype = true;
    XML_StopParser(parse->parser, XML_FALSE);
}

}  // namespace

std::optional<XmlError> ParseXml(std::string_view text, const XmlHandler& handler) {
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS("UTF-8", kNamespaceSeparator), XML_ParserFree);
    if (!parser) return XmlError{0, "out of memory"};
    Parse parse{parser.get(), handler};
    XML_SetUserData(parser.get(), &parse);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);

    // XML_Parse takes an int length; a text of any size goes in pieces.
    constexpr std::size_t kPiece = 1 << 20;
    do {
        const std::size_t size = std::min(text.size(), kPiece);
        const bool last = size == text.size();
        if (XML_Parse(parser.get(), text.data(), static_cast<int>(size), last) != XML_STATUS_OK) {
            if (parse.doctype) return XmlError{parse.Line(), std::string(kDoctypeRefused)};
            return XmlError{parse.Line(), XML_ErrorString(XML_GetErrorCode(parser.get()))};
        }
        text.remove_prefix(size);
    } while (!text.empty());
    return std::nullopt;
}

}  // namespace w7p
