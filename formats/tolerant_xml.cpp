#include "formats/tolerant_xml.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/text.h"
#include "formats/utf8.h"
#include "formats/xml_text.h"

namespace w7p {
namespace {

// ASCII only: which other characters a name may hold, parsers disagree.
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The character that the reference at the start of t stands for, and its length; nullopt
// when t begins no reference that XML knows without a document type.
std::optional<std::pair<char32_t, std::size_t>> Reference(std::string_view t) {
    // Looked for among the few bytes that a reference takes: a text of "&" and no ";" is
    // read in a time of its length, not of its length squared.
    const std::size_t end = t.substr(0, 13).find(';');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view body = t.substr(1, end - 1);
    for (auto [name, c] : {std::pair{"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}}) {
        if (body == name) return std::pair{c, end + 1};
    }
    if (body.size() < 2 || body[0] != '#') return std::nullopt;
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char d : digits) {
        const int v = d >= '0' && d <= '9'                ? d - '0'
                      : hex && AsciiLower(d) >= 'a' && AsciiLower(d) <= 'f' ? AsciiLower(d) - 'a' + 10
                                                                            : -1;
        if (v < 0 || value > 0x10FFFF) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
    }
    if (!IsXmlCharacter(value) || value > 0x10FFFF) return std::nullopt;
    return std::pair{static_cast<char32_t>(value), end + 1};
}

// t with its references decoded, where they are references at all.
std::string Decoded(std::string_view t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '&') {
            if (const auto reference = Reference(t.substr(i))) {
                AppendUtf8(out, reference->first);
                // The loop adds the last 1. What was decoded is not read again: "&amp;lt;" gives
                // the four characters "&lt;", not "<".
                i += reference->second - 1;
                continue;
            }
        }
        out.push_back(t[i]);
    }
    return out;
}

// CR LF counts once, by its LF; a lone CR is not counted.
std::size_t Breaks(std::string_view t) { return static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')); }

class Tidier {
public:
    Tidier(std::string_view text, std::span<const std::string_view> kept) : text_(text), kept_(kept) {}

    std::string Run() {
        if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
        while (at_ < text_.size()) {
            const std::size_t lt = text_.find('<', at_);
            Text(text_.substr(at_, lt == std::string_view::npos ? std::string_view::npos : lt - at_));
            if (lt == std::string_view::npos) break;
            at_ = lt;
            Markup();
        }
        while (!openAt_.empty()) Close();
        return std::move(out_);
    }

private:
    // Line breaks of what is left out, kept where they are harmless.
    void Skip(std::size_t end) {
        end = std::min(end, text_.size());
        out_.append(Breaks(text_.substr(at_, end - at_)), '\n');
        at_ = end;
    }

    void Text(std::string_view t) {
        if (openAt_.empty()) {
            out_.append(Breaks(t), '\n');
        } else {
            AppendXmlText(out_, Decoded(t));
        }
    }

    void Markup() {
        const std::string_view rest = text_.substr(at_);
        if (rest.starts_with("<!--")) return Skip(Past(rest.find("-->", 4), 3));
        if (rest.starts_with("<![CDATA[")) {
            const std::size_t end = rest.find("]]>");
            if (!openAt_.empty()) AppendXmlText(out_, rest.substr(9, end == std::string_view::npos ? end : end - 9));
            at_ = Past(end, 3);
            return;
        }
        if (rest.starts_with("<?")) return Skip(Past(rest.find("?>", 2), 2));
        if (rest.starts_with("<!")) return Skip(Past(rest.find('>'), 1));
        const bool end = rest.starts_with("</");
        const std::size_t nameAt = end ? 2 : 1;
        if (rest.size() <= nameAt || !IsNameStart(rest[nameAt])) {
            Text(rest.substr(0, 1));
            ++at_;
            return;
        }
        std::size_t i = nameAt;
        while (i < rest.size() && IsNameChar(rest[i])) ++i;
        const std::string name = Name(rest.substr(nameAt, i - nameAt));
        if (end) {
            const std::size_t close = rest.find('>', i);
            const std::size_t breaks = Breaks(rest.substr(0, close == std::string_view::npos ? rest.size() : close));
            at_ = Past(close, 1);
            if (const auto open = openCount_.find(name); open != openCount_.end() && open->second > 0) {
                while (Innermost() != name) Close();
                Close();
            }
            out_.append(breaks, '\n');
            return;
        }
        at_ += i;
        Start(name);
    }

    // Past the end of a construct whose closing delimiter of that size stands at end (a
    // position relative to at_), or at the text's end when it has none.
    std::size_t Past(std::size_t end, std::size_t size) const {
        return end == std::string_view::npos ? text_.size() : at_ + end + size;
    }

    // Start tags, end tags and attributes all pass through here, so names can be compared exactly
    // afterwards.
    static std::string Name(std::string_view raw) {
        std::string name(raw);
        for (char& c : name) c = c == ':' ? '_' : AsciiLower(c);
        return name;
    }

    void Start(const std::string& name) {
        // After the first element closes, nothing more belongs to the document.
        const bool keep = !done_;
        std::string tag = "<" + name;
        // Those of the kept names given so far: a name given twice keeps its first value.
        std::vector<std::string_view> given;
        std::size_t breaks = 0;
        bool empty = false;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '>') {
                ++at_;
                break;
            }
            if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '>') {
                empty = true;
                at_ += 2;
                break;
            }
            if (!IsNameStart(c)) {
                breaks += c == '\n';
                ++at_;
                continue;
            }
            std::size_t i = at_;
            while (i < text_.size() && IsNameChar(text_[i])) ++i;
            const std::string attribute = Name(text_.substr(at_, i - at_));
            at_ = i;
            std::string_view value;
            std::size_t j = at_;
            while (j < text_.size() && IsXmlSpace(text_[j])) ++j;
            if (j < text_.size() && text_[j] == '=') {
                ++j;
                while (j < text_.size() && IsXmlSpace(text_[j])) ++j;
                breaks += Breaks(text_.substr(at_, j - at_));
                if (j < text_.size() && (text_[j] == '"' || text_[j] == '\'')) {
                    const std::size_t close = text_.find(text_[j], j + 1);
                    const std::size_t stop = close == std::string_view::npos ? text_.size() : close;
                    value = text_.substr(j + 1, stop - j - 1);
                    at_ = std::min(stop + 1, text_.size());
                } else {
                    std::size_t k = j;
                    while (k < text_.size() && !IsXmlSpace(text_[k]) && text_[k] != '>') ++k;
                    value = text_.substr(j, k - j);
                    at_ = k;
                }
                breaks += Breaks(value);
            }
            const auto kept = std::find(kept_.begin(), kept_.end(), attribute);
            if (kept == kept_.end() || std::find(given.begin(), given.end(), *kept) != given.end()) continue;
            given.push_back(*kept);
            tag.append(" ").append(attribute).append("=\"");
            AppendXmlAttribute(tag, Decoded(value));
            tag.append("\"");
        }
        tag.append(breaks, '\n');
        if (!keep) {
            out_.append(breaks, '\n');
            return;
        }
        out_.append(tag).append(empty ? "/>" : ">");
        if (empty) {
            done_ = openAt_.empty();
        } else {
            openAt_.push_back(openNames_.size());
            openNames_.append(name);
            ++openCount_[name];
        }
    }

    std::string_view Innermost() const { return std::string_view(openNames_).substr(openAt_.back()); }

    void Close() {
        const std::string name(Innermost());
        out_.append("</").append(name).append(">");
        --openCount_[name];
        openNames_.resize(openAt_.back());
        openAt_.pop_back();
        done_ = openAt_.empty();
    }

    std::string_view text_;
    std::span<const std::string_view> kept_;
    std::size_t at_ = 0;
    std::string out_;
    // The names of the elements open, end to end, and where each begins: a few bytes for each
    // of a million elements nested.
    std::string openNames_;
    std::vector<std::size_t> openAt_;
    // How many of each name are open: whether an end tag closes anything is told at once,
    // however deep the elements and however many end tags close none.
    std::unordered_map<std::string, std::size_t> openCount_;
    bool done_ = false;
};

}  // namespace

std::string TolerantXml(std::string_view text, std::span<const std::string_view> attributes) {
    return Tidier(text, attributes).Run();
}

}  // namespace w7p
