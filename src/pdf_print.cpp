#include "pdf_print.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "quelt-container/src/utf8.hpp"
#include "quelt-json/src/json.hpp"
#include "src/file_commands.hpp"
#include "src/pdf_objects.hpp"
#include "src/step_times.hpp"

extern char** environ;

namespace tavlen {

namespace fs = std::filesystem;

namespace {

// A printed file is taken only when it is longer than this and starts with "%PDF-".
constexpr std::uintmax_t kMinimumPdf = 512;
// What is written to ask the system whether a file can grow where a print went wrong: more
// than a full disk's last free block.
constexpr std::size_t kRefusalProbe = 256u << 10;
// What is kept of each captured stream: its tail, where the last line is.
constexpr std::size_t kCaptureLimit = 4u << 20;
// How long output may stay open after the browser itself has ended (its helpers).
constexpr auto kAfterExit = std::chrono::seconds(2);

bool valid_utf8(std::string_view s) { return quelt::container::utf8_lossy(s) == s; }

std::optional<std::string> env_browser() {
  const char* value = std::getenv("TAVLEN_BROWSER");
  if (!value || !valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// Something (a file or a folder) is there, a link followed.
bool exists_any(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

void append_tail(std::string& into, const char* data, std::size_t n) {
  into.append(data, n);
  if (into.size() > kCaptureLimit) into.erase(0, into.size() - kCaptureLimit);
}

// The text of a stream as UTF-8 with invalid bytes replaced, trimmed, its last line.
std::string last_line(const std::string& bytes) {
  std::string text = quelt::container::utf8_lossy(bytes);
  const char* ws = " \t\r\n\f\v";
  auto b = text.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  text = text.substr(b, text.find_last_not_of(ws) - b + 1);
  auto nl = text.rfind('\n');
  std::string line = nl == std::string::npos ? text : text.substr(nl + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// Whether the printing file holds an acceptable PDF: a browser that could not write all of
// it (a full disk) leaves a file that starts well and ends nowhere, so it must read whole.
bool accepted_pdf(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  char head[5] = {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > kMinimumPdf &&
            ::read(fd, head, 5) == 5 && std::memcmp(head, "%PDF-", 5) == 0;
  ::close(fd);
  return ok && whole_pdf_pages(path).has_value();
}

std::optional<std::string> write_refusal(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::string(std::strerror(errno));
  static const std::string block(kRefusalProbe, '\0');
  std::size_t done = 0;
  int err = 0;
  while (done < block.size() && err == 0) {
    ssize_t n = ::write(fd, block.data() + done, block.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return std::string(std::strerror(err));
  return std::nullopt;
}

// Writes the whole text to a new file that must not exist yet and is not a link.
std::expected<void, std::string> write_new_file(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return std::unexpected(std::string(std::strerror(err)));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}

// Flushes the existing file (not created, not truncated) and renames it over the target.
std::expected<void, std::string> flush_and_replace(const std::string& from, const std::string& target) {
  int fd = ::open(from.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(std::string(std::strerror(err)));
  }
  if (::close(fd) != 0) return std::unexpected(std::string(std::strerror(errno)));
  if (::rename(from.c_str(), target.c_str()) != 0) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}

// ------------------------------------------------------------------ finding a browser

const std::vector<std::string>& browser_install_places() {
  // Edge, then Chrome, then Debian's and Ubuntu's Chromium (the real binaries, not the
  // wrapper scripts under /usr/bin).
  static const std::vector<std::string> places = {
      "/opt/microsoft/msedge/msedge",
      "/opt/google/chrome/chrome",
      "/usr/lib/chromium/chromium",
      "/usr/lib/chromium-browser/chromium-browser",
  };
  return places;
}

std::optional<std::string> locate_program(std::string_view name) {
  fs::path p{std::string(name)};
  if (p.is_absolute()) {
    if (exists_any(p)) return p.string();
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest = path;
  for (;;) {
    auto colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    fs::path candidate = fs::path(std::string(folder)) / p;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::optional<std::string> find_browser(const std::vector<std::string>& places) {
  if (auto named = env_browser()) return locate_program(*named);
  for (const auto& place : places)
    if (auto found = locate_program(place)) return found;
  return std::nullopt;
}

std::optional<std::string> find_browser() { return find_browser(browser_install_places()); }

std::optional<std::string> browser_from_env() {
  auto named = env_browser();
  if (!named || locate_program(*named)) return std::nullopt;
  return "TAVLEN_BROWSER is set to " + quelt::json::debug_quote(*named) +
         ", which is not a browser that exists. Unset it to use the one installed, or give a browser's path.";
}

// ------------------------------------------------------------------ one browser run

std::vector<std::string> offline_browser_flags() {
  return {
      "--host-resolver-rules=MAP * ~NOTFOUND",
      "--disable-background-networking",
      "--disable-sync",
      "--disable-component-update",
      "--disable-extensions",
      "--disable-default-apps",
      "--no-default-browser-check",
  };
}

void set_browser_spawn_attributes(posix_spawnattr_t& attr) {
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

std::vector<std::string> browser_arguments(const PrintJob& job, std::string_view extra_flag) {
  std::vector<std::string> args = {
      job.browser,
      "--headless",
      "--disable-gpu",
      "--user-data-dir=" + job.profile,
      "--no-first-run",
      "--virtual-time-budget=10000",
      std::string(extra_flag),
      "--print-to-pdf=" + job.printing_file,
  };
  // The printed document reaches no network.
  for (auto& flag : offline_browser_flags()) args.push_back(std::move(flag));
  args.push_back(job.url);
  return args;
}

BrowserRun run_browser(const PrintJob& job, std::string_view extra_flag) {
  BrowserRun run;
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return run;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so the time limit ends the browser's helpers with it.
  set_browser_spawn_attributes(attr);

  auto args = browser_arguments(job, extra_flag);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  step_time("browser start");
  const int spawned = ::posix_spawn(&pid, job.browser.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return run;
  }
  run.started = true;

  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + job.limit;
  std::optional<clock::time_point> exited;
  int fds[2] = {out_pipe[0], err_pipe[0]};
  std::string* sinks[2] = {&run.out, &run.err};
  int status = 0;
  for (;;) {
    if (!exited) {
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        exited = clock::now();
        step_time("browser exit");
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      }
    }
    const bool open = fds[0] >= 0 || fds[1] >= 0;
    if (exited && (!open || clock::now() - *exited > kAfterExit)) break;
    if (!exited && clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      run.timed_out = true;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    pollfd polled[2];
    nfds_t count = 0;
    for (int fd : fds)
      if (fd >= 0) polled[count++] = {fd, POLLIN, 0};
    if (count == 0) {
      ::usleep(20000);
      continue;
    }
    if (::poll(polled, count, 50) < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < count; ++i) {
      if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      int k = polled[i].fd == fds[0] ? 0 : 1;
      char buffer[1 << 15];
      ssize_t n = ::read(fds[k], buffer, sizeof buffer);
      if (n > 0) {
        append_tail(*sinks[k], buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[k]);
        fds[k] = -1;
      }
    }
  }
  step_time("browser done");
  // Helpers the browser left behind end with it.
  ::kill(-pid, SIGKILL);
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
  return run;
}

// ------------------------------------------------------------------ the private folder

std::expected<WorkFolder, std::string> WorkFolder::make(std::string_view what) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / ("tavlen-" + std::string(what) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::unexpected(std::string(std::strerror(errno)));
  return WorkFolder(std::move(pattern));
}

WorkFolder::~WorkFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);  // a folder that cannot be removed is left; nothing reads it again
}

// ------------------------------------------------------------------ printing

std::expected<void, std::string> print_html_to_pdf(std::string_view html, const std::string& target,
                                                    const PrintOptions& options) {
  const std::string printing = target + ".tmp";
  if (auto sentence = browser_from_env()) return std::unexpected(*sentence);
  auto browser = find_browser();
  if (!browser) return std::unexpected(std::string(kNoBrowserSentence));

  bool ok = false;
  std::optional<std::string> refused;  // what the system said to a write beside the target
  BrowserRun second;
  {
    auto folder = WorkFolder::make("print");
    if (!folder) return std::unexpected("cannot stage the document: " + folder.error());
    const std::string page = folder->path() + "/print.html";
    if (auto written = write_new_file(page, html); !written)
      return std::unexpected("cannot stage the document: " + written.error());
    PrintJob job{*browser, folder->path() + "/profile", printing, file_uri(page), options.limit};
    std::error_code ec;
    fs::remove(printing, ec);  // an old file here is never taken for the new PDF
    BrowserRun first = run_browser(job, "--no-pdf-header-footer");
    ok = accepted_pdf(printing);
    // The browser only logs that it could not write: the system says why, and a second
    // attempt would meet the same full disk or read-only folder.
    if (!ok) refused = write_refusal(printing);
    // A browser that hung once would hang again: the limit ends the print.
    if (!ok && !refused && !first.timed_out) {
      second = run_browser(job, "--print-to-pdf-no-header");
      ok = accepted_pdf(printing);
      if (!ok) refused = write_refusal(printing);
    }
  }  // the page file and the profile go here

  if (ok) {
    if (auto settled = flush_and_replace(printing, target); !settled)
      return std::unexpected("cannot write " + target + ": " + settled.error());
    return {};
  }
  std::error_code ec;
  fs::remove(printing, ec);
  if (refused) return std::unexpected("cannot write " + target + ": " + *refused);
  std::string line = second.started ? last_line(second.err) : std::string();
  if (line.empty()) return std::unexpected(std::string(kNoPdfSentence));
  return std::unexpected(std::string(kNoPdfSentence) + ": " + line);
}

}  // namespace tavlen
