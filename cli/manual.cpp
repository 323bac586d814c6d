/*
 * Builds the manual page of w7p as a single roff text, which ManualPage puts together section by
 * section. Commands, options, formats and exit statuses come from their tables, so a change there
 * reaches the page without a change here, while longer prose is kept in constants that are already
 * roff. Table text must pass through Roff exactly once, either directly or inside Paragraph, which
 * also breaks it into lines. The constants are appended as they stand. Apart from the tables and
 * the version, the page depends only on the date from PageDate.
 */
#include "cli/manual.h"

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "cli/command_table.h"
#include "formats/format_table.h"

namespace w7p::cli {
namespace {

// What the table does not say: the sections a reader of a manual page looks for, in roff.
constexpr std::string_view kDescription = R"(.B w7p
lists playlists in the W7P format of the BMK_PL_W7P.dll player plug-in and
converts them to and from the other formats below. It reads and writes W7P only
through the plug-in's own code (natively, the plug-in's core in-process), so
what it lists is what the player shows, and what it writes the player reads
back.
.PP
The format goes by each file's extension, or by
.B \-\-from
and
.BR \-\-to .
A playlist is written, and checked, for the system whose players will play it,
which
.B \-\-for
names: its text, the separators of its relative paths (which move with it to the
output's folder) and the paths that a player there opens.
FILE, IN and OUT may be
.B \-
for standard input or output. Problems with single lines or entries are
warnings on standard error, as FILE:LINE: message or FILE: entry N: message,
and the work goes on; when entries were left out, the last line says how many
were written of how many. The output is written to a temporary file beside it
and then renamed, so that a failure or a signal leaves no partial file; a
result with no entries never replaces an existing file.
)";

// This is finished roff and must not go through Roff, which would turn the backslash of each \-
// into \e and so print it. The requests work only with their dot at the start of a line, so each
// of these constants ends in a newline for the next one to follow.
constexpr std::string_view kEnvironment = R"(.SH ENVIRONMENT
.TP
.BR LC_ALL ", " LC_CTYPE ", " LANG
The locale whose Windows ANSI code page W7P files are in, and 8-bit M3U, PLS
and plain lists that are not UTF-8 (ru_RU.UTF-8 gives 1251, ja_JP.UTF-8 932,
a locale that Windows lacks 1252), unless
.B \-\-codepage
names one. LC_ALL counts as it is named, installed or not; LC_CTYPE and LANG
only when that locale is installed.
.TP
.B LC_TIME
The date and time format of the info line that a W7P file is written with.
)";

// Between .nf and .fi roff keeps the lines as they are typed, so that commands can be copied. \e
// prints a backslash: C:\eMusic shows as C:\Music, and \e at the end of a line shows the shell's
// line continuation.
constexpr std::string_view kExamples = R"(.SH EXAMPLES
A playlist of a Windows player, for a Linux player, with the music now in
/home/me/Music, each path spelled as the file is named there and each file that
moved found by its name; then which entries are still missing:
.PP
.RS
.nf
w7p convert \-\-map 'C:\eMusic=/home/me/Music' \e
    \-\-relink /home/me/Music old.w7p new.m3u8
w7p check new.m3u8
.fi
.RE
.PP
The other way, for the Windows player, in a Russian Windows's code page:
.PP
.RS
.nf
w7p convert \-\-codepage 1251 \-\-map '/home/me/Music=C:\eMusic' \e
    linux.m3u8 player.w7p
.fi
.RE
.PP
An IPTV list: its attributes and #EXTVLCOPT lines are kept from M3U to M3U8:
.PP
.RS
.nf
w7p list channels.m3u
w7p convert channels.m3u channels.m3u8
.fi
.RE
.PP
Through a pipe, with the formats named:
.PP
.RS
.nf
cat list.w7p | w7p convert \-\-from w7p \-\-to m3u8 \- \-
w7p list \-\-json list.w7p
.fi
.RE
.PP
Into XSPF, whose locations are file: URIs and whose durations count
milliseconds:
.PP
.RS
.nf
w7p convert old.w7p new.xspf
.fi
.RE
.PP
Completion for the current bash session:
.PP
.RS
.nf
source <(w7p completion bash)
.fi
.RE
)";

constexpr std::string_view kSeeAlso = R"(.SH SEE ALSO
The users' manual, with the formats and what each keeps, code pages, paths and
common jobs, and the W7P format: w7p.md and format.md in
/usr/share/doc/w7p/docs/ (docs/ in the source tree).
)";

