# The manual page and the shell completions, printed from the command table by the w7p just
# built (through Wine in a Windows tree), so that they say what its --help says.
set(W7P_GENERATED ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${W7P_GENERATED})
if(WIN32)
    add_custom_command(OUTPUT ${W7P_GENERATED}/w7p.ps1
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${W7P_GENERATED}/w7p.ps1 -P ${CMAKE_CURRENT_LIST_DIR}/print_to_file.cmake
                ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:w7p> completion powershell
        DEPENDS w7p VERBATIM)
    add_custom_target(w7p_docs ALL DEPENDS ${W7P_GENERATED}/w7p.ps1)
    return()
endif()

set(w7p_outputs "")
foreach(shell IN ITEMS bash zsh fish)
    add_custom_command(OUTPUT ${W7P_GENERATED}/w7p.${shell}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${W7P_GENERATED}/w7p.${shell} -P ${CMAKE_CURRENT_LIST_DIR}/print_to_file.cmake
                $<TARGET_FILE:w7p> completion ${shell}
        DEPENDS w7p VERBATIM)
    list(APPEND w7p_outputs ${W7P_GENERATED}/w7p.${shell})
endforeach()
# Debian's manual pages are compressed; man reads them either way.
add_custom_command(OUTPUT ${W7P_GENERATED}/w7p.1 ${W7P_GENERATED}/w7p.1.gz
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${W7P_GENERATED}/w7p.1 -P ${CMAKE_CURRENT_LIST_DIR}/print_to_file.cmake
            $<TARGET_FILE:w7p> manual
    COMMAND gzip -9nkf ${W7P_GENERATED}/w7p.1
    DEPENDS w7p VERBATIM)
add_custom_target(w7p_docs ALL DEPENDS ${w7p_outputs} ${W7P_GENERATED}/w7p.1.gz)

include(GNUInstallDirs)
install(FILES ${W7P_GENERATED}/w7p.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${W7P_GENERATED}/w7p.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME w7p)
install(FILES ${W7P_GENERATED}/w7p.zsh DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions RENAME _w7p)
install(FILES ${W7P_GENERATED}/w7p.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${PROJECT_SOURCE_DIR}/docs/w7p.md ${PROJECT_SOURCE_DIR}/docs/format.md ${PROJECT_SOURCE_DIR}/docs/hosting.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
