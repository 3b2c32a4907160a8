// Build facts: which code is running, for the About page and bug reports.
//
// Everything but the application's version is fixed when the program is built
// (cmake/build_inputs.cmake writes them); `about_info` only assembles them.
#pragma once

#include <string>
#include <string_view>

namespace tavlen {

// The reply of `about_info`; written with its keys in this order.
struct AboutFacts {
  std::string app;           // "Tavlen"
  std::string version;       // the application's configured version
  std::string suiteVersion;  // the suite's version
  std::string release;       // the release batch; empty for a development build
  std::string build;         // the build number (commits counted); empty when unknown
  std::string commit;        // the short commit id
  std::string commitDate;    // ISO 8601; empty when unknown
  bool modified = false;     // the tree held uncommitted changes
  std::string gitState;      // how the commit was found, in words ("git failed: ..." when it was not)
  std::string built;         // build time, ISO 8601 UTC with "Z"
  std::string target;        // what the program was compiled for
  std::string profile;       // "release", "debug", ...
  std::string framework;     // the web-view framework's version (under `kFrameworkKey`)
};

// The key of the web-view framework's version in the reply; the About page reads it.
inline constexpr std::string_view kFrameworkKey = "webkitgtk";

// The application's configured version ("0.8.1").
std::string_view app_version();

// The record for an application name, its version text and the framework's version.
AboutFacts build_about_facts(std::string_view app, std::string_view version, std::string_view framework_version);

// Compact JSON in the record's key order.
std::string about_facts_json(const AboutFacts& facts);

// Registers `about_info`.
void register_build_facts_commands();

}  // namespace tavlen
