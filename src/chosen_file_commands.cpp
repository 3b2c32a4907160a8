// The smaller commands on chosen files, and the document named on the command line.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "quelt-container/src/atomic_write.hpp"
#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/limits.hpp"
#include "quelt-container/src/package.hpp"
#include "quelt-container/src/utf8.hpp"
#include "src/allowed.hpp"
#include "src/file_commands.hpp"

// posix_spawnp takes the child's environment explicitly; passing this hands on the program's own,
// with the PATH and session variables the desktop tools need.
extern char** environ;

namespace tavlen {

namespace fs = std::filesystem;
namespace container = quelt::container;
using quelt::json::Value;

namespace {

// Reads a whole file no larger than a document can hold as one part of that name,
// checked before anything is read. Errors: `open_error` for a failed open, else the
// system's text or the size sentence (without prefix).
struct ReadFailure {
  // Set only when the open itself failed; read_as_data_url uses it to choose its wording,
  // read_text_file ignores it.
  bool at_open;
  std::string text;
};
// The limit is applied twice: to the size fstat reports for a plain file, and to the running total
// in the loop, which also covers pipes and devices, whose reported size says nothing. A file of
// exactly the limit passes. Every way out after a successful open closes the descriptor.
[[nodiscard]] std::expected<std::string, ReadFailure> read_whole_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(ReadFailure{true, std::strerror(errno)});
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    // Saved before close, which may set errno itself and so replace the reason being reported.
    int err = errno;
    ::close(fd);
    return std::unexpected(ReadFailure{false, std::strerror(err)});
  }
  // A file larger than a saved document may hold as one part is refused up front: it
  // could not be saved again, and reading it would only fill the memory.
  const std::uint64_t limit = container::part_size_limit(container::PACKAGE_LIMITS, path.filename().native());
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return std::unexpected(ReadFailure{false, "it is " + container::format_byte_size(st.st_size) + ", more than the " +
                                                  container::format_byte_size(limit) + " a document can hold"});
  }
  std::string out;
  if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return std::unexpected(ReadFailure{false, std::strerror(err)});
    }
    if (got == 0) break;
    if (out.size() + static_cast<std::size_t>(got) > limit) {  // grew while being read, or not a plain file
      ::close(fd);
      return std::unexpected(ReadFailure{false, "it is more than the " + container::format_byte_size(limit) +
                                                    " a document can hold"});
    }
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return out;
}

// Works on a bare file name. "a.tar.docx" gives "docx"; "notes" has no extension, nor has ".docx",
// where the leading dot marks a hidden name; "notes." gives an empty text rather than nothing.
std::optional<std::string> extension_text(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

bool has_metadata(const fs::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

namespace bodies {

Reply read_text_file(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  auto text = path_text(*path);
  if (!text) return std::unexpected(text.error());
  auto bytes = read_whole_file(*path);
  if (!bytes) return std::unexpected("cannot read " + *text + ": " + bytes.error().text);
  // JSON text must be UTF-8, so other bytes are refused instead of being altered on the way to the
  // page.
  if (!container::is_valid_utf8(*bytes)) return std::unexpected("cannot read " + *text + ": the file is not UTF-8 text");
  return reply_value(Value(std::move(*bytes)));
}

Reply write_text_file(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  auto text = path_text(*path);
  if (!text) return std::unexpected(text.error());
  if (auto written = container::write_file_atomically(*path, args.text("text")); !written) {
    return std::unexpected(written.error());
  }
  return reply_value(Value(*text));
}

Reply read_as_data_url(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  auto text = path_text(*path);
  if (!text) return std::unexpected(text.error());
  auto bytes = read_whole_file(*path);
  if (!bytes) {
    if (bytes.error().at_open) return std::unexpected("cannot open " + *text + ": " + bytes.error().text);
    // Size sentences begin with "it is " and need the path put before them; a system error from
    // fstat or read goes out bare. The test depends on the wording in read_whole_file, so the two
    // must change together.
    return std::unexpected(bytes.error().text.starts_with("it is ") ? "cannot read " + *text + ": " + bytes.error().text
                                                                    : bytes.error().text);
  }
  std::string url = "data:";
  url += container::mime_for_extension(*text);
  url += ";base64,";
  container::base64_encode(*bytes, url);
  std::string reply;
  reply.reserve(url.size() + 2);
  quelt::json::write_string(url, reply);
  return reply;
}

// Copies the file's present bytes to a sibling: "report.docx" gives "report.original.docx",
// "notes" gives "notes.original". The reply is the copy's name without its folder, or null when
// there was nothing to copy or a copy is already there.
Reply keep_original(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  struct stat st{};
  if (::stat(path->c_str(), &st) != 0) return reply_null();

  const std::string stem = path->has_stem() ? container::utf8_lossy(path->stem().native()) : "document";
  const std::string extension =
      path->has_extension() ? container::utf8_lossy(path->extension().native().substr(1)) : std::string();
  const std::string copy_name = path->has_extension() ? stem + ".original." + extension : stem + ".original";
  const fs::path copy = path->parent_path() / copy_name;
  std::error_code ec;
  // An earlier copy is kept, since by a later call the file may already hold changed content.
  // Asking about the link itself makes a dangling link under that name count as taken too.
  if (fs::exists(fs::symlink_status(copy, ec))) return reply_null();

  // The copy is as private as the original.
  container::AtomicOptions options;
  // Keeps the permission bits and drops the file-type bits that share st_mode: 0100600 becomes
  // 0600.
  options.mode = st.st_mode & 07777;
  if (auto copied = container::copy_file_atomically(copy, *path, options); !copied) {
    return std::unexpected("could not keep a copy of the original beside it, so nothing was written: " + copied.error());
  }
  return reply_value(Value(copy_name));
}

Reply reveal_in_folder(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  if (auto shown = reveal_file(*path); !shown) return std::unexpected(shown.error());
  return reply_null();
}

Reply launch_document(const Args&, CallContext& ctx) {
  Allowed* allowed = ctx.services ? ctx.services->get<Allowed>() : nullptr;
  if (!allowed) return reply_null();
  auto picked = launch_document_from(*allowed, command_line_arguments());
  return picked ? reply_value(picked->to_json()) : reply_null();
}

Reply launch_refusal(const Args&, CallContext&) {
  auto refusal = launch_refusal_from(command_line_arguments());
  return refusal ? reply_value(Value(*refusal)) : reply_null();
}

}  // namespace bodies

bool is_document_extension(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  auto extension = extension_text(slash == std::string_view::npos ? name : name.substr(slash + 1));
  if (!extension || extension->size() != 4) return false;
  std::string lower = *extension;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == "docx" || lower == "qtvn" || lower == "qixy";
}

// The first argument that exists and has a document extension wins, and later ones are not looked
// at. Arguments starting with "-" are taken as options.
std::optional<PickedFile> launch_document_from(Allowed& allowed, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument.starts_with("-")) continue;
    if (!has_metadata(argument) || !is_document_extension(argument)) continue;
    // Its folder is where the first Save as or export starts, as after choosing it in a dialog.
    std::error_code ec;
    // The remembered path is made absolute because a relative one depends on the working
    // directory; if that fails, the argument is used as given.
    const fs::path whole = fs::absolute(argument, ec);
    remember_dialog_folder(ec ? fs::path(argument) : whole);
    return allow_path(allowed, argument);
  }
  return std::nullopt;
}

