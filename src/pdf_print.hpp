// Printing HTML to PDF through a headless Chromium, Chrome or Edge started as its own
// program. The browser is named by TAVLEN_BROWSER (a path, or a name looked up on PATH),
// else found in its usual install places.
//
// Each print works in a private folder made for it (mode 0700) that holds the page file
// and the browser's profile, and is removed afterwards; the browser is told to reach no
// network, runs in its own process group, and is ended when it outlives the time limit.
// The program never turns the browser's sandbox off.
#pragma once

#include <spawn.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen {

// The sentences of printing.
inline constexpr std::string_view kNoBrowserSentence =
    "No Chromium, Chrome or Edge was found, and one of them is what turns the document into a PDF. Use Print instead "
    "and choose Print to File, or set TAVLEN_BROWSER to a browser's path.";
inline constexpr std::string_view kNoPdfSentence = "the browser produced no PDF";

// The usual install places, tried in order when TAVLEN_BROWSER is not set.
const std::vector<std::string>& browser_install_places();

// The program a name or path stands for: an absolute path when something exists there;
// otherwise the first existing file (not folder) of PATH's folders joined with the name.
std::optional<std::string> locate_program(std::string_view name);

// The browser to print with: TAVLEN_BROWSER alone when it is set (valid UTF-8), else the
// first install place that exists. `places` stands in for the install places in tests.
std::optional<std::string> find_browser();
std::optional<std::string> find_browser(const std::vector<std::string>& places);

// The sentence about a TAVLEN_BROWSER that names no program; none when it is unset or
// names one.
std::optional<std::string> browser_from_env();

// What one browser run gave back.
struct BrowserRun {
  bool started = false;   // false: the program could not be started
  bool timed_out = false; // ended by the time limit
  int status = -1;        // exit status (nobody judges by it)
  std::string out, err;   // captured whole (only the last 4 MiB of each)
};

// The values of one print, shared by its two attempts.
struct PrintJob {
  std::string browser;
  std::string profile;
  std::string printing_file;
  std::string url;
  std::chrono::milliseconds limit{std::chrono::seconds(60)};
};

// The switches that keep a printing browser off the network: no name resolves (addresses
// written as numbers included), and its own background traffic is off.
std::vector<std::string> offline_browser_flags();

// Spawn attributes of a printing browser: its own process group, so ending it ends its
// helpers, with signals unblocked and at their defaults.
void set_browser_spawn_attributes(posix_spawnattr_t& attr);

// The browser's argument list for one attempt (the program's path first).
std::vector<std::string> browser_arguments(const PrintJob& job, std::string_view extra_flag);

// Runs the browser once: no standard input, output captured, own process group, which
// is killed when the run outlives `job.limit`.
BrowserRun run_browser(const PrintJob& job, std::string_view extra_flag);

struct PrintOptions {
  std::chrono::milliseconds limit{std::chrono::seconds(60)};  // per attempt
};

// Prints the HTML (written as received) to a PDF at `target`, through "{target}.tmp" and a
// rename. Sentences: those of `browser_from_env`, `kNoBrowserSentence`, "cannot stage the
// document: {}", "the browser produced no PDF[: {last line of its errors}]", "cannot write
// {}: {}" (also when no whole PDF came and the system refuses a write there).
[[nodiscard]] std::expected<void, std::string> print_html_to_pdf(std::string_view html, const std::string& target,
                                                    const PrintOptions& options = {});

// Whether the file is a printed PDF to take: longer than 512 bytes, starting "%PDF-", and
// read whole without repair (its trailer and page count).
bool accepted_pdf(const std::string& path);
// What the system says to a file at `path` growing (appended to, or made when there is none):
// its reason ("No space left on device", "Read-only file system"), or none when it may. The
// caller removes the file.
std::optional<std::string> write_refusal(const std::string& path);
// Writes the bytes to a new file (mode 0600) that must not exist yet; the reason otherwise.
[[nodiscard]] std::expected<void, std::string> write_new_file(const std::string& path, std::string_view bytes);

// Flushes the existing file at `from` (not created, not truncated) to stable storage and
// renames it over `target`; the system's reason otherwise.
[[nodiscard]] std::expected<void, std::string> flush_and_replace(const std::string& from, const std::string& target);

// A private folder in the system's temporary folder ("tavlen-{what}-XXXXXX", mode 0700),
// removed with everything in it when this ends.
class WorkFolder {
 public:
  [[nodiscard]] static std::expected<WorkFolder, std::string> make(std::string_view what);
  WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  WorkFolder& operator=(WorkFolder&&) = delete;
  ~WorkFolder();
  const std::string& path() const { return path_; }

 private:
  explicit WorkFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace tavlen
