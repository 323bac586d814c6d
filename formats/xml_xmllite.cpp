#include <windows.h>
#include <xmllite.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/utf8.h"
#include "formats/xml_events.h"

namespace w7p {
namespace {

using CreateReaderFn = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
using CreateInputFn = HRESULT(WINAPI*)(IUnknown*, IMalloc*, LPCWSTR, BOOL, LPCWSTR, IXmlReaderInput**);

struct XmlLite {
    CreateReaderFn createReader = nullptr;
    CreateInputFn createInput = nullptr;
};

// xmllite.dll comes with every Windows since Vista and with Wine, but mingw-w64 has no import
// library for it. It is loaded from the system folder only, never from beside the program.
const XmlLite& Library() {
    static const XmlLite library = [] {
        XmlLite lite;
        WCHAR path[MAX_PATH + 16];
        const UINT length = GetSystemDirectoryW(path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return lite;
        lstrcpyW(path + length, L"\\xmllite.dll");
        if (HMODULE dll = LoadLibraryW(path)) {
            lite.createReader =
                reinterpret_cast<CreateReaderFn>(reinterpret_cast<void*>(GetProcAddress(dll, "CreateXmlReader")));
            lite.createInput = reinterpret_cast<CreateInputFn>(
                reinterpret_cast<void*>(GetProcAddress(dll, "CreateXmlReaderInputWithEncodingName")));
        }
        return lite;
    }();
    return library;
}

struct Release {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename T>
using ComPtr = std::unique_ptr<T, Release>;

void AppendUtf8(std::string& out, const WCHAR* text, UINT length) {
    if (length == 0) return;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data() + start, size, nullptr, nullptr);
}

std::string Message(HRESULT result) {
    switch (static_cast<unsigned long>(result)) {
    case MX_E_INPUTEND: return "the text ends inside the document";
    case MX_E_ENCODING: return "bytes that are no UTF-8";
    case WC_E_DTDPROHIBITED: return std::string(kDoctypeRefused);
    case WC_E_ELEMENTMATCH: return "an end tag that does not match its start tag";
    case WC_E_UNDECLAREDENTITY: return std::string(kUndefinedEntity);
    case WC_E_XMLCHARACTER: return "a character that XML does not allow";
    case WC_E_NAMECHARACTER:
    case WC_E_NAME:
    case NC_E_QNAMECHARACTER: return "a name that XML does not allow";
    case WC_E_SYNTAX: return "a syntax error";
    case WC_E_GREATERTHAN: return "a tag without its \">\"";
    case WC_E_MOREDATA: return "text after the root element";
    case NC_E_UNDECLAREDPREFIX: return "a namespace prefix that is not declared";
    default: break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "XmlLite error 0x%08lX", static_cast<unsigned long>(result));
    return text;
}

constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view kNoElement = "the text holds no element";

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text with a document type declaration that only names an external document type (a
// property list's) made blanks, its line breaks kept: XmlLite would load that type or refuse
// the text. One with an internal subset stays, for XmlLite to refuse.
std::string WithoutExternalDoctype(std::string_view text) {
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && IsXmlSpace(text[i])) ++i;
        const std::string_view rest = text.substr(i);
        const std::size_t close = rest.starts_with("<!--") ? rest.find("-->", 4)
                                  : rest.starts_with("<?") ? rest.find("?>", 2)
                                                           : std::string_view::npos;
        if (close == std::string_view::npos) break;
        i += close + (rest[1] == '!' ? 3 : 2);
    }
    std::string out(text);
    if (!text.substr(i).starts_with("<!DOCTYPE")) return out;
    char quote = 0;
    for (std::size_t j = i + 9; j < text.size(); ++j) {
        const char c = text[j];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            return out;
        } else if (c == '>') {
            for (std::size_t k = i; k <= j; ++k) {
                if (out[k] != '\n') out[k] = ' ';
            }
            return out;
        }
    }
    return out;
}

// Where the first reference to an entity that XML does not define stands, outside comments,
// CDATA and processing instructions; npos for none. Wine's XmlLite passes such a reference
// over as text, where XML (and expat) have an error.
std::size_t UndefinedReference(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        const std::size_t close = rest.starts_with("<!--")        ? rest.find("-->")
                                  : rest.starts_with("<![CDATA[") ? rest.find("]]>")
                                  : rest.starts_with("<?")        ? rest.find("?>")
                                                                  : 0;
        // The parser says what is wrong with these, and refuses a document type that is left.
        if (close == std::string_view::npos || rest.starts_with("<!DOCTYPE")) return std::string_view::npos;
        if (close > 0) {
            i += close;
            continue;
        }
        if (text[i] != '&') continue;
        const std::size_t end = rest.find(';');
        const std::string_view name = rest.substr(1, end == std::string_view::npos ? 0 : end - 1);
        const bool known = name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos" ||
                           name.starts_with('#');
        if (!known) return i;
    }
    return std::string_view::npos;
}

