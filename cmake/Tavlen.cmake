# tavlen_library(NAME <target> [FOLDERS] [LINK <libs...>])
#   A static library from this folder's src/*.cpp (with FOLDERS, also every module folder
#   below src/); headers sit beside the sources and are included as "<folder>/src/x.hpp"
#   relative to the repository root or as "x.hpp" ("module/x.hpp" with FOLDERS).
function(tavlen_library)
  cmake_parse_arguments(A "FOLDERS" "NAME" "LINK" ${ARGN})
  if(A_FOLDERS)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_library(${A_NAME} STATIC ${srcs})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  # Our own libraries that have no sources yet are skipped.
  set(links "")
  foreach(l ${A_LINK})
    if(l MATCHES "^(quelt_|tavlen_)" AND NOT TARGET ${l})
      continue()
    endif()
    list(APPEND links ${l})
  endforeach()
  target_link_libraries(${A_NAME} PUBLIC ${links} Threads::Threads)
endfunction()

# tavlen_tests(NAME <target> [LINK <libs...>])
#   One GoogleTest binary from this folder's tests/*.cpp, registered with CTest (label "unit").
#   Tests may read ../shared/corpus through the TAVLEN_SHARED environment variable.
function(tavlen_tests)
  cmake_parse_arguments(A "" "NAME" "LINK" ${ARGN})
  if(NOT TAVLEN_TESTS)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(GET A_LINK 0 first_link)
  if(NOT srcs OR NOT TARGET ${first_link})
    return()
  endif()
  add_executable(${A_NAME} ${srcs})
  target_link_libraries(${A_NAME} PRIVATE ${A_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${A_NAME} PRIVATE
    TAVLEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVLEN_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared"
    TAVLEN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${A_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()


# tavlen_fuzzers(LINK <libs...>): every fuzz/*.cpp of this folder becomes a libFuzzer
# target named after its file (only with -DTAVLEN_FUZZ=ON and clang).
function(tavlen_fuzzers)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  if(NOT TAVLEN_FUZZ)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(src ${srcs})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${A_LINK})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()
