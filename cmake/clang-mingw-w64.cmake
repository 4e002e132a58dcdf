# Cross-build for 64-bit Windows with clang and lld against the mingw-w64 runtime (posix thread model),
# for a plugin library whose debug information (CodeView, in a PDB beside it) the game's crash loggers read.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# clang does not find the C++ library of the posix-thread mingw-w64 compiler by itself.
set(TCMWD_MINGW_GCC_DIR /usr/lib/gcc/x86_64-w64-mingw32/12-posix)
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${TCMWD_MINGW_GCC_DIR}/include/c++ \
-isystem ${TCMWD_MINGW_GCC_DIR}/include/c++/x86_64-w64-mingw32 -isystem ${TCMWD_MINGW_GCC_DIR}/include/c++/backward")
# The compile command (and so the build's folders) stays out of the debug information.
set(CMAKE_C_FLAGS_INIT "-gcodeview -g -gno-codeview-command-line")
string(APPEND CMAKE_CXX_FLAGS_INIT " -gcodeview -g -gno-codeview-command-line")
# Reproducible images: no time stamp (lld derives the PDB's identity from its content), and the PDB
# makes the relative source paths absolute with a fixed folder instead of the build's own.
set(TCMWD_LLD_FLAGS "-fuse-ld=lld --ld-path=/usr/lib/llvm-16/bin/ld.lld -L${TCMWD_MINGW_GCC_DIR} \
-Wl,--no-insert-timestamp -Wl,--Xlink=-pdbsourcepath:C:/TandemCueMenderWrightlyDoven")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${TCMWD_LLD_FLAGS}")
# An empty name puts the PDB beside the library, named after it.
# The library names its PDB without the build folder: debuggers look for it beside the library.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${TCMWD_LLD_FLAGS} -Wl,--pdb= -Wl,--Xlink=-pdbaltpath:%_PDB%")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${TCMWD_LLD_FLAGS}")
# The static C++ library's threads need the pthread library, linked statically as well.
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,-Bstatic -lpthread")