// The text behind a declaration of our own that names UTF-8, in place of its byte-order mark
// and declaration (each line break of which follows ours, so that lines count the same). The
// text is in UTF-8 whatever its declaration names, but XmlLite holds to the name, and knows
// few, even when told to read UTF-8.
std::string WithOurDeclaration(std::string_view text) {
    std::string document(kDeclaration);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const bool declared = text.starts_with("<?xml") && text.size() > 5 &&
                          (text[5] == ' ' || text[5] == '\t' || text[5] == '\r' || text[5] == '\n');
    const std::size_t end = declared ? text.find("?>") : std::string_view::npos;
    if (end != std::string_view::npos) {
        for (char c : text.substr(0, end)) {
            if (c == '\n') document += c;
        }
        text.remove_prefix(end + 2);
    }
    document.append(WithoutExternalDoctype(text));
    return document;
}

// The document as a stream whose every piece ends where a character ends. Wine's XmlLite
// decodes UTF-8 piece by piece and garbles a character that straddles two pieces (and a
// text of some hundred megabytes then fails as not well-formed); a stream that never splits
// one is read right by every XmlLite.
class WholeCharacterStream final : public ISequentialStream {
public:
    explicit WholeCharacterStream(std::string_view text) : text_(text) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(ISequentialStream)) {
            *object = static_cast<ISequentialStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        std::size_t n = std::min<std::size_t>(size, text_.size() - at_);
        if (at_ + n < text_.size()) {
            // Right after the last ">" of the piece, so that no tag straddles two pieces...
            const std::size_t tagEnd = text_.substr(at_, n).rfind('>');
            if (tagEnd != std::string_view::npos) {
                n = tagEnd + 1;
            } else {
                // ...or else before the character that would be cut.
                std::size_t cut = n;
                while (cut > 0 && (static_cast<unsigned char>(text_[at_ + cut]) & 0xC0) == 0x80) --cut;
                if (cut > 0) n = cut;
            }
        }
        std::copy_n(text_.data() + at_, n, static_cast<char*>(buffer));
        at_ += n;
        if (read) *read = static_cast<ULONG>(n);
        return n < size ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    ULONG count_ = 1;
};

}  // namespace

