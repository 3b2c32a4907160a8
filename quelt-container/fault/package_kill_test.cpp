// Kills a saving process at random moments and checks that the document on disk is
// always either the old one or the new one, byte for byte, with at most the one
// temporary file of the killed save left beside it: each save removes what the saves
// killed before it left, and so does opening the document.
//
// Usage: package_kill_test [saves] [seed]   (defaults: 200 saves, a seed from the clock)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "base64.hpp"
#include "atomic_write.hpp"
#include "package.hpp"

namespace fs = std::filesystem;
using namespace quelt::container;

namespace {

struct Version {
  quelt::json::Value manifest;
  std::string html, picture_url;
  // The result points at this object's manifest, so it must not outlive the Version.
  PackageToWrite package() const {
    PackageToWrite p;
    p.mime = kTavlenMime;
    p.manifest = &manifest;
    p.parts = {{"content/document.html", html}};
    p.assets = {{"assets/picture.bin", picture_url}};
    return p;
  }
};

// Seeded by which alone, so both versions come out the same in every run. The picture is 786432
// random bytes, which base64 turns into 1048576 characters.
Version make_version(int which) {
  std::mt19937_64 random(static_cast<std::uint64_t>(which) * 7919);
  std::string picture(768 * 1024, '\0');
  for (char& c : picture) c = static_cast<char>(random());
  Version v;
  v.manifest = quelt::json::Value::object({{"title", quelt::json::Value("Version " + std::to_string(which))}});
  v.html = "<html><head></head><body>" + std::string(200000, static_cast<char>('a' + which)) + "</body></html>";
  v.picture_url = "data:application/octet-stream;base64,";
  base64_encode(picture, v.picture_url);
  return v;
}

// A file that cannot be opened gives an empty string, so a vanished document shows up in main as 0
// bytes.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int temporary_files(const fs::path& dir, bool remove) {
  int n = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".tmp") continue;
    ++n;
    if (remove) fs::remove(e.path());
  }
  return n;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "FAIL: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int saves = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::uint64_t seed =
      argc > 2 ? std::strtoull(argv[2], nullptr, 10) : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // Printed so that a failing run can be repeated with the same delays.
  std::printf("package_kill_test: %d saves, seed %llu\n", saves, static_cast<unsigned long long>(seed));

  std::string pattern = (fs::temp_directory_path() / "quelt-kill-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path target = dir / "Document.qtvn";

  const Version versions[2] = {make_version(0), make_version(1)};
  std::string bytes[2];
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 2; ++i) {
    // The byte comparison below relies on the writer giving identical bytes for the same package,
    // whatever the target's name.
    if (auto r = write_document_package(dir / "reference.qtvn", versions[i].package()); !r) return fail(r.error());
    bytes[i] = slurp(dir / "reference.qtvn");
  }
  fs::remove(dir / "reference.qtvn");
  const auto save_time = (std::chrono::steady_clock::now() - started) / 2;
  if (auto r = write_document_package(target, versions[0].package()); !r) return fail(r.error());

  std::mt19937_64 random(seed);
  int current = 0, killed = 0, finished = 0, leftovers = 0;
  for (int round = 0; round < saves; ++round) {
    // Each save writes the version that is not on disk, so a completed rename can be told from
    // none.
    const int next = 1 - current;
    pid_t child = ::fork();
    if (child < 0) return fail("fork");
    // The child leaves through _exit, so output buffers copied by the fork are not flushed a
    // second time.
    if (child == 0) {
      auto r = write_document_package(target, versions[next].package());
      ::_exit(r ? 0 : 3);
    }
    // Spread from 0 to just under 1.3 times the average save, so that some saves can finish first.
    // With a 10 ms save and a draw of 500, the delay is 13000 us * 0.5 = 6.5 ms.
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(save_time * 1.3) *
                       (static_cast<double>(random() % 1000) / 1000.0);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    // Until it is reaped, a dead child still holds its pid, so the kill above cannot hit another
    // process. The sweep needs the reaping too: kill(pid, 0) succeeds on a zombie, and
    // remove_stale_temporaries keeps files whose process seems alive.
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return fail("a save failed on its own in round " + std::to_string(round));
    WIFSIGNALED(status) ? ++killed : ++finished;

    const std::string now = slurp(target);
    // Judged by content and not by how the child ended: one killed just after its rename has
    // already put the new document in place.
    if (now == bytes[next]) {
      current = next;
    } else if (now != bytes[current]) {
      return fail("round " + std::to_string(round) + ": the document is neither the old nor the new one (" +
                  std::to_string(now.size()) + " bytes)");
    }
    const int left = temporary_files(dir, /*remove=*/false);
    // A child killed before its sweep leaves the previous leftover, one killed later at most its
    // own; two files mean that a sweep missed one.
    if (left > 1) return fail("round " + std::to_string(round) + ": " + std::to_string(left) + " temporary files left");
    leftovers += left;
    // Every other time, what opening the document does before it reads.
    if (left == 1 && round % 2 == 1) {
      if (remove_stale_temporaries(target) != 1) return fail("round " + std::to_string(round) + ": opening kept the leftover");
      if (!read_document_package(target, false)) return fail("round " + std::to_string(round) + ": the document does not open");
    }
  }
  // A last save, not killed, leaves nothing behind.
  if (auto r = write_document_package(target, versions[current].package()); !r) return fail(r.error());
  if (const int left = temporary_files(dir, false); left != 0) return fail(std::to_string(left) + " temporary files after the last save");
  // The failing returns above skip this, so the folder stays on disk after a failure.
  fs::remove_all(dir);
  std::printf("package_kill_test: passed; %d saves killed part-way (%d of them leaving their temporary file), %d finished\n",
              killed, leftovers, finished);
  return 0;
}
