/*
 * Implements ParseXml over expat. ParseXml registers the callbacks with a Parse as their user
 * data; while XML_Parse runs, they turn what expat hands them into events and call the handler at
 * once, so an event's views hold only during that call. A callback that refuses the document notes
 * the reason in Parse::stop and stops the parser, which makes XML_Parse fail.
 */
#include <expat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "formats/xml_events.h"

namespace w7p {
namespace {

// No XML name can hold a line break, so the last one in a name from expat marks where the local
// name begins.
constexpr char kNamespaceSeparator = '\n';

// A name as expat hands it out: "URI\nlocal" with a namespace, else the local name alone.
std::pair<std::string_view, std::string_view> Split(std::string_view full) {
    const std::size_t separator = full.rfind(kNamespaceSeparator);
    if (separator == std::string_view::npos) return {{}, full};
    return {full.substr(0, separator), full.substr(separator + 1)};
}

struct Parse {
    XML_Parser parser;
    const XmlHandler& handler;
    const char* stop = nullptr;  // why the parse was stopped, if it was
    std::vector<XmlAttribute> attributes;

    std::size_t Line() const { return XML_GetCurrentLineNumber(parser); }

    void Element(XmlEvent::Kind kind, const XML_Char* qualified) {
        const auto [ns, name] = Split(qualified);
        handler({kind, ns, name, {}, Line(), attributes});
    }

    // The pointer is kept without its length and later read as a C string, so why must end in a
    // null and outlive the parse, as the string constants passed here do.
    void Stop(std::string_view why) {
        stop = why.data();
        XML_StopParser(parser, XML_FALSE);
    }
};

void OnStart(void* data, const XML_Char* name, const XML_Char** pairs) {
    auto* parse = static_cast<Parse*>(data);
    parse->attributes.clear();
    // Names and values alternate, and a null name ends the list.
    for (; pairs[0]; pairs += 2) {
        const auto [ns, local] = Split(pairs[0]);
        parse->attributes.push_back({ns, local, pairs[1]});
    }
    parse->Element(XmlEvent::Kind::Start, name);
    // End events go through Element too and must not carry the attributes of the last start tag.
    parse->attributes.clear();
}

void OnEnd(void* data, const XML_Char* name) { static_cast<Parse*>(data)->Element(XmlEvent::Kind::End, name); }

void OnText(void* data, const XML_Char* text, int length) {
    auto* parse = static_cast<Parse*>(data);
    parse->handler({XmlEvent::Kind::Text, {}, {}, std::string_view(text, static_cast<std::size_t>(length)), parse->Line()});
}

void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int internalSubset) {
    // Expat calls this before it reads the definitions, so none of their entities is ever
    // expanded.
    if (internalSubset) static_cast<Parse*>(data)->Stop(kDoctypeRefused);
}

// Only after a document type that is never loaded can a reference name an entity unknown.
void OnSkippedEntity(void* data, const XML_Char*, int) { static_cast<Parse*>(data)->Stop(kUndefinedEntity); }

}  // namespace

std::optional<XmlError> ParseXml(std::string_view text, const XmlHandler& handler) {
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS("UTF-8", kNamespaceSeparator), XML_ParserFree);
    if (!parser) return XmlError{0, "out of memory"};
    Parse parse{parser.get(), handler, nullptr, {}};
    XML_SetUserData(parser.get(), &parse);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
    // Without this handler expat would pass over such a reference in the text and report no error.
    XML_SetSkippedEntityHandler(parser.get(), OnSkippedEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_Parse takes an int length; a text of any size goes in pieces.
    constexpr std::size_t kPiece = 1 << 20;
    // The body runs once even for an empty text, since only a call marked as last makes expat
    // report a missing root element. A text of 2,500,000 bytes goes in as 1,048,576 twice and then
    // 402,848 with last set.
    do {
        const std::size_t size = std::min(text.size(), kPiece);
        const bool last = size == text.size();
        if (XML_Parse(parser.get(), text.data(), static_cast<int>(size), last) != XML_STATUS_OK) {
            // Asked first, because expat's own code would only say that the parsing was aborted.
            if (parse.stop) return XmlError{parse.Line(), parse.stop};
            return XmlError{parse.Line(), XML_ErrorString(XML_GetErrorCode(parser.get()))};
        }
        text.remove_prefix(size);
    } while (!text.empty());
    return std::nullopt;
}

}  // namespace w7p
