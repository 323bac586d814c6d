# The native w7p as a Debian package, for the package target (CPack's DEB generator):
# w7p_<version>_<arch>.deb with the program, its manual page, the shell completions and the
# documents. Build it from a Release tree without the tests, as the README says.
include(GNUInstallDirs)

# Debian wants the licence as doc/w7p/copyright, in its machine-readable form, and a
# changelog beside it: both made here from LICENSE and the project's version.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE w7p_licence_lines)
list(FILTER w7p_licence_lines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE w7p_holder REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" w7p_holder "${w7p_holder}")
set(w7p_licence "")
foreach(line IN LISTS w7p_licence_lines)
    if(line STREQUAL "")
        string(APPEND w7p_licence " .\n")
    else()
        string(APPEND w7p_licence " ${line}\n")
    endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" w7p_licence "${w7p_licence}")
set(W7P_DEBIAN ${CMAKE_CURRENT_BINARY_DIR}/debian)
file(WRITE ${W7P_DEBIAN}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: w7p\n\n"
     "Files: *\nCopyright: ${w7p_holder}\nLicense: Expat\n${w7p_licence}")

set(W7P_MAINTAINER "W7P Plugin Authors <w7p@example.org>" CACHE STRING "The Debian package's maintainer")
# The date honours SOURCE_DATE_EPOCH, so that the same sources make the same package.
string(TIMESTAMP w7p_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${W7P_DEBIAN}/changelog
     "w7p (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- ${W7P_MAINTAINER}  ${w7p_date}\n")
add_custom_command(OUTPUT ${W7P_DEBIAN}/changelog.gz
    COMMAND gzip -9nkf ${W7P_DEBIAN}/changelog
    DEPENDS ${W7P_DEBIAN}/changelog)
add_custom_target(w7p_debian_changelog ALL DEPENDS ${W7P_DEBIAN}/changelog.gz)

# A README of the package's own, which links only to what the package holds.
install(FILES ${PROJECT_SOURCE_DIR}/docs/debian_readme.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README.md)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${W7P_DEBIAN}/copyright ${W7P_DEBIAN}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME w7p)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "W7P Plugin Authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list, check and convert W7P playlists")
set(CPACK_PACKAGE_DESCRIPTION
    "w7p reads and writes playlists in the W7P text format of the BMK_PL_W7P.dll\n"
    "player plug-in, running the plug-in's own code in-process, and converts them\n"
    "to and from M3U, PLS, XSPF, WPL and other formats, with code pages, Windows\n"
    "and Linux paths and pipes taken care of.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${W7P_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
