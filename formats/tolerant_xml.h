#pragma once
// XML as players in the wild write it, made well-formed for the XML parser: what ASX needs.
#include <span>
#include <string>
#include <string_view>

namespace w7p {

// The elements, the attributes of the names asked for (in lower case) and the text of a
// UTF-8 text of tag soup as a well-formed document that names and lines the same: element
// and attribute names in lower case (so <Title> ... </TITLE> match; a ":" becomes "_"), an
// end tag closes the elements that are still open inside its own and is dropped when none
// such is open, what is open at the end is closed; a "&" or "<" that begins no reference or
// tag is a character of the text, as is every reference beyond XML's five and numeric ones;
// attribute values may be unquoted, a name given twice keeps its first value; comments,
// processing instructions, the declaration, a document type and whatever stands outside the
// first element are left out (their line breaks kept, so that lines count the same), CDATA
// becomes text, and characters that XML cannot hold become U+FFFD. Every attribute of other
// names is left out, so that the parser has only those to take in: no reader gains by a tag
// of a million attributes, and taking them in costs more each the more there are.
std::string TolerantXml(std::string_view text, std::span<const std::string_view> attributes);

}  // namespace w7p
