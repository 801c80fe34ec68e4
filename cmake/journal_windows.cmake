# The journal's libraries for Windows, cross-built from Debian's sources by
# scripts/journal-windows.sh into VANTORELL_JOURNAL_PREFIX: SQLite, and libpq with OpenSSL.
set(journal_prefix ${VANTORELL_JOURNAL_PREFIX})
foreach(file include/sqlite3.h include/libpq-fe.h lib/libsqlite3.dll.a lib/libpq.dll.a)
    if(NOT EXISTS ${journal_prefix}/${file})
        message(FATAL_ERROR "${journal_prefix}/${file} is missing: run scripts/journal-windows.sh "
                            "and give its last line as VANTORELL_JOURNAL_PREFIX")
    endif()
endforeach()
function(vt_windows_library target implib dll)
    add_library(${target} SHARED IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
        IMPORTED_IMPLIB ${journal_prefix}/lib/${implib}
        IMPORTED_LOCATION ${journal_prefix}/bin/${dll}
        INTERFACE_INCLUDE_DIRECTORIES ${journal_prefix}/include)
endfunction()
vt_windows_library(vt_sqlite3 libsqlite3.dll.a sqlite3.dll)
vt_windows_library(vt_libpq libpq.dll.a libpq.dll)

# What each module loads beside it (LoadLibraryEx looks in the module's own folder).
set(journal_dlls_vantorell-journal-sqlite sqlite3.dll)
set(journal_dlls_vantorell-journal-postgresql libpq.dll libssl-3-x64.dll libcrypto-3-x64.dll)

# Copies the module's libraries beside it in the build and installs them with their licences.
function(vt_journal_libraries module)
    foreach(dll ${journal_dlls_${module}})
        add_custom_command(TARGET ${module} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${journal_prefix}/bin/${dll}
                    $<TARGET_FILE_DIR:${module}>
            VERBATIM)
        install(FILES ${journal_prefix}/bin/${dll} DESTINATION .)
    endforeach()
endfunction()
install(DIRECTORY ${journal_prefix}/share/licenses/ DESTINATION licenses)
