#include "formats/xml_expat.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/encodings.h"

namespace w7p::xml {
namespace {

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

// The line breaks in t (LF, CR LF, a CR alone), each counted at its last byte; next: the
// byte after t, or 0.
std::size_t Breaks(std::string_view t, char next) {
    std::size_t breaks = static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n'));
    for (const char* cr = static_cast<const char*>(std::memchr(t.data(), '\r', t.size())); cr;) {
        const std::size_t at = static_cast<std::size_t>(cr - t.data());
        breaks += (at + 1 < t.size() ? t[at + 1] : next) != '\n';
        cr = static_cast<const char*>(std::memchr(cr + 1, '\r', t.size() - at - 1));
    }
    return breaks;
}

void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int internalSubset) {
    auto& parse = *static_cast<Parse*>(data);
    parse.doctype = true;
    if (internalSubset) parse.Stop(kDoctypeRefused, parse.Line());
}

// Only after a document type that is never loaded can a reference name an entity unknown.
void OnSkippedEntity(void* data, const XML_Char*, int) {
    auto& parse = *static_cast<Parse*>(data);
    parse.Stop(kUndefinedEntity, parse.Line());
}

}  // namespace

std::size_t Parse::Offset() const { return static_cast<std::size_t>(XML_GetCurrentByteIndex(parser)); }

std::size_t Parse::LineAt(std::size_t offset) const {
    offset = std::min(offset, text.size());
    // Offsets come mostly in order: counted on from the last, or back to it.
    const auto next = [this](std::size_t at) { return at < text.size() ? text[at] : '\0'; };
    if (offset >= countedTo) {
        countedLine += Breaks(text.substr(countedTo, offset - countedTo), next(offset));
    } else {
        countedLine -= Breaks(text.substr(offset, countedTo - offset), next(countedTo));
    }
    countedTo = offset;
    return countedLine;
}

std::string_view Parse::Verbatim(std::string_view piece) const {
    if (!textIsCallers) return {};
    // The parser reads a copy of each piece of the text that it is handed, which stays where it
    // is until the next piece: bytes that stand in it are the text's own, and a piece made
    // elsewhere (a reference, a line break) stands elsewhere. Where the copy is, is asked once
    // a piece, so that the place of a text costs a comparison, and the text is not read again
    // (from memory long out of the caches) to compare it.
    if (copyHanded != handed) {
        int event = 0, held = 0;
        copy = XML_GetInputContext(parser, &event, &held);
        copySize = static_cast<std::size_t>(held);
        copyAt = Offset() - static_cast<std::size_t>(event);
        copyHanded = handed;
    }
    if (copy) {
        if (piece.data() < copy || piece.data() > copy + copySize || copy + copySize - piece.data() < piece.size()) {
            return {};
        }
        const std::size_t at = copyAt + static_cast<std::size_t>(piece.data() - copy);
        return at <= text.size() && text.size() - at >= piece.size() ? text.substr(at, piece.size()) : std::string_view();
    }
    // A parser that reads the text where it stands keeps no copy: the text at the event's
    // offset is compared.
    const std::size_t at = Offset();
    if (at > text.size() || text.size() - at < piece.size()) return {};
    const std::string_view here = text.substr(at, piece.size());
    return here == piece ? here : std::string_view();
}

bool Parse::TakesStart() {
    const std::size_t start = Offset();
    const std::string_view tag = text.substr(start, static_cast<std::size_t>(XML_GetCurrentByteCount(parser)));
    const std::size_t at = EntityReference(tag);
    if (at == std::string_view::npos) return true;
    Stop(kUndefinedEntity, LineAt(start + at));
    return false;
}

void Parse::Stop(std::string_view why, std::size_t line) {
    stop = why.data();
    stopLine = line;
    XML_StopParser(parser, XML_FALSE);
}

std::optional<XmlError> Run(std::string_view text, Parse& parse, StartHandler start, EndHandler end,
                            TextHandler characters) {
    // UTF-16 is read as the UTF-8 that it stands for, so that offsets in the text are the
    // parser's.
    std::string utf8;
    ByteOrderMark utf16 = ByteOrderMarkOf(text);
    if (utf16 == ByteOrderMark::None) utf16 = Utf16WithoutMark(text);
    if (utf16 == ByteOrderMark::Utf16Le || utf16 == ByteOrderMark::Utf16Be) {
        std::size_t bad = 0;
        utf8 = Utf8FromUtf16(text, utf16 == ByteOrderMark::Utf16Be, bad);
        text = utf8;
        parse.textIsCallers = false;
    }
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS("UTF-8", XmlName::kSeparator), XML_ParserFree);
    if (!parser) return XmlError{0, "out of memory"};
    parse.parser = parser.get();
    parse.text = text;
    XML_SetUserData(parser.get(), &parse);
    XML_SetElementHandler(parser.get(), start, end);
    XML_SetCharacterDataHandler(parser.get(), characters);
    XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
    XML_SetSkippedEntityHandler(parser.get(), OnSkippedEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_Parse takes an int length; a text of any size goes in pieces. A piece that ends
    // inside a tag is taken again with the next, so the next is at least twice what is held:
    // a tag of megabytes is read a few times, not once for every megabyte of it.
    constexpr std::size_t kPiece = 1 << 20, kLargest = 1 << 28;
    std::size_t piece = kPiece, fed = 0;
    do {
        const std::size_t size = std::min(text.size() - fed, piece);
        const bool last = fed + size == text.size();
        ++parse.handed;
        if (XML_Parse(parser.get(), text.data() + fed, static_cast<int>(size), last) != XML_STATUS_OK) {
            if (parse.stop) return XmlError{parse.stopLine, parse.stop};
            return XmlError{static_cast<std::size_t>(XML_GetCurrentLineNumber(parser.get())),
                            XML_ErrorString(XML_GetErrorCode(parser.get()))};
        }
        fed += size;
        const std::size_t held = fed - std::min(fed, parse.Offset());
        piece = std::clamp(2 * held, kPiece, kLargest);
    } while (fed < text.size());
    return std::nullopt;
}

}  // namespace w7p::xml
