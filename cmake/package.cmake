# What a release holds, for `cmake --install` and for the package target (CPack):
# w7p-<version>-win32.zip with the plug-in, w7p and its PowerShell completion, the headers,
# the examples, the README and the licence. Installed binaries are stripped; build the
# Release type for the package.
install(TARGETS BMK_PL_W7P w7p RUNTIME DESTINATION . LIBRARY DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/include/w7p_plugin.h ${PROJECT_SOURCE_DIR}/include/w7p.hpp DESTINATION include)
install(FILES ${PROJECT_SOURCE_DIR}/examples/minimal_host.c ${PROJECT_SOURCE_DIR}/examples/edit_playlist.c
              ${PROJECT_SOURCE_DIR}/examples/sample.w7p DESTINATION examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${W7P_GENERATED}/w7p.ps1 DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME w7p)
set(CPACK_PACKAGE_VENDOR "W7P Plugin Authors")
set(CPACK_PACKAGE_FILE_NAME w7p-${PROJECT_VERSION}-win32)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
include(CPack)
