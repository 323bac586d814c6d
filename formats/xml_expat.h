#pragma once
// The XML readers' parser: expat, its events handed straight to the reader's own
// Start(const XmlElement&), End(const XmlElement&) and Text(std::string_view, const XmlPlace&), with no call
// between them that the compiler cannot see through. For the readers' own files in formats/.
#include <expat.h>

#include <optional>
#include <string>
#include <string_view>

#include "formats/playlist.h"
#include "formats/xml_events.h"
#include "formats/xml_text.h"

namespace w7p {
namespace xml {

// One parse: the parser, the text, the reader, and why the parse stopped, if it did.
class Parse final : public XmlPlace {
public:
    explicit Parse(void* reader) : reader(reader) {}
    std::size_t Offset() const override;
    std::size_t LineAt(std::size_t offset) const override;
    std::string_view Verbatim(std::string_view piece) const override;

    // False, and the parse stopped, where the start tag in hand holds a reference to an
    // entity that nothing defines: after a document type that names one to load, the parser
    // drops such a reference in an attribute, where in text it says so.
    bool TakesStart();
    void Stop(std::string_view why, std::size_t line);

    XML_Parser parser = nullptr;
    void* reader;
    std::string_view text;
    bool textIsCallers = true;  // not UTF-8 made of UTF-16
    const char* stop = nullptr;  // why the parse was stopped, if it was
    std::size_t stopLine = 0;
    bool doctype = false;
    // The line at an offset, as last counted.
    mutable std::size_t countedTo = 0, countedLine = 1;
    // How many pieces of the text were handed to the parser, and its copy of the text as
    // Verbatim last found it, for that piece: where it stands, its size and its offset in the text.
    std::size_t handed = 0;
    mutable std::size_t copyHanded = 0, copySize = 0, copyAt = 0;
    mutable const char* copy = nullptr;
};

using StartHandler = void (*)(void*, const XML_Char*, const XML_Char**);
using EndHandler = void (*)(void*, const XML_Char*);
using TextHandler = void (*)(void*, const XML_Char*, int);
std::optional<XmlError> Run(std::string_view text, Parse& parse, StartHandler start, EndHandler end, TextHandler characters);

// Once stopped, the parser may still hand out an event or two; the reader sees none.
template <class Reader>
void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& parse = *static_cast<Parse*>(data);
    if (parse.stop || (parse.doctype && !parse.TakesStart())) return;
    static_cast<Reader*>(parse.reader)->Start(XmlElement{XmlName(name), XmlAttributes(attributes), parse});
}

template <class Reader>
void OnEnd(void* data, const XML_Char* name) {
    auto& parse = *static_cast<Parse*>(data);
    if (!parse.stop) static_cast<Reader*>(parse.reader)->End(XmlElement{XmlName(name), XmlAttributes(), parse});
}

template <class Reader>
void OnText(void* data, const XML_Char* text, int length) {
    auto& parse = *static_cast<Parse*>(data);
    if (!parse.stop) {
        static_cast<Reader*>(parse.reader)->Text(std::string_view(text, static_cast<std::size_t>(length)), parse);
    }
}

}  // namespace xml

// Hands every element's start and end and all character data (references and CDATA
// decoded; one run may come in pieces) to reader, in document order, and says where the
// document stopped being well-formed, if it did. The text is UTF-8 (or UTF-16, by its
// byte-order mark or first characters) whatever its declaration says: a text in a code page
// that it names is read into UTF-8 first. A document type declaration with an internal subset
// is an error: a playlist has no use for one, and entity definitions are the way to blow a
// small file up to gigabytes of text. One that only names an external document type (as a
// property list's does) is passed over, never loaded; a reference to an entity that it might
// define, in text or in an attribute, is an error.
template <class Reader>
std::optional<XmlError> ParseXml(std::string_view text, Reader& reader) {
    xml::Parse parse(&reader);
    return xml::Run(text, parse, xml::OnStart<Reader>, xml::OnEnd<Reader>, xml::OnText<Reader>);
}

// What a reader (as above, and reader.Finish() giving its result) reads of the text. Where
// the text stops being well-formed, what was read before is kept with a warning that says so;
// when nothing was, the text is refused.
template <class Reader>
Playlist ReadXmlWith(std::string_view text, Reader& reader) {
    const std::optional<XmlError> error = ParseXml(text, reader);
    Playlist read = reader.Finish();
    if (!error) return read;
    if (read.entries.empty()) return Refusal(NotWellFormed(*error));
    read.warnings.push_back(ReadUpToError(*error));
    return read;
}

}  // namespace w7p
