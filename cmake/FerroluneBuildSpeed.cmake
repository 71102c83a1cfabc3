# Build cost. Nearly all of a cold build is parsing the same Qt, QCoro, nlohmann/json and
# GoogleTest headers again for every source file, so each of our targets with a few sources gets
# a precompiled header of the heavy headers it can see. (Compiling sources in batches would save
# more, but many sources keep helpers of the same name in anonymous namespaces.)

option(FERROLUNE_PRECOMPILED_HEADERS "Precompile the heavy third-party headers per target" ON)

# Sources (relative to the top of the tree) compiled without the precompiled header: with it,
# GCC 12 at -O2 reports a false -Warray-bounds inside std::string in them.
set(FERROLUNE_PCH_EXCLUDED
  tests/core/continuity/ReminderInboxTest.cpp
  tests/core/sessions/common/LocalDirectoryFrameTest.cpp
  tests/core/sessions/gemini/GeminiDifferentialTest.cpp
  tests/core/sessions/jsonl/JsonlDifferentialTest.cpp
  tests/core/usage/CodexRolloutRecordsTest.cpp
  tests/core/usage/TokenAggregationTest.cpp)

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

# Applies the settings above to every target of ours with at least a few sources of its own;
# Qt's generated helper targets and one-file programs are left as they are.
function(ferrolune_precompile_heavy_headers)
  _ferrolune_targets_under("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target MATCHES "(plugin|_init|_qmlcache|_resources_[0-9]+)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 4)
      continue()
    endif()
    if(FERROLUNE_PRECOMPILED_HEADERS)
      _ferrolune_heavy_headers(${target} headers)
      target_precompile_headers(${target} PRIVATE ${headers})
      get_target_property(directory ${target} SOURCE_DIR)
      foreach(source IN LISTS sources)
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${directory}")
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
        if(relative IN_LIST FERROLUNE_PCH_EXCLUDED)
          set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endforeach()
      # Without its timestamp, clang's header is the same bytes each time, so ccache can reuse it.
      target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
    endif()
  endforeach()
endfunction()
