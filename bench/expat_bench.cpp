// The floor under w7p's reading of XSPF: the file read as w7p reads it and parsed by expat as
// the XML readers have it parsed (a parser of namespaces, the same handlers, the same pieces),
// every handler empty. bench/run times `w7p list` of the same file over this.
// Usage: expat_bench FILE
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/files.h"

namespace {

void OnStart(void*, const XML_Char*, const XML_Char**) {}
void OnEnd(void*, const XML_Char*) {}
void OnText(void*, const XML_Char*, int) {}
void OnDoctype(void*, const XML_Char*, const XML_Char*, const XML_Char*, int) {}
void OnSkippedEntity(void*, const XML_Char*, int) {}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: expat_bench FILE\n");
        return 2;
    }
    std::string text;
    if (const std::string error = w7p::cli::ReadWholeFile(argv[1], text); !error.empty()) {
        std::fprintf(stderr, "expat_bench: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\n');
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    XML_SetSkippedEntityHandler(parser, OnSkippedEntity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    constexpr std::size_t kPiece = 1 << 20;
    std::string_view rest = text;
    int status = 0;
    do {
        const std::size_t size = std::min(rest.size(), kPiece);
        if (XML_Parse(parser, rest.data(), static_cast<int>(size), size == rest.size()) != XML_STATUS_OK) {
            std::fprintf(stderr, "expat_bench: %s: %s\n", argv[1], XML_ErrorString(XML_GetErrorCode(parser)));
            status = 1;
            break;
        }
        rest.remove_prefix(size);
    } while (!rest.empty());
    XML_ParserFree(parser);
    return status;
}
