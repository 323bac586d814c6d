# What a release holds, for `cmake --install` and for the package target (CPack):
# w7p-<version>-win32.zip with the plug-in, w7p, the headers, the examples, the hosting
# guide, a README of its own and the licence. Installed binaries are stripped; the plug-in
# also goes in whole, with its debug information, as BMK_PL_W7P.dll.debug: a name that no
# player loads (players load BMK_PL_*.dll). Build the Release type for the package.

# Debug information in every build type, so that the whole plug-in has it; -g changes no code.
target_compile_options(BMK_PL_W7P PRIVATE -g)
target_compile_options(w7p_core PRIVATE -g)

install(TARGETS BMK_PL_W7P w7p RUNTIME DESTINATION . LIBRARY DESTINATION .)
install(FILES $<TARGET_FILE:BMK_PL_W7P> DESTINATION . RENAME BMK_PL_W7P.dll.debug)
install(FILES ${PROJECT_SOURCE_DIR}/include/w7p_plugin.h ${PROJECT_SOURCE_DIR}/include/w7p.hpp DESTINATION include)
install(FILES ${PROJECT_SOURCE_DIR}/examples/minimal_host.c ${PROJECT_SOURCE_DIR}/examples/edit_playlist.cpp
              ${PROJECT_SOURCE_DIR}/examples/sample.w7p DESTINATION examples)
install(FILES ${PROJECT_SOURCE_DIR}/docs/hosting.md DESTINATION docs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/package_readme.md DESTINATION . RENAME README.md)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME w7p)
set(CPACK_PACKAGE_VENDOR "W7P Plugin Authors")
set(CPACK_PACKAGE_FILE_NAME w7p-${PROJECT_VERSION}-win32)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
include(CPack)