std::optional<XmlError> ParseXml(std::string_view text, const XmlHandler& handler) {
    const XmlLite& lite = Library();
    if (!lite.createReader || !lite.createInput) return XmlError{0, "xmllite.dll, the system's XML reader, is missing"};
    const auto lineAt = [text](std::size_t i) {
        return static_cast<std::size_t>(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i), '\n'));
    };
    // Wine's XmlLite turns such bytes into replacement characters without a word.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        if (!NextCodePoint(text, i)) return XmlError{lineAt(start), Message(MX_E_ENCODING)};
    }
    const std::string document = WithOurDeclaration(text);
    if (const std::size_t at = UndefinedReference(document); at != std::string_view::npos) {
        const auto line = 1 + std::count(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        return XmlError{static_cast<std::size_t>(line), std::string(kUndefinedEntity)};
    }
    // Wine's XmlLite stops the program on a text that ends right after its declaration.
    if (document.find('<', kDeclaration.size()) == std::string::npos) return XmlError{lineAt(text.size()), std::string(kNoElement)};
    const ComPtr<ISequentialStream> stream(new (std::nothrow) WholeCharacterStream(document));
    if (!stream) return XmlError{0, "out of memory"};
    IXmlReader* rawReader = nullptr;
    if (FAILED(lite.createReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&rawReader), nullptr))) {
        return XmlError{0, "the system's XML reader does not start"};
    }
    const ComPtr<IXmlReader> reader(rawReader);
    IXmlReaderInput* rawInput = nullptr;
    // UTF-8 is forced: the caller has the text in UTF-8 whatever its declaration says.
    if (FAILED(lite.createInput(stream.get(), nullptr, L"utf-8", FALSE, nullptr, &rawInput))) {
        return XmlError{0, "the system's XML reader does not start"};
    }
    const ComPtr<IXmlReaderInput> input(rawInput);
    reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (FAILED(reader->SetInput(input.get()))) return XmlError{0, "the system's XML reader does not start"};

    std::string ns, name, value;
    std::vector<std::string> texts;  // each attribute's namespace, name and value
    std::vector<XmlAttribute> attributes;
    XmlNodeType type;
    HRESULT result;
    UINT lastLine = 0, lastPosition = 0;
    XmlNodeType lastType = XmlNodeType_None;
    bool element = false;
    while ((result = reader->Read(&type)) == S_OK) {
        UINT line = 0, position = 0;
        reader->GetLineNumber(&line);
        reader->GetLinePosition(&position);
        // Two nodes of a kind never begin at the same place; Wine's XmlLite hands out the last
        // one again and again when a text ends inside an element, a comment or CDATA.
        if (type == lastType && line == lastLine && position == lastPosition) {
            return XmlError{line, Message(MX_E_INPUTEND)};
        }
        lastType = type;
        lastLine = line;
        lastPosition = position;
        element = element || type == XmlNodeType_Element;
        const WCHAR* w = nullptr;
        UINT length = 0;
        switch (type) {
        case XmlNodeType_Element:
        case XmlNodeType_EndElement: {
            ns.clear();
            name.clear();
            if (SUCCEEDED(reader->GetNamespaceUri(&w, &length))) AppendUtf8(ns, w, length);
            if (SUCCEEDED(reader->GetLocalName(&w, &length))) AppendUtf8(name, w, length);
            const bool start = type == XmlNodeType_Element;
            // An empty element <a/> has no end of its own in XmlLite.
            const bool empty = start && reader->IsEmptyElement();
            attributes.clear();
            std::size_t count = 0;
            for (HRESULT more = start ? reader->MoveToFirstAttribute() : S_FALSE; more == S_OK;
                 more = reader->MoveToNextAttribute()) {
                if (texts.size() < 3 * (count + 1)) texts.resize(3 * (count + 1));
                std::string* t = &texts[3 * count];
                t[0].clear();
                t[1].clear();
                t[2].clear();
                if (SUCCEEDED(reader->GetNamespaceUri(&w, &length))) AppendUtf8(t[0], w, length);
                // Namespace declarations are no attributes, as expat has it.
                if (t[0] == kXmlnsNamespace) continue;
                if (SUCCEEDED(reader->GetLocalName(&w, &length))) AppendUtf8(t[1], w, length);
                if (SUCCEEDED(reader->GetValue(&w, &length))) AppendUtf8(t[2], w, length);
                ++count;
            }
            if (start) reader->MoveToElement();
            for (std::size_t k = 0; k < count; ++k) attributes.push_back({texts[3 * k], texts[3 * k + 1], texts[3 * k + 2]});
            handler({start ? XmlEvent::Kind::Start : XmlEvent::Kind::End, ns, name, {}, line, attributes});
            if (empty) handler({XmlEvent::Kind::End, ns, name, {}, line});
            break;
        }
        case XmlNodeType_Text:
        case XmlNodeType_CDATA:
        case XmlNodeType_Whitespace:
            value.clear();
            if (SUCCEEDED(reader->GetValue(&w, &length))) AppendUtf8(value, w, length);
            handler({XmlEvent::Kind::Text, {}, {}, value, line});
            break;
        default: break;
        }
    }
    if (FAILED(result)) {
        UINT line = 0;
        reader->GetLineNumber(&line);
        return XmlError{line, Message(result)};
    }
    if (!element) return XmlError{lastLine, std::string(kNoElement)};
    return std::nullopt;
}

}  // namespace w7p
