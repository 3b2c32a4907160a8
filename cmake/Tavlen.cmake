# tavlen_library(NAME <target> [LINK <libs...>])
#   A static library from this folder's src/*.cpp; headers sit beside the sources
#   and are included as "<folder>/src/x.hpp" relative to the repository root or as "x.hpp".
function(tavlen_library)
  cmake_parse_arguments(A "" "NAME" "LINK" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${A_NAME} STATIC ${srcs})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_LINK} Threads::Threads)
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
  if(NOT srcs)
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

# tavlen_fuzzer(NAME <target> SOURCE <file> [LINK <libs...>])
function(tavlen_fuzzer)
  cmake_parse_arguments(A "" "NAME;SOURCE" "LINK" ${ARGN})
  if(NOT TAVLEN_FUZZ)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCE})
  target_link_libraries(${A_NAME} PRIVATE ${A_LINK})
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
endfunction()
