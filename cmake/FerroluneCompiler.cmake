# Compiler settings shared by every target of ours.

# Paths under the source tree are hashed relative to it and the build directory is left out,
# so a fresh clone in another folder hits what an earlier one compiled. Precompiled headers are
# cached only when their defines and time macros are not held against them. The depend mode takes
# the headers from the compiler's own dependency file instead of running the preprocessor again
# on each miss, which is most of a cold build's ccache overhead. The inode cache keeps each file's
# digest between compiles: without it every source using a precompiled header hashed its 100-250
# MB again, about a second each, miss or hit.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  get_filename_component(FERROLUNE_CCACHE_BASEDIR "${PROJECT_SOURCE_DIR}" DIRECTORY)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${FERROLUNE_CCACHE_BASEDIR}" CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
    CCACHE_INODECACHE=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime "${CCACHE_PROGRAM}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Clang's precompiled header holds the paths it was built in, so ccache hashes a digest of
    # its inputs instead, and sources name the header by an option ccache makes relative (the
    # driver still loads <header>.pch for it).
    list(POP_BACK CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND CMAKE_CXX_COMPILER_LAUNCHER CCACHE_PCH_EXTSUM=1
      "${PROJECT_SOURCE_DIR}/cmake/compile-with-pch-checksum" "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}"
      "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
  endif()
endif()

# ld.bfd is slow to link the test programs, and every build relinks them all. GCC's builds link
# with gold (with lld, some exceptions thrown in core code went uncaught in a test), clang's with
# lld (gold warns of every sanitizer check symbol).
find_program(FERROLUNE_GOLD ld.gold)
find_program(FERROLUNE_LLD ld.lld)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND FERROLUNE_GOLD)
  add_link_options(-fuse-ld=gold)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND FERROLUNE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_library(ferrolune_warnings INTERFACE)
target_compile_options(ferrolune_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
  -Wconversion -Wsign-conversion
  $<$<BOOL:${FERROLUNE_WERROR}>:-Werror>)
target_compile_definitions(ferrolune_warnings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)

if(FERROLUNE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(NOT FERROLUNE_SANITIZED_DEBUG_INFO)
    # Overrides the build type's -g1: reports then name functions but no lines.
    add_compile_options(-g0)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Clang 14 cannot emit the function sanitizer's check for the split parts of a coroutine
    # ("Cannot represent a difference across sections").
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

# Every source file of a folder belongs to that folder's target.
function(ferrolune_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    "${dir}/*.cpp" "${dir}/*.h")
  set(${out} ${found} PARENT_SCOPE)
endfunction()
