# The fuzzers (fuzz/) need clang's libFuzzer: when clang++ is there, the native tree builds
# them as a project of their own and its tests replay every kept input and fuzz each one
# for a few seconds. fuzz/run fuzzes for longer.
find_program(W7P_CLANGXX NAMES clang++ clang++-14)
if(NOT W7P_CLANGXX)
    message(STATUS "clang++ not found: the fuzzers are not built")
    return()
endif()

include(ExternalProject)
set(W7P_FUZZ_BIN ${CMAKE_BINARY_DIR}/fuzz)
ExternalProject_Add(fuzzers
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/fuzz
    BINARY_DIR ${W7P_FUZZ_BIN}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${W7P_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")

set(W7P_FUZZ_SECONDS 3 CACHE STRING "How long the tests fuzz each fuzzer")
# Each fuzz/NAME_fuzzer.cpp, as fuzz/CMakeLists.txt builds them.
file(GLOB W7P_FUZZERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzzer.cpp)
foreach(source IN LISTS W7P_FUZZERS)
    get_filename_component(name ${source} NAME_WE)
    string(REGEX REPLACE "_fuzzer$" "" name ${name})
    set(fuzzer ${W7P_FUZZ_BIN}/${name}_fuzzer)
    # The seeds, and the inputs that once made it fail, when there are any.
    set(kept ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    if(EXISTS ${PROJECT_SOURCE_DIR}/fuzz/crashes/${name})
        list(APPEND kept ${PROJECT_SOURCE_DIR}/fuzz/crashes/${name})
    endif()
    set(dict)
    if(EXISTS ${PROJECT_SOURCE_DIR}/fuzz/${name}.dict)
        set(dict -dict=${PROJECT_SOURCE_DIR}/fuzz/${name}.dict)
    endif()
    # New inputs go to the build tree, so a test run leaves the repository alone.
    file(MAKE_DIRECTORY ${W7P_FUZZ_BIN}/work/${name} ${W7P_FUZZ_BIN}/artifacts/${name})
    add_test(NAME fuzz.${name}.replay COMMAND ${fuzzer} -runs=0 ${kept})
    add_test(NAME fuzz.${name}.run COMMAND ${fuzzer} -max_total_time=${W7P_FUZZ_SECONDS} -timeout=10
             -artifact_prefix=${W7P_FUZZ_BIN}/artifacts/${name}/ ${dict} ${W7P_FUZZ_BIN}/work/${name} ${kept})
endforeach()
