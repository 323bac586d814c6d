# uchardet, the charset detector behind the hint that a playlist was read in the wrong code
# page. Natively Debian's library; for a cross build (the Windows program, the page) its source
# package, which scripts/setup unpacks into build/deps/uchardet, as a static library. Either
# way the target w7p_uchardet gives <uchardet/uchardet.h>.
if(NOT CMAKE_CROSSCOMPILING)
    find_path(W7P_UCHARDET_INCLUDE uchardet/uchardet.h REQUIRED)
    find_library(W7P_UCHARDET_LIBRARY uchardet REQUIRED)
    add_library(w7p_uchardet INTERFACE)
    target_include_directories(w7p_uchardet SYSTEM INTERFACE ${W7P_UCHARDET_INCLUDE})
    target_link_libraries(w7p_uchardet INTERFACE ${W7P_UCHARDET_LIBRARY})
    return()
endif()

set(W7P_UCHARDET_SOURCE "${PROJECT_SOURCE_DIR}/build/deps/uchardet" CACHE PATH "uchardet's unpacked source")
if(NOT EXISTS "${W7P_UCHARDET_SOURCE}/src/uchardet.cpp")
    message(FATAL_ERROR "uchardet's source is not in ${W7P_UCHARDET_SOURCE}; run scripts/setup")
endif()
file(GLOB sources "${W7P_UCHARDET_SOURCE}/src/*.cpp" "${W7P_UCHARDET_SOURCE}/src/LangModels/*.cpp")
add_library(w7p_uchardet STATIC ${sources})
# The header where the system's stands, in a folder of its own.
configure_file("${W7P_UCHARDET_SOURCE}/src/uchardet.h" "${CMAKE_CURRENT_BINARY_DIR}/uchardet-include/uchardet/uchardet.h"
               COPYONLY)
target_include_directories(w7p_uchardet SYSTEM PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/uchardet-include")
# Someone else's code: its warnings are not ours to read.
target_compile_options(w7p_uchardet PRIVATE -w)
# The detector weighs its guesses in floating point: on a 32-bit x86 the x87's wider registers
# could tip a close call the other way than on the native program, SSE's arithmetic does not.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL i686)
    target_compile_options(w7p_uchardet PRIVATE -msse2 -mfpmath=sse)
endif()
