# The build's own tools, which run where the build runs: vantorell-make-icons paints the icons
# with the window icon's code, vantorell-make-pdf typesets the manuals. A native build makes them
# with everything else; a cross build makes them with the host's compiler and Qt (host-tools/).
set(vt_root ${CMAKE_CURRENT_LIST_DIR}/..)
add_executable(vantorell-make-icons ${vt_root}/data/make_icons.cpp ${vt_root}/data/ico_file.cpp
                                    ${vt_root}/src/res/icon_art.cpp)
add_executable(vantorell-make-pdf ${vt_root}/docs/make_pdf.cpp)
foreach(tool vantorell-make-icons vantorell-make-pdf)
    target_include_directories(${tool} PRIVATE ${vt_root} ${vt_root}/src)
    target_link_libraries(${tool} PRIVATE Qt6::Gui)
    set_target_properties(${tool} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endforeach()