// Text for roff: a backslash is an escape there. A hyphen that starts a word (an option, a
// minus) is a minus sign, so that options can be searched for and pasted.
std::string Roff(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The character before is taken from the input, not from out, so both hyphens of "--json"
        // become \-, the second because it follows a hyphen. The one in "read-only" follows a
        // letter and stays a plain hyphen.
        const bool startsWord = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(' || text[i - 1] == '-';
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && startsWord) {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// A paragraph of text as input lines of at most 79 characters where its words allow, each
// line ending in a newline. A line that starts with a dot or an apostrophe would be a
// request: \& in front makes it text.
std::string Paragraph(std::string_view text) {
    // Escaping comes before the line breaking, so the 79 characters are counted in the escaped
    // form, where "--json" takes 8.
    const std::string roff = Roff(text);
    std::string out, line;
    const auto end = [&] {
        // An empty line in the output would make roff leave vertical space, so nothing is written
        // for one. An empty text therefore gives an empty result.
        if (line.empty()) return;
        if (line[0] == '.' || line[0] == '\'') out += "\\&";
        out += line + "\n";
        line.clear();
    };
    std::size_t start = 0;
    while (start < roff.size()) {
        std::size_t space = roff.find(' ', start);
        if (space == std::string::npos) space = roff.size();
        const std::string_view word(roff.data() + start, space - start);
        // The 1 is the joining space: after 70 characters a word of 8 still fits, making 79, and
        // one of 9 starts a new line. A word longer than a line is not split but gets a line to
        // itself.
        if (!line.empty() && line.size() + 1 + word.size() > 79) end();
        line.append(line.empty() ? "" : " ").append(word);
        start = space + 1;
    }
    end();
    return out;
}

void AddOption(std::string& page, const OptionInfo& option) {
    // .TP takes the next line as the tag and what follows as its indented text, so each branch
    // below must write exactly one line.
    page += ".TP\n";
    if (IsArgument(option)) {
        page += ".I " + Roff(option.name) + "\n";
    } else if (option.valueName.empty()) {
        page += ".B " + Roff(option.name) + "\n";
    } else {
        // .BI sets its arguments in bold and italic by turns and joins them without a space. The
        // space before the value's name therefore stands inside the quotes, as in .BI \-\-playlist
        // " NAME|NUMBER".
        page += ".BI " + Roff(option.name) + " \" " + Roff(option.valueName) + "\"\n";
    }
    page += Paragraph(option.help);
}

// " [options] IN... OUT", as the synopsis gives a command's arguments.
std::string Arguments(const Command& command) {
    std::string text;
    bool options = false;
    for (const OptionInfo& option : command.options) {
        if (IsArgument(option)) {
            text += " \\fI" + Roff(option.name) + "\\fR" + (IsArgumentList(option) ? "..." : "");
        } else {
            options = true;
        }
    }
    // However many options there are, they show as one [options] in front of the arguments, which
    // keep their table order. The list command gives " [\fIoptions\fR] \fIFILE\fR". The leading
    // space lets the result follow a command's name directly.
    return (options ? " [\\fIoptions\\fR]" : "") + text;
}

// Today's date, or the one that SOURCE_DATE_EPOCH gives, so that a build can be repeated
// byte for byte.
std::string PageDate() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    char text[16] = "";
    // UTC keeps the time zone of the building machine out of the page: an epoch of 86400 gives
    // 1970-01-02 everywhere. If gmtime fails, text stays empty and so does the date.
    if (const std::tm* utc = std::gmtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d", utc);
    return text;
}

}  // namespace

std::string ManualPage() {
    // W7P_VERSION has to be a string literal, as it is joined with the literals on either side of
    // it.
    std::string page = ".TH W7P 1 " + PageDate() + " \"w7p " W7P_VERSION "\" \"User Commands\"\n"
                       ".SH NAME\nw7p \\- list, check and convert W7P playlists\n.SH SYNOPSIS\n";
    for (const Command& command : Commands()) {
        if (command.hidden) continue;
        page += ".B w7p " + Roff(command.name) + "\n";
        // The leading space is dropped because roff breaks the line before input that starts with
        // a space, which would part the arguments from the command's name. The test for empty must
        // come first, as substr(1) throws on an empty string.
        if (const std::string arguments = Arguments(command); !arguments.empty()) page += arguments.substr(1) + "\n";
        // Without .br roff would fill the commands into one running paragraph.
        page += ".br\n";
    }
    page += ".B w7p \\-\\-version\n.br\n.B w7p\n.RI [ command ]\n.B \\-\\-help\n";
    page += ".SH DESCRIPTION\n";
    page += kDescription;

    page += ".SH COMMANDS\n";
    for (const Command& command : Commands()) {
        if (command.hidden) continue;
        // The quotes make the name and its arguments a single argument of .SS. The summary gets
        // its full stop here, where it stands as a sentence.
        page += ".SS \"" + Roff(command.name) + Arguments(command) + "\"\n" + Paragraph(std::string(command.summary) + ".");
        for (const OptionInfo& option : command.options) AddOption(page, option);
        page += ".TP\n.B \\-\\-help\nprint this command's help\n";
        // .PP ends the indentation of the last .TP, so the footer stands at the section's margin
        // and not under --help.
        if (!command.footer.empty()) page += ".PP\n" + Paragraph(command.footer);
    }
    page += ".SH OPTIONS\nBefore the command:\n";
    for (const OptionInfo& option : ProgramOptions()) AddOption(page, option);
    page += ".TP\n.B \\-\\-help\nprint the help, with the list of commands\n";

    page += ".SH FORMATS\n";
    for (const FormatInfo& format : Formats()) {
        // Collected as plain text, since Paragraph does the escaping; anything escaped here would
        // be escaped twice.
        std::string text(format.shown);
        for (std::string_view extension : format.extensions) {
            // An empty extension would leave a stray ", " in the list.
            if (!extension.empty()) text.append(", ").append(extension);
        }
        text.append(", ").append(TextWords(format));
        if (!format.write) text.append("; read only");
        text.append("; keeps ").append(KeptWords(format));
        page += ".TP\n.B " + Roff(format.name) + "\n" + Paragraph(text);
    }

    page += ".SH \"EXIT STATUS\"\n";
    for (const ExitStatus& status : ExitStatuses()) {
        page += ".TP\n.B " + Roff(status.codes) + "\n" + Paragraph(status.meaning);
    }
    page += kEnvironment;
    page += kExamples;
    page += kSeeAlso;
    return page;
}

}  // namespace w7p::cli
