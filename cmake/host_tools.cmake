# A cross build cannot run what it builds, so the icon and PDF tools are built for this machine
# with its own compiler and Qt (cmake/host-tools), as a project of their own inside the build
# tree. The tools appear here under their usual target names.
include(ExternalProject)
set(host_tools_dir ${PROJECT_BINARY_DIR}/host-tools)
set(host_tools vantorell-make-icons vantorell-make-pdf)
set(host_tool_files)
foreach(tool ${host_tools})
    list(APPEND host_tool_files ${host_tools_dir}/${tool})
endforeach()
set(host_args -DCMAKE_BUILD_TYPE=Release -DVANTORELL_WERROR=${VANTORELL_WERROR})
if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND host_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
# Not this build's toolchain nor its Qt: the host's defaults, Debian's Qt in /usr.
ExternalProject_Add(vantorell-host-tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/host-tools
    BINARY_DIR ${host_tools_dir}
    CMAKE_ARGS ${host_args}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON # its sources are ours, edited along with the rest
    BUILD_BYPRODUCTS ${host_tool_files})
foreach(tool ${host_tools})
    add_executable(${tool} IMPORTED GLOBAL)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${host_tools_dir}/${tool})
    add_dependencies(${tool} vantorell-host-tools)
endforeach()
