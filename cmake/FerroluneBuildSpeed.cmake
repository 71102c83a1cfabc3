# Build cost. Nearly all of a cold build is parsing the same Qt, QCoro, nlohmann/json and
# GoogleTest headers and instantiating the same templates again for every source file, so each of
# our targets with a few sources gets a precompiled header of the heavy headers it can see, and
# each library can compile its sources in batches (one source file including several).

option(FERROLUNE_PRECOMPILED_HEADERS "Precompile the heavy third-party headers per target" ON)
option(FERROLUNE_UNITY_BUILD "Compile each target's sources in batches" OFF)
# Each batch parses again the headers its sources share and compiles again the inline code they
# use: batches of 32 take a tenth off a cold build of 16's, at about 1.3 GB a compiler.
set(FERROLUNE_UNITY_BATCH_SIZE 32 CACHE STRING "Sources compiled together in a batch")
# The QML compiler's output is the same either way; only the C++ compiler's work on it differs.
option(FERROLUNE_QML_CACHEGEN_UNOPTIMIZED "Compile the C++ that the QML compiler writes in one file per library, without optimization" OFF)

# Every target defined under `dir`, recursively.
function(_ferrolune_targets_under dir out)
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _ferrolune_targets_under("${subdirectory}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The names of the libraries `target` links, directly or through the libraries it links.
function(_ferrolune_link_closure target out)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    # Imported targets found in a subdirectory are not visible here; their names still count.
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The heavy headers `target` can include, judged by what it links.
function(_ferrolune_heavy_headers target out)
  _ferrolune_link_closure(${target} links)
  set(headers <algorithm> <functional> <memory> <optional> <string> <string_view> <vector>)
  if(nlohmann_json IN_LIST links OR nlohmann_json::nlohmann_json IN_LIST links)
    list(APPEND headers <nlohmann/json.hpp>)
  endif()
  if(Qt6::Core IN_LIST links)
    list(APPEND headers <QByteArray> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList>
      <QVariant>)
  endif()
  if(QCoro6::Core IN_LIST links)
    list(APPEND headers <QCoroTask>)
  endif()
  if(Qt6::Qml IN_LIST links)
    list(APPEND headers <QAbstractListModel> <QtQml/qqmlregistration.h>)
  endif()
  if(Qt6::Quick IN_LIST links)
    list(APPEND headers <QQuickItem>)
  endif()
  if(Qt6::Test IN_LIST links)
    list(APPEND headers <QSignalSpy> <QTest>)
  endif()
  if(GTest::gtest IN_LIST links OR GTest::GTest IN_LIST links)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  if(GTest::gmock IN_LIST links)
    list(APPEND headers <gmock/gmock.h>)
  endif()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# The sources of `target` as absolute, normalized paths.
function(_ferrolune_source_paths target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(paths)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
    list(APPEND paths "${path}")
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# The sources of `target` that can go into a batch: ours (not generated into the build tree),
# without settings of their own, and in no other target.
function(_ferrolune_batchable_sources target shared out)
  _ferrolune_source_paths(${target} paths)
  set(batchable)
  foreach(path IN LISTS paths)
    if(NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
    file(RELATIVE_PATH in_build "${PROJECT_BINARY_DIR}" "${path}")
    if(relative MATCHES "^\\.\\./" OR NOT in_build MATCHES "^\\.\\./" OR path IN_LIST shared)
      continue()
    endif()
    set(own_settings FALSE)
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION
                     GENERATED)
      get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own_settings TRUE)
      endif()
    endforeach()
    if(NOT own_settings)
      list(APPEND batchable "${path}")
    endif()
  endforeach()
  set(${out} ${batchable} PARENT_SCOPE)
endfunction()

# Compiles `sources` of `target` as the one file `file`, which includes them by paths relative to
# itself. They stay listed (scanned by moc, generated first), no longer compiled on their own.
function(_ferrolune_compile_as_one target file sources)
  cmake_path(GET file PARENT_PATH directory)
  set(content "")
  foreach(path IN LISTS sources)
    file(RELATIVE_PATH relative "${directory}" "${path}")
    string(APPEND content "#include \"${relative}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
  target_sources(${target} PRIVATE "${file}")
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()

# Compiles the batchable sources of the targets in `listing` (lines of target, tab, source) in
# batch files that include them; cmake/batches.py decides which sources can share a batch. The
# batch files name their sources by paths relative to themselves, so that a clone in another
# folder compiles the same bytes and hits the compiler cache. A source whose edit makes it clash
# with another of its batch needs a new configure.
function(_ferrolune_unity_build listing)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(directory "${PROJECT_BINARY_DIR}/CMakeFiles/ferrolune_batches")
  file(WRITE "${directory}/sources.txt" "${listing}")
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/batches.py" "${directory}/sources.txt"
            "${directory}/batches.txt" "${FERROLUNE_UNITY_BATCH_SIZE}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(STRINGS "${directory}/batches.txt" lines)
  set(batches)
  foreach(line IN LISTS lines)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 target)
    list(GET fields 1 number)
    list(GET fields 2 path)
    list(APPEND batches "${target}/${number}")
    list(APPEND "sources_${target}/${number}" "${path}")
  endforeach()
  list(REMOVE_DUPLICATES batches)
  foreach(batch IN LISTS batches)
    set(sources ${sources_${batch}})
    list(LENGTH sources count)
    if(count LESS 2)
      continue()
    endif()
    string(REPLACE "/" ";" parts "${batch}")
    list(GET parts 0 target)
    list(GET parts 1 number)
    get_target_property(binary_dir ${target} BINARY_DIR)
    _ferrolune_compile_as_one(${target} "${binary_dir}/${target}_batches/batch_${number}.cpp" "${sources}")
    # Included into a batch, a source's anonymous types count as a header's, which GCC warns of
    # when a test fixture derives from one.
    target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
  endforeach()
endfunction()

# What decides whether `target` can use another target's precompiled header: the headers, its
# own definitions and options, and those every library it links passes on to it (GCC refuses a
# header built with a definition the user lacks, such as simdjson's, or without one it has).
function(_ferrolune_pch_key target headers out)
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen)
  set(requirements)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR current MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND seen ${current})
    # An imported target found in a subdirectory is not visible here; its name stands for what
    # it passes on.
    if(NOT TARGET ${current})
      list(APPEND requirements "${current}")
      continue()
    endif()
    foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_POSITION_INDEPENDENT_CODE)
      get_target_property(value ${current} ${property})
      if(value)
        list(APPEND requirements "${current}.${property}=${value}")
      endif()
    endforeach()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      # Libraries linked only for their code pass nothing on.
      list(FILTER interface EXCLUDE REGEX "^\\$<LINK_ONLY:")
      list(APPEND pending ${interface})
    endif()
  endwhile()
  list(SORT requirements)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(independent ${target} POSITION_INDEPENDENT_CODE)
  get_target_property(type ${target} TYPE)
  string(MD5 key "${headers}|${requirements}|${definitions}|${options}|${independent}|${type}")
  set(${out} ${key} PARENT_SCOPE)
