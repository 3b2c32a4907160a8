// The Word files of the shared test corpus, for the tests that walk all of them.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace corpus {

// The shared folder beside the repository, or the one TAVLEN_SHARED names (a worktree
// stands elsewhere).
inline std::filesystem::path docx_root() {
  const char* shared = std::getenv("TAVLEN_SHARED");
  return std::filesystem::path(shared && *shared ? shared : TAVLEN_SHARED_DIR) / "corpus" / "docx";
}

// Every regular file under the root that `keep` accepts, in a fixed order; none when
// the corpus is absent.
inline std::vector<std::filesystem::path> docx_files(
    const std::function<bool(const std::filesystem::path&)>& keep = [](const std::filesystem::path&) { return true; }) {
  std::vector<std::filesystem::path> files;
  const auto root = docx_root();
  if (!std::filesystem::is_directory(root)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && keep(e.path())) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace corpus
