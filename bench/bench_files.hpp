// The files a benchmark reads, named in an environment variable as a colon-separated list.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> bench_files_from(const char* variable) {
  std::vector<std::string> files;
  const char* list = std::getenv(variable);
  if (!list) return files;
  std::string_view rest(list);
  while (!rest.empty()) {
    const auto cut = rest.find(':');
    if (cut != 0) files.emplace_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return files;
}
