// Hashes what the Word writer makes of one file: sameness FILE.docx [--write PREFIX]
// prints "json SOURCE MODEL" hashes (SHA-256): the model's JSON, the package saved as
// opened (from its own parts) and the package saved from the model (every part written
// by the writer, as TAVLEN_DOCX_NO_SOURCE=1 does). With --write, the two packages are
// written as PREFIX.source.docx and PREFIX.model.docx instead, to find which part differs. The sameness check's driver
// (tests/corpus/sameness.sh); not part of the program.
#include <openssl/sha.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "quelt-docx/src/export/export.hpp"
#include "quelt-docx/src/import/import.hpp"
#include "quelt-docx/src/model/model.hpp"

namespace {

std::string sha256(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  std::string out;
  char hex[3];
  for (unsigned char b : digest) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    out += hex;
  }
  return out;
}

constexpr std::string_view kTime = "2026-01-02T03:04:05Z";

// The package's hash, or "ERROR", from a save of its own: a save made in a child process
// starts from nothing an earlier save in this process left behind.
std::string package_hash(const quelt::docx::Document& doc) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "ERROR";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    auto package = quelt::docx::write_docx_package(doc, kTime);
    const std::string hash = package ? sha256(*package) : "ERROR";
    ssize_t written = write(pipe_fds[1], hash.data(), hash.size());
    _exit(written == static_cast<ssize_t>(hash.size()) ? 0 : 1);
  }
  close(pipe_fds[1]);
  std::string hash;
  char buffer[128];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) hash.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "crashed";
  return hash;
}

// The package written to a file of its own, to see which part differs.
void write_package(const quelt::docx::Document& doc, const std::string& path) {
  auto written = quelt::docx::export_docx_to_path(doc, path, kTime);
  if (!written) std::cerr << path << ": " << written.error() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--write")) {
    std::cerr << "usage: sameness FILE.docx [--write PREFIX]\n";
    return 2;
  }
  unsetenv("TAVLEN_DOCX_NO_SOURCE");
  auto doc = quelt::docx::read_docx(argv[1]);
  if (!doc) {
    std::cout << "unopened unopened unopened\n";
    return 0;
  }
  if (argc == 4) {
    quelt::docx::Document opened = *doc;
    opened.sourceUnedited = true;
    write_package(opened, std::string(argv[3]) + ".source.docx");
    setenv("TAVLEN_DOCX_NO_SOURCE", "1", 1);
    write_package(*doc, std::string(argv[3]) + ".model.docx");
    return 0;
  }
  const std::string json = sha256(quelt::docx::document_to_json(*doc));
  // Saved as opened: the page says nothing beside the body changed, as it does for a file
  // saved untouched.
  quelt::docx::Document opened = *doc;
  opened.sourceUnedited = true;
  const std::string source = package_hash(opened);
  setenv("TAVLEN_DOCX_NO_SOURCE", "1", 1);
  const std::string model = package_hash(*doc);
  std::cout << json << " " << source << " " << model << "\n";
  return 0;
}
