# spdlog and fmt: only their header folders go on the include path, and their implementation is
# compiled once, in src/third_party/logging.cpp. nlohmann/json (the checker's JSON) is headers
# alone and shares the folder.
set(TCMWD_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party_include)
file(MAKE_DIRECTORY ${TCMWD_THIRD_PARTY_INCLUDE})
foreach(dir spdlog fmt nlohmann)
  if(NOT EXISTS ${TCMWD_THIRD_PARTY_INCLUDE}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${TCMWD_THIRD_PARTY_INCLUDE}/${dir} SYMBOLIC)
  endif()
endforeach()

add_library(tcmwd_logging STATIC ${PROJECT_SOURCE_DIR}/src/third_party/logging.cpp)
# The folder is named relative to the build's root, where Ninja runs every compile: clang 16 writes
# the header path of a lambda in these headers into the PDB untouched by -ffile-prefix-map, and the
# PDB must not depend on where the tree lies.
file(RELATIVE_PATH TCMWD_THIRD_PARTY_INCLUDE_RELATIVE ${CMAKE_BINARY_DIR} ${TCMWD_THIRD_PARTY_INCLUDE})
target_compile_options(tcmwd_logging PUBLIC "SHELL:-isystem ${TCMWD_THIRD_PARTY_INCLUDE_RELATIVE}")
target_compile_definitions(tcmwd_logging PUBLIC SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL)
find_package(Threads REQUIRED)
target_link_libraries(tcmwd_logging PUBLIC Threads::Threads)

# GoogleTest, built from Debian's sources with the toolchain at hand.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
