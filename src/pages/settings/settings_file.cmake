# The settings file, kept apart from the page so that it builds and tests without widgets.
add_library(vt_settings_file STATIC ${CMAKE_CURRENT_LIST_DIR}/settings_file.cpp)
target_include_directories(vt_settings_file PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vt_settings_file PUBLIC vt_engine vt_platform_core)
set_target_properties(vt_settings_file PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
