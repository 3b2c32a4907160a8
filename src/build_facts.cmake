# The build facts of `about_info`: written into a generated header whenever the git
# state changes (a commit, a staged change), so a rebuild without changes compiles nothing.
set(TAVLEN_APP_VERSION "0.8.1" CACHE STRING "The application's version")
set(TAVLEN_SUITE_VERSION "0.8.1" CACHE STRING "The suite's version")
set(TAVLEN_RELEASE "" CACHE STRING "The release batch; empty for a development build")

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE tavlen_target
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
string(TOLOWER "${CMAKE_BUILD_TYPE}" tavlen_profile)
execute_process(COMMAND pkg-config --modversion webkit2gtk-4.1 OUTPUT_VARIABLE tavlen_framework_version
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)

set(tavlen_git_deps "")
execute_process(COMMAND git rev-parse --symbolic-full-name HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE tavlen_branch_ref OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
foreach(what HEAD index ${tavlen_branch_ref})
  execute_process(COMMAND git rev-parse --git-path ${what} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND NOT path STREQUAL "")
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    if(EXISTS "${path}")
      list(APPEND tavlen_git_deps "${path}")
    endif()
  endif()
endforeach()

set(tavlen_build_inputs ${CMAKE_CURRENT_BINARY_DIR}/generated/build_inputs.inc)
add_custom_command(
  OUTPUT ${tavlen_build_inputs}
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${tavlen_build_inputs}
    -DAPP_VERSION=${TAVLEN_APP_VERSION} -DSUITE_VERSION=${TAVLEN_SUITE_VERSION} -DRELEASE=${TAVLEN_RELEASE}
    -DTARGET=${tavlen_target} -DPROFILE=${tavlen_profile} -DFRAMEWORK_VERSION=${tavlen_framework_version}
    -P ${PROJECT_SOURCE_DIR}/cmake/build_inputs.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/build_inputs.cmake ${tavlen_git_deps}
  COMMENT "Recording the build facts"
  VERBATIM)
target_sources(tavlen_host PRIVATE ${tavlen_build_inputs})
target_include_directories(tavlen_host PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
