#include "core/reader.h"

#include <optional>

#include "core/integer.h"
#include "core/playlist_format.h"

namespace w7p {

std::string_view FileNamePart(std::string_view text, const LeadBytes& leadBytes) {
    auto isLead = [&](std::size_t k) { return leadBytes.lead[static_cast<unsigned char>(text[k])]; };
    // Bytes [runStart, runEnd) are lead bytes with no lead byte right before runStart;
    // remembered so that a long run is counted once, however many delimiters it holds.
    std::size_t runStart = 0, runEnd = 0;
    bool haveRun = false;
    std::size_t i = text.size();
    while (i > 0) {
        const std::size_t j = i - 1;
        const char b = text[j];
        if (b != '\\' && b != ':') {
            --i;
            continue;
        }
        if (!leadBytes.any || j == 0) return text.substr(j + 1);
        if (!haveRun || j < runStart || j > runEnd) {
            std::size_t k = j;
            while (k > 0 && isLead(k - 1)) --k;
            runStart = k;
            runEnd = j;
            haveRun = true;
        }
        if ((j - runStart) % 2 == 0) return text.substr(j + 1);
        i = j - 1;  // a trail byte: skip it with its lead byte
    }
    return text;
}

bool IsPathLine(std::string_view line) {
    const std::size_t p = Pos(":\\", line);
    if (p == 2) return true;
    return p <= 1 && FindByte(line, '\\') != std::string_view::npos && FindByte(line, '.') != std::string_view::npos;
}

void ReadLine(PluginState& state, const HostString& line, std::string_view extension, bool stripExt,
              bool useTags, const ReaderEnv& env) {
    if (!IsFormatExtension(extension, env.lower)) return;
    const std::string_view text = line.view();
    const bool hasMarker = Pos(kTagMarker, text) != 0;

    // Everything is worked out first and stored at the end, so that a failure leaves the state alone.
    std::optional<HostString> title, path;
    std::int32_t duration = state.duration;
    std::int32_t pathCount = state.pathCount, titleCount = state.titleCount;
    bool tagDone = false;

    if (hasMarker && useTags) {
        const std::size_t c = Pos(",", text), k = Pos(":", text);
        const std::string_view titleText = text.substr(c);
        const std::string_view durationText =
            c > k + 1 ? SubText(text, static_cast<std::ptrdiff_t>(k) + 1, static_cast<std::ptrdiff_t>(c - k - 1))
                      : std::string_view();
        const std::optional<std::int32_t> value = TextToInteger(durationText);
        if (!value) throw ConvertError(durationText);
        duration = *value;
        title = EndsWithSpace(titleText) ? HostString::Copy(titleText) : HostString::Join({titleText, " "});
        // The tag belongs to the next path line, whatever stray lines came before it.
        titleCount = Next(pathCount);
        tagDone = true;
    }
    // A line whose tag was taken is that entry's tag line, never its path line as well:
    // otherwise a title like "AC\DC - T.N.T." would turn into a bogus entry of its own.
    const bool pathLine = !tagDone && IsPathLine(text);
    if (pathLine) {
        path = line.Keep();
        pathCount = Next(pathCount);
    }
    if (pathCount != titleCount && !hasMarker) {
        std::string_view source = text;
        if (stripExt) source = source.size() > 4 ? source.substr(0, source.size() - 4) : std::string_view();
        const std::string_view name = FileNamePart(source, *env.leadBytes);
        title = name.size() == text.size() ? line.Keep() : HostString::Copy(name);
        // Back in step, so a stray line spoils at most its own entry; and an entry without
        // its own tag line has no duration.
        titleCount = pathCount;
        if (pathLine) duration = -1;
    }

    if (title) state.title = std::move(*title);
    if (path) state.path = std::move(*path);
    state.duration = duration;
    state.pathCount = pathCount;
    state.titleCount = titleCount;
}

}  // namespace w7p