endfunction()

# moc is given every include directory of its target, the compiler's own among them, and reads
# each header it finds there: the standard library's headers and everything below /usr/include
# were two thirds of its time, and it needs none of them (only Qt's macros, which it finds in
# Qt's own directories). Each target's moc runs through a script that leaves them out.
function(_ferrolune_moc_without_compiler_headers targets)
  if(NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(moc Qt6::moc IMPORTED_LOCATION)
  set(skipped "")
  foreach(directory IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(APPEND skipped " -I${directory}")
  endforeach()
  set(script "${PROJECT_BINARY_DIR}/moc-without-compiler-headers")
  file(WRITE "${script}.in" [=[#!/bin/sh
for argument do
  shift
  case " @skipped@ " in
    *" $argument "*) ;;
    *) set -- "$@" "$argument" ;;
  esac
done
exec "@moc@" "$@"
]=])
  configure_file("${script}.in" "${script}" @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${script}")
    endif()
  endforeach()
endfunction()

# The QML compiler's C++ differs from one build folder to the next only in the order of
# declarations (cmake/qmlcachegen-in-order.py); in order, the release build reuses the test build's
# objects from the compiler cache. Call it after Qt's Qml package is found, before any QML module.
function(ferrolune_qmlcachegen_in_order)
  if(NOT TARGET Qt6::qmlcachegen)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The interpreter itself: a version manager's shim (pyenv's) costs half a second each start.
  execute_process(COMMAND "${Python3_EXECUTABLE}" -c "import sys; print(sys.executable)" OUTPUT_VARIABLE python
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  get_target_property(qmlcachegen Qt6::qmlcachegen LOCATION)
  set(script "${PROJECT_BINARY_DIR}/qmlcachegen-in-order")
  file(WRITE "${script}.in" [=[#!/bin/sh
exec "@python@" "@PROJECT_SOURCE_DIR@/cmake/qmlcachegen-in-order.py" "@qmlcachegen@" "$@"
]=])
  configure_file("${script}.in" "${script}" @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  get_target_property(configurations Qt6::qmlcachegen IMPORTED_CONFIGURATIONS)
  foreach(configuration IN LISTS configurations)
    set_target_properties(Qt6::qmlcachegen PROPERTIES IMPORTED_LOCATION_${configuration} "${script}")
  endforeach()
  set_target_properties(Qt6::qmlcachegen PROPERTIES IMPORTED_LOCATION "${script}")
endfunction()

# The C++ the QML compiler writes is Qt's, not ours: our warnings stay on our own sources. Each of
# its files includes the same Qt headers and keeps its code in a namespace of its own, so where
# the C++ need not be optimized, a library compiles them all as one file: a sixth of a build's
# compiling otherwise.
function(_ferrolune_generated_qml targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    # The type registrations run once at start-up: unoptimized, they build in two thirds of the
    # time, and a header precompiled at another optimization level would only be refused.
    set(registrations ${sources})
    list(FILTER registrations INCLUDE REGEX "_qmltyperegistrations\\.cpp$")
    foreach(registration IN LISTS registrations)
      set_property(SOURCE "${registration}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS "-O0")
      set_source_files_properties("${registration}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endforeach()
    list(FILTER sources INCLUDE REGEX "/\\.rcc/qmlcache/[^/]*\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "-w")
    list(FILTER sources INCLUDE REGEX "_qml\\.cpp$")
    if(NOT FERROLUNE_QML_CACHEGEN_UNOPTIMIZED OR NOT sources)
      continue()
    endif()
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(batch "${binary_dir}/${target}_qml_batch.cpp")
    _ferrolune_compile_as_one(${target} "${batch}" "${sources}")
    # A precompiled header made at another optimization level would only be read and refused.
    set_source_files_properties("${batch}" TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "-w;-O0"
                                                                          SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()

# Loading a precompiled header costs seconds; the file that collects a target's moc output is
# empty when none of the headers moc reads (those listed, and each source's namesake) declares a
# Qt object, and then needs none.
function(_ferrolune_skip_pch_for_empty_moc target)
  get_target_property(automoc ${target} AUTOMOC)
  if(NOT automoc)
    return()
  endif()
  _ferrolune_source_paths(${target} paths)
  foreach(path IN LISTS paths)
    cmake_path(REPLACE_EXTENSION path LAST_ONLY ".h" OUTPUT_VARIABLE header)
    if(EXISTS "${header}")
      file(STRINGS "${header}" declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      if(declares)
        return()
      endif()
    endif()
  endforeach()
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp" TARGET_DIRECTORY ${target}
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Applies the settings above to our targets; Qt's generated helper targets are left as they are.
# A target with at least a few sources compiles them in batches and has a precompiled header,
# which the targets that could share it use too; targets that could share one have it when they
# hold a dozen sources between them (the one-file benchmarks do).
function(ferrolune_precompile_heavy_headers)
  _ferrolune_targets_under("${PROJECT_SOURCE_DIR}" targets)
  _ferrolune_moc_without_compiler_headers("${targets}")
  _ferrolune_generated_qml("${targets}")
  # A source compiled into several targets stays out of the batches: marking it as not compiled
  # on its own would hold for all of them.
  set(seen)
  set(shared)
  set(listing "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    _ferrolune_source_paths(${target} paths)
    foreach(path IN LISTS paths)
      if(path IN_LIST seen)
        list(APPEND shared "${path}")
      else()
        list(APPEND seen "${path}")
      endif()
    endforeach()
  endforeach()
  set(ours)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target MATCHES "(plugin|_init|_qmlcache|_resources_[0-9]+)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count EQUAL 0)
      continue()
    endif()
    list(APPEND ours ${target})
    set(count_${target} ${count})
    if(FERROLUNE_PRECOMPILED_HEADERS)
      # Targets that would build the same header with the same flags and definitions share the
      # first one's: each costs as much to build as a dozen sources save by using it.
      _ferrolune_heavy_headers(${target} headers_${target})
      _ferrolune_pch_key(${target} "${headers_${target}}" key_${target})
      set(key ${key_${target}})
      if(NOT DEFINED sharing_${key})
        set(sharing_${key} 0)
      endif()
      math(EXPR sharing_${key} "${sharing_${key}} + ${count}")
      if(NOT count LESS 4)
        set(built_${key} TRUE)
      endif()
    endif()
  endforeach()
  foreach(target IN LISTS ours)
    set(count ${count_${target}})
    set(key ${key_${target}})
    set(headers ${headers_${target}})
    if(FERROLUNE_PRECOMPILED_HEADERS AND (built_${key} OR NOT sharing_${key} LESS 12))
      get_property(owner GLOBAL PROPERTY _ferrolune_pch_${key})
      if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
      else()
        set_property(GLOBAL PROPERTY _ferrolune_pch_${key} ${target})
        target_precompile_headers(${target} PRIVATE ${headers})
      endif()
      # With a precompiled header GCC 12 at -O2 reports false -Warray-bounds, -Wstringop-*
      # and -Wrestrict errors inside std::string (in whichever source happens to inline
      # it); clang still checks bounds.
      target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread;-Wno-restrict>")
      # Without its timestamp, clang's header is the same bytes each time, so ccache can reuse it.
      target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
      _ferrolune_skip_pch_for_empty_moc(${target})
    endif()
    if(FERROLUNE_UNITY_BUILD AND NOT count LESS 4)
      # A test program's test sources are batched by order and size (see cmake/batches.py).
      get_target_property(source_dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH in_tests "${PROJECT_SOURCE_DIR}/tests" "${source_dir}")
      set(flags "")
      if(NOT in_tests MATCHES "^\\.\\./")
        set(flags "\ttests")
      endif()
      _ferrolune_batchable_sources(${target} "${shared}" sources)
      foreach(path IN LISTS sources)
        string(APPEND listing "${target}\t${path}${flags}\n")
      endforeach()
    endif()
  endforeach()
  if(listing)
    _ferrolune_unity_build("${listing}")
  endif()
endfunction()
