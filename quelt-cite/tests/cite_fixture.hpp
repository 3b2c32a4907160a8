// Shared helpers of the citation library's tests: a scratch folder, environment
// variables set for one test, whole files, and a library made on the spot.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "log.hpp"
#include "record.hpp"
#include "store.hpp"

namespace cite_test {

class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quelt-cite-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) a variable until the end of the scope.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spill(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void append(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An account with its own state and data folders inside a scratch folder.
struct Account {
  Scratch scratch;
  EnvVar store{"OLVAR_STORE", (scratch.path() / "state").string()};
  EnvVar data{"OLVAR_DATA", (scratch.path() / "data").string()};
  std::filesystem::path library_path() const { return scratch.path() / "data" / "Default.olvr"; }
};

// Output of a shell command (python3 checks of dates, base 32 and Unicode folding).
inline std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// A CSL item from JSON text.
inline quelt::cite::ValueMap item(const char* json) {
  quelt::cite::ValueMap m;
  const quelt::cite::Value parsed = *quelt::json::parse(json);
  for (const auto& [k, v] : parsed.members()) m[k] = v;
  return m;
}

}  // namespace cite_test
