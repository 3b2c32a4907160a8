# Writes the build facts the About page shows (run with cmake -P at build time).
# In: SOURCE_DIR, OUTPUT, APP_VERSION, SUITE_VERSION, RELEASE, TARGET, PROFILE, FRAMEWORK_VERSION.
cmake_minimum_required(VERSION 3.25)

function(git_fact out)
  execute_process(COMMAND git ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    string(REGEX REPLACE "\n.*" "" err "${err}")
    string(REPLACE ";" "," err "${err}")
    set(git_failed "git failed: ${err}" PARENT_SCOPE)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(git_failed "")
git_fact(commit rev-parse --short=8 HEAD)
if(git_failed STREQUAL "")
  git_fact(commit_date show -s --format=%cI HEAD)
  git_fact(build_number rev-list --count HEAD)
  git_fact(status status --porcelain)
endif()

if(NOT git_failed STREQUAL "")
  set(commit "")
  set(commit_date "")
  set(build_number "")
  set(modified false)
  set(git_state "${git_failed}")
elseif(status STREQUAL "")
  set(modified false)
  set(git_state "clean, from git")
else()
  set(modified true)
  set(git_state "modified, from git")
endif()

# Honours SOURCE_DATE_EPOCH for reproducible builds.
string(TIMESTAMP built "%Y-%m-%dT%H:%M:%SZ" UTC)

function(cxx_text out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" " " value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

set(lines "// Generated at build time by cmake/build_inputs.cmake; do not edit.\n")
foreach(pair
    "kAppVersion;${APP_VERSION}" "kSuiteVersion;${SUITE_VERSION}" "kRelease;${RELEASE}"
    "kBuild;${build_number}" "kCommit;${commit}" "kCommitDate;${commit_date}" "kGitState;${git_state}"
    "kBuilt;${built}" "kTarget;${TARGET}" "kProfile;${PROFILE}" "kFrameworkVersion;${FRAMEWORK_VERSION}")
  list(GET pair 0 name)
  list(LENGTH pair n)
  set(value "")
  if(n GREATER 1)
    list(GET pair 1 value)
  endif()
  cxx_text(quoted "${value}")
  string(APPEND lines "inline constexpr const char* ${name} = ${quoted};\n")
endforeach()
string(APPEND lines "inline constexpr bool kModified = ${modified};\n")

file(WRITE ${OUTPUT}.tmp "${lines}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
