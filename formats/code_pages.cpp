/*
 * Answers from one constant list which code pages can be converted; the lookup is a linear search,
 * so the order of the numbers does not matter to it.
 */
#include "formats/code_pages.h"

#include <algorithm>
#include <iterator>

namespace w7p {
namespace {

constexpr unsigned kCodePages[] = {
    37, 437, 500, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, 874, 932,
    936, 949, 950, 1026, 1140, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000, 20866,
    21866, 28591, 28592, 28593, 28594, 28595, 28597, 28598, 28599, 28603, 28605,
};

}  // namespace

// The span views a constant array and stays valid throughout the program.
std::span<const unsigned> ConvertedCodePages() { return kCodePages; }

bool IsConvertedCodePage(unsigned cp) { return std::find(std::begin(kCodePages), std::end(kCodePages), cp) != std::end(kCodePages); }

}  // namespace w7p
