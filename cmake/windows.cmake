# The Windows build (see cmake/mingw-w64.cmake): the engine, the command-line program and the
# tests that need neither Qt nor pseudo-terminals. With a Qt for Windows on the search path
# (preset windows-app), the window as well.
include_directories(${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
# At -O2 this compiler reports these two inside libstdc++'s string code for strings that are
# plainly set (a moved-into string, an append): false positives that would stop the build.
add_compile_options(-Wno-maybe-uninitialized -Wno-restrict)

find_package(Qt6 6.2 QUIET COMPONENTS Core Gui Widgets Test)
if(Qt6Widgets_FOUND)
    qt_standard_project_setup()
    # The icon and the manuals are drawn and typeset by tools built for this machine.
    include(cmake/host_tools.cmake)
    add_subdirectory(src)
    if(VANTORELL_JOURNAL_PREFIX)
        add_subdirectory(src/production)
    endif()
    set_target_properties(vantorell PROPERTIES WIN32_EXECUTABLE ON)
    # Its icon, manifest and version information.
    enable_language(RC)
    set(ICON ${PROJECT_BINARY_DIR}/vantorell.ico)
    add_custom_command(OUTPUT ${ICON}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                $<TARGET_FILE:vantorell-make-icons> ${ICON}
        DEPENDS vantorell-make-icons
        VERBATIM)
    add_custom_target(vantorell-windows-icon DEPENDS ${ICON})
    add_dependencies(vantorell vantorell-windows-icon)
    set(WINDOWS_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
    string(REPLACE "." "," WINDOWS_VERSION_COMMAS ${WINDOWS_VERSION})
    set(MANIFEST ${PROJECT_BINARY_DIR}/vantorell.manifest)
    configure_file(packaging/windows/vantorell.manifest.in ${MANIFEST} @ONLY)
    configure_file(packaging/windows/vantorell.rc.in ${PROJECT_BINARY_DIR}/vantorell.rc @ONLY)
    target_sources(vantorell PRIVATE ${PROJECT_BINARY_DIR}/vantorell.rc)
    set_source_files_properties(${PROJECT_BINARY_DIR}/vantorell.rc TARGET_DIRECTORY vantorell
        PROPERTIES OBJECT_DEPENDS "${MANIFEST};${ICON}")
else()
    add_subdirectory(src/protocol)
    add_subdirectory(src/args)
    add_subdirectory(src/engine)
    add_subdirectory(src/platform)
    add_subdirectory(src/station)
endif()
# Production, when the journal's libraries were cross-built (VANTORELL_JOURNAL_PREFIX).
if(VANTORELL_JOURNAL_PREFIX AND NOT TARGET vt_production)
    add_subdirectory(src/production)
endif()
add_subdirectory(sim)
add_subdirectory(cli)
if(Qt6Widgets_FOUND)
    add_subdirectory(tools)
endif()
install(TARGETS vantorell-cli RUNTIME DESTINATION .)

if(VANTORELL_TESTS)
    enable_testing()
    # Debian ships GoogleTest as sources only; built here with the cross compiler, its own
    # warnings left alone.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(lib gtest gtest_main gmock gmock_main)
        target_compile_options(${lib} PRIVATE -w)
    endforeach()
    include(GoogleTest)
    add_subdirectory(tests)
endif()
