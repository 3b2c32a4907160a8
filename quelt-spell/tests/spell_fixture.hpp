// Shared pieces of the spelling tests: a scratch folder, packs built from Debian's
// German dictionary, and a fake dictionary site over HTTPS on 127.0.0.1.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "quelt-container/src/zip.hpp"
#include "quelt-spell/src/download.hpp"
#include "quelt-spell/src/store.hpp"

namespace spelltest {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller that
// cares must check for existence first.
inline std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates missing parent folders and replaces an existing file, so tests can plant files deep in a
// store that does not exist yet.
inline void write_all(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A folder of its own for each test. The process id and a random number keep parallel runs apart,
// and the destructor removes the whole tree.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("quelt-spell-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all);
  }
  ~Scratch() {
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Gives the path only. The folder is not created, so tests can see whether the code under test
  // makes it.
  fs::path store() const { return dir / "Morsund" / "dictionaries"; }
};

// The German package is optional: tests that need it ask here and skip.
inline bool has_german() { return fs::exists("/usr/share/hunspell/de_DE.dic"); }

inline std::string german_affix() { return read_all("/usr/share/hunspell/de_DE.aff"); }
inline std::string german_words() { return read_all("/usr/share/hunspell/de_DE.dic"); }
inline std::string german_licence() { return read_all("/usr/share/doc/hunspell-de-de/copyright"); }

// A ZIP of the given (name, bytes) entries, DEFLATE.
inline std::string zip_of(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<quelt::container::ZipEntrySource> entries;
  for (const auto& [name, bytes] : files) {
    // The lambda holds its own copy of the bytes, because the writer calls it after this loop step
    // has ended.
    entries.push_back({name, false, bytes.size(), [b = bytes](std::string& out) -> std::expected<void, std::string> {
                         out = b;
                         return {};
                       }});
  }
  auto zip = quelt::container::write_zip_bytes(entries);
  // A failed write gives an empty string, which the caller cannot tell from a result without
  // checking.
  return zip ? *zip : std::string();
}

inline std::string german_pack() {
  return zip_of({{"index.aff", german_affix()}, {"index.dic", german_words()}, {"LICENSE.txt", german_licence()}});
}

// Size and checksum are computed from the given bytes, so even a broken pack gets past the
// checksum and reaches the later checks. The display name is fixed whatever the code is, and it
// turns up in the expected messages.
inline quelt::spell::ManifestEntry entry_for(const std::string& code, const std::string& bytes) {
  return {code, "German (Germany)", "GPL-2 or GPL-3 or OASIS", false, bytes.size(), "", quelt::spell::sha256_hex(bytes)};
}

// The fake site: a fresh certificate made by openssl, a python HTTPS server serving `folder`.
class FakeSite {
 public:
  // Any failure on the way leaves port_ at 0, so a test must ask ready() before using the site.
  explicit FakeSite(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    // Certificate and key lie beside the served folder, not in it, so they are not among the files
    // offered.
    cert_ = folder.parent_path() / "site-cert.pem";
    key_ = folder.parent_path() / "site-key.pem";
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                       "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key_.string() + "' -out '" + cert_.string() +
                       "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    // The child's standard output becomes this pipe, and the server announces its port as the
    // first line on it. Reading that line also makes the constructor wait until the server has
    // spoken.
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execlp("python3", "python3", TAVLEN_FAKE_SITE, cert_.c_str(), key_.c_str(), folder.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its writing end by now. If python3 cannot start, the child exits, the
    // read sees end of file, and the empty line becomes port 0.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
  }
  ~FakeSite() {
    // The check is needed: with the initial -1, kill would signal every process the user may
    // signal. Waiting afterwards reaps the child.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return port_ > 0; }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  quelt::spell::DictionarySite site() const {
    quelt::spell::DictionarySite s;
    s.origin = origin();
    // The certificate is self-signed, so it serves as its own authority; without it the client
    // would have no reason to accept the site.
    s.ca_file = cert_.string();
    s.user_agent = "Morsund/test";
    s.connect_timeout = std::chrono::milliseconds(3000);
    s.timeout = std::chrono::milliseconds(3000);
    return s;
  }
  void put(const std::string& path, std::string_view bytes) const { write_all(folder_ / path, bytes); }
  const fs::path& cert() const { return cert_; }

 private:
  fs::path folder_, cert_, key_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace spelltest
