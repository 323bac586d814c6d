# expat built from Debian's source package, which scripts/setup unpacks into build/deps/expat,
# as a static library for whatever toolchain this tree uses. Gives the target w7p_expat.
# The library's own CMake project brings an installer, tools and tests that a cross build has
# no use for, so its three sources are compiled here with a configuration header of ours.
set(W7P_EXPAT_SOURCE "${PROJECT_SOURCE_DIR}/build/deps/expat" CACHE PATH "expat's unpacked source")
if(NOT EXISTS "${W7P_EXPAT_SOURCE}/lib/xmlparse.c")
    message(FATAL_ERROR "expat's source is not in ${W7P_EXPAT_SOURCE}; run scripts/setup")
endif()

include(CheckSymbolExists)
include(TestBigEndian)
if(NOT WIN32)
    # Entropy for the hash tables' salt; Windows has rand_s, which expat finds by itself.
    check_symbol_exists(getrandom sys/random.h W7P_EXPAT_GETRANDOM)
    check_symbol_exists(arc4random_buf stdlib.h W7P_EXPAT_ARC4RANDOM_BUF)
endif()
test_big_endian(W7P_EXPAT_BIG_ENDIAN)

set(config "${CMAKE_CURRENT_BINARY_DIR}/expat/expat_config.h")
set(lines "#pragma once\n")
if(W7P_EXPAT_BIG_ENDIAN)
    string(APPEND lines "#define BYTEORDER 4321\n")
else()
    string(APPEND lines "#define BYTEORDER 1234\n")
endif()
if(W7P_EXPAT_GETRANDOM)
    string(APPEND lines "#define HAVE_GETRANDOM 1\n")
endif()
if(W7P_EXPAT_ARC4RANDOM_BUF)
    string(APPEND lines "#define HAVE_ARC4RANDOM_BUF 1\n")
endif()
if(NOT WIN32)
    string(APPEND lines "#define XML_DEV_URANDOM 1\n")
endif()
# Debian's security patches test "#if XML_DTD == 1", so it is defined as 1, not empty. The
# reader refuses document types itself; the parser must still know them to refuse them.
string(APPEND lines "#define XML_DTD 1\n#define XML_NS 1\n#define XML_CONTEXT_BYTES 1024\n")
file(CONFIGURE OUTPUT "${config}" CONTENT "${lines}")

add_library(w7p_expat STATIC
    "${W7P_EXPAT_SOURCE}/lib/xmlparse.c"
    "${W7P_EXPAT_SOURCE}/lib/xmlrole.c"
    "${W7P_EXPAT_SOURCE}/lib/xmltok.c")
target_include_directories(w7p_expat PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/expat")
target_include_directories(w7p_expat SYSTEM PUBLIC "${W7P_EXPAT_SOURCE}/lib")
target_compile_definitions(w7p_expat PUBLIC XML_STATIC)
# Someone else's code: its warnings are not ours to read.
target_compile_options(w7p_expat PRIVATE -w)
set_target_properties(w7p_expat PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
