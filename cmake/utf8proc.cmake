# utf8proc built from Debian's source package, which scripts/setup unpacks into
# build/deps/utf8proc, as a static library for whatever toolchain this tree uses (the Windows
# program, the page). Gives the target w7p_utf8proc.
set(W7P_UTF8PROC_SOURCE "${PROJECT_SOURCE_DIR}/build/deps/utf8proc" CACHE PATH "utf8proc's unpacked source")
if(NOT EXISTS "${W7P_UTF8PROC_SOURCE}/utf8proc.c")
    message(FATAL_ERROR "utf8proc's source is not in ${W7P_UTF8PROC_SOURCE}; run scripts/setup")
endif()
add_library(w7p_utf8proc STATIC "${W7P_UTF8PROC_SOURCE}/utf8proc.c")
target_compile_definitions(w7p_utf8proc PUBLIC UTF8PROC_STATIC)
target_include_directories(w7p_utf8proc SYSTEM PUBLIC "${W7P_UTF8PROC_SOURCE}")
# Someone else's code: its warnings are not ours to read.
target_compile_options(w7p_utf8proc PRIVATE -w)
