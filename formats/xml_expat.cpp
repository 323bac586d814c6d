#include <expat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "formats/encodings.h"
#include "formats/xml_events.h"
#include "formats/xml_text.h"

namespace w7p {
namespace {

constexpr char kNamespaceSeparator = '\n';

// A name as expat hands it out: "URI\nlocal" with a namespace, else the local name alone.
std::pair<std::string_view, std::string_view> Split(std::string_view full) {
    const std::size_t separator = full.rfind(kNamespaceSeparator);
    if (separator == std::string_view::npos) return {{}, full};
    return {full.substr(0, separator), full.substr(separator + 1)};
}

// Where the tag holds a reference to an entity beyond XML's five, or npos. Every "&" in a tag
// that the parser took begins a reference, and no entity that one could name is defined.
std::size_t EntityReference(std::string_view tag) {
    for (std::size_t at = tag.find('&'); at != std::string_view::npos; at = tag.find('&', at + 1)) {
        if (at + 1 < tag.size() && tag[at + 1] == '#') continue;
        const std::string_view name = tag.substr(at + 1, tag.find(';', at) - at - 1);
        if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos") return at;
    }
    return std::string_view::npos;
}

struct Parse {
    XML_Parser parser;
    const XmlHandler& handler;
    std::string_view text;
    const char* stop = nullptr;  // why the parse was stopped, if it was
    std::size_t stopLine = 0;
    // After a document type that names one to load, the parser drops a reference to an entity
    // unknown in an attribute, where in text it says so; the reader must say so of both.
    bool doctype = false;
    std::vector<XmlAttribute> attributes;

    std::size_t Line() const { return XML_GetCurrentLineNumber(parser); }

    // Once stopped, the parser may still hand out an event or two; the reader sees none.
    void Element(XmlEvent::Kind kind, const XML_Char* qualified) {
        if (stop) return;
        const auto [ns, name] = Split(qualified);
        handler({kind, ns, name, {}, Line(), attributes});
    }

    void Stop(std::string_view why, std::size_t lines = 0) {
        stop = why.data();
        stopLine = Line() + lines;
        XML_StopParser(parser, XML_FALSE);
    }
};

void OnStart(void* data, const XML_Char* name, const XML_Char** pairs) {
    auto* parse = static_cast<Parse*>(data);
    if (parse->doctype) {
        const std::string_view tag = parse->text.substr(static_cast<std::size_t>(XML_GetCurrentByteIndex(parse->parser)),
                                                        static_cast<std::size_t>(XML_GetCurrentByteCount(parse->parser)));
        if (const std::size_t at = EntityReference(tag); at != std::string_view::npos) {
            return parse->Stop(kUndefinedEntity, LineOfOffset(tag, at) - 1);
        }
    }
    parse->attributes.clear();
    for (; pairs[0]; pairs += 2) {
        const auto [ns, local] = Split(pairs[0]);
        parse->attributes.push_back({ns, local, pairs[1]});
    }
    parse->Element(XmlEvent::Kind::Start, name);
    parse->attributes.clear();
}

void OnEnd(void* data, const XML_Char* name) { static_cast<Parse*>(data)->Element(XmlEvent::Kind::End, name); }

void OnText(void* data, const XML_Char* text, int length) {
    auto* parse = static_cast<Parse*>(data);
    if (parse->stop) return;
    parse->handler({XmlEvent::Kind::Text, {}, {}, std::string_view(text, static_cast<std::size_t>(length)), parse->Line()});
}

void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int internalSubset) {
    auto* parse = static_cast<Parse*>(data);
    parse->doctype = true;
    if (internalSubset) parse->Stop(kDoctypeRefused);
}

// Only after a document type that is never loaded can a reference name an entity unknown.
void OnSkippedEntity(void* data, const XML_Char*, int) { static_cast<Parse*>(data)->Stop(kUndefinedEntity); }

}  // namespace

std::optional<XmlError> ParseXml(std::string_view text, const XmlHandler& handler) {
    // UTF-16 is read as the UTF-8 that it stands for, so that positions in the text are those
    // of the parser's.
    std::string utf8;
    ByteOrderMark utf16 = ByteOrderMarkOf(text);
    if (utf16 == ByteOrderMark::None) utf16 = Utf16WithoutMark(text);
    if (utf16 == ByteOrderMark::Utf16Le || utf16 == ByteOrderMark::Utf16Be) {
        std::size_t bad = 0;
        utf8 = Utf8FromUtf16(text, utf16 == ByteOrderMark::Utf16Be, bad);
        text = utf8;
    }
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS("UTF-8", kNamespaceSeparator), XML_ParserFree);
    if (!parser) return XmlError{0, "out of memory"};
    Parse parse{parser.get(), handler, text, nullptr, 0, false, {}};
    XML_SetUserData(parser.get(), &parse);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
    XML_SetSkippedEntityHandler(parser.get(), OnSkippedEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_Parse takes an int length; a text of any size goes in pieces.
    constexpr std::size_t kPiece = 1 << 20;
    do {
        const std::size_t size = std::min(text.size(), kPiece);
        const bool last = size == text.size();
        if (XML_Parse(parser.get(), text.data(), static_cast<int>(size), last) != XML_STATUS_OK) {
            if (parse.stop) return XmlError{parse.stopLine, parse.stop};
            return XmlError{parse.Line(), XML_ErrorString(XML_GetErrorCode(parser.get()))};
        }
        text.remove_prefix(size);
    } while (!text.empty());
    return std::nullopt;
}

}  // namespace w7p