std::optional<std::string> launch_refusal_from(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument.starts_with("-")) continue;
    std::error_code ec;
    // Only existing plain files are named: a folder, a missing path or a bare word stays
    // unmentioned.
    if (!fs::is_regular_file(argument, ec) || is_document_extension(argument)) continue;
    return file_name_text(argument) + " was not opened: Tavlen opens .qtvn documents and Word .docx files";
  }
  return std::nullopt;
}

std::vector<std::string> command_line_arguments() {
  // Linux lists the process's arguments here, each ended by a zero byte; splitting on that byte
  // keeps spaces and empty arguments intact. If the file cannot be opened, the list is empty.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  std::string argument;
  while (std::getline(in, argument, '\0')) arguments.push_back(argument);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

std::string file_uri(const fs::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Read as unsigned: as a signed char, a byte such as 0xC3 would be negative, and the shift would
  // index before the table.
  for (unsigned char c : container::utf8_lossy(path.native())) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '/' || c == '_' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// Arguments go to the child as separate strings with no shell, so spaces and quotes need no
// escaping. With `wait` the result is true only for exit status 0, so a child ended by a signal
// counts as failed; without it, true says just that the program started.
bool run_program(const std::string& program, const std::vector<std::string>& arguments, bool wait) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Looks the program up in PATH and returns an error number instead of setting errno. argv
  // borrows from the strings passed in, which outlive the call.
  const int started = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  if (!wait) {
    // Not waited for: reap it anyway when it ends, so no zombie stays behind.
    std::thread([pid] {
      int ignored = 0;
      ::waitpid(pid, &ignored, 0);
    }).detach();
    return true;
  }
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::expected<void, std::string> reveal_file(const fs::path& path, const ProgramRunner& run) {
  if (!path.is_absolute()) return std::unexpected(std::string("The file's location is not known."));
  if (!has_metadata(path)) return std::unexpected(std::string("The file is no longer there."));
  struct Plan {
    std::string program;
    std::vector<std::string> arguments;
  };
  const std::string parent = path.has_parent_path() ? container::utf8_lossy(path.parent_path().native()) : "/";
  // Tried in order, each waited for so that a failure leads to the next: the file manager's D-Bus
  // call selects the file itself, while xdg-open merely opens its folder. The single quotes
  // delimit a string in gdbus's argument syntax; file_uri encodes a quote as %27, so a file name
  // cannot end that string early.
  const Plan plans[] = {
      {"gdbus",
       {"call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path", "/org/freedesktop/FileManager1",
        "--method", "org.freedesktop.FileManager1.ShowItems", "['" + file_uri(path) + "']", ""}},
      {"xdg-open", {parent}},
  };
  for (const Plan& plan : plans)
    if (run(plan.program, plan.arguments, true)) return {};
  return std::unexpected("The folder could not be opened (" + plans[std::size(plans) - 1].program + " did not run).");
}

}  // namespace tavlen
