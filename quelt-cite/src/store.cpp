/*
 * Finds, creates and opens library folders and gives this device an id for each library it opens.
 * The default library's path goes to open_library when something is there and to create_library
 * when nothing is; creation ends in open_library too, so a Library value is built in one place.
 * That place checks the marker first and then reads or mints the device id. New files and folders
 * are built under a scratch name beside their target and put in place by one link or rename that
 * refuses an existing name. Nothing is kept in memory between calls, so processes meet only
 * through the file system.
 */
#include "store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>
#include <stdio.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "quelt-container/src/read_all.hpp"
#include "quelt-container/src/user_folders.hpp"

#include "clock.hpp"
#include "id.hpp"
#include "record.hpp"
#include "text.hpp"

namespace quelt::cite {

namespace fs = std::filesystem;

std::string fmt_cite_error(const CiteError& e) { return e.text; }

CiteError io_error(int errnum) { return {CiteError::Kind::Io, std::system_category().message(errnum)}; }

std::string path_text(const fs::path& path) {
  const std::string& s = path.native();
  if (is_valid_utf8(s)) return s;
  std::string out;
  // A broken byte has length 1 from decode_at and becomes its own U+FFFD: the bytes 61 FF 62 come
  // out as a, U+FFFD, b.
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len;
    char32_t cp = decode_at(s, i, len);
    append_utf8(out, cp);
    i += len;
  }
  return out;
}

namespace {

// A set variable's value; none when unset (or, for the two own variables, empty).
const char* env(const char* name) { return std::getenv(name); }

// lstat does not follow a link, so a dangling link counts as present here.
bool exists_at(const fs::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0;
}

// stat follows links, so a dangling link is not examinable. Any other stat failure also gives
// false.
bool examinable(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0;
}

// The account's own folder comes first (XDG's, or its default under HOME, whether or not
// it exists yet: the library and the device ids create it); the Windows folders only
// where there is no HOME.
[[nodiscard]] CiteResult<fs::path> folder_by_rules(const char* own, quelt::container::BaseFolder base, const char* win_leaf,
                                     const char* none_sentence) {
  // A value that is not valid UTF-8 is passed over like an empty one, and the search goes on with
  // the next rule. An accepted value is used as it stands, with no "olvar" added below it.
  if (const char* v = env(own); v && *v && is_valid_utf8(v)) return fs::path(v);
  if (auto folder = quelt::container::base_folder(base)) return *folder / "olvar";
  if (const char* v = env("LOCALAPPDATA"); v && *v) return fs::path(v) / "Olvar" / win_leaf;
  if (const char* v = env("USERPROFILE"); v && *v) return fs::path(v) / "AppData" / "Local" / "Olvar" / win_leaf;
  return std::unexpected(sentence(none_sentence));
}

// The error is the bare errno value, so that read_device_id can tell a missing file from other
// failures.
std::expected<std::string, int> read_all(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  auto out = quelt::container::read_all(fd);
  ::close(fd);
  return out;
}

// The library's folders are the account's alone, as the XDG rules ask.
[[nodiscard]] CiteResult<void> make_dirs(const fs::path& p) {
  if (auto made = quelt::container::create_private_folders(p); !made) return std::unexpected(io_error(made.error().value()));
  return {};
}

// A fresh random name for temporary files and folders. Without randomness every name would
// be the same, and a second writer would take the first one's scratch file.
[[nodiscard]] CiteResult<std::string> scratch_name(std::string_view stem) {
  std::array<std::uint8_t, 8> r{};
  if (auto ok = secure_random(r); !ok)
    return std::unexpected(sentence("no secure randomness here, so no scratch name: " + ok.error()));
  // The stem "Default.olvr" gives ".Default.olvr.", then the random bytes in hex, then ".tmp". The
  // leading dot keeps it out of ordinary listings.
  return "." + std::string(stem) + "." + hex_string(r) + ".tmp";
}

// Callers pass O_DIRECTORY to flush a folder, which is what makes a name just added to it last
// through a crash.
[[nodiscard]] CiteResult<void> fsync_path(const fs::path& p, int flags) {
  int fd = ::open(p.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_error(errno));
  int rc = ::fsync(fd);
  // Kept before close, which may overwrite errno.
  int e = errno;
  ::close(fd);
  if (rc != 0) return std::unexpected(io_error(e));
  return {};
}

[[nodiscard]] CiteResult<void> write_file_synced(const fs::path& p, std::string_view bytes) {
  // O_EXCL fails on a name that exists, even a link, so the bytes never land in a file that
  // someone else made.
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(io_error(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered, so each round resumes at `done`: if 60 of 100 bytes
    // went out, the next call sends the last 40. An interrupted call is simply tried again.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return std::unexpected(io_error(e));
    }
    done += static_cast<std::size_t>(n);
  }
  // The flush comes before the caller links or renames, so that the final name does not appear
  // ahead of its contents after a crash.
  if (::fsync(fd) != 0) {
    int e = errno;
    ::close(fd);
    return std::unexpected(io_error(e));
  }
  ::close(fd);
  return {};
}

}  // namespace

CiteResult<bool> publish_new_file(const fs::path& target, std::string_view bytes) {
  const auto name = scratch_name(target.filename().native());
  if (!name) return std::unexpected(name.error());
  // The scratch file shares the target's folder because a hard link cannot cross file systems.
  const fs::path scratch = target.parent_path() / *name;
  if (auto w = write_file_synced(scratch, bytes); !w) return std::unexpected(w.error());
  // link never replaces an existing name, so the check and the publishing are one step: of two
  // processes racing for a target, one gets true and the other false.
  int rc = ::link(scratch.c_str(), target.c_str());
  // Saved before unlink can change it. The unlink takes away only the scratch name; after a
  // successful link the file lives on as `target`.
  int e = errno;
  ::unlink(scratch.c_str());
  if (rc != 0) {
    if (e == EEXIST) return false;
    return std::unexpected(io_error(e));
  }
  // The file is in place and readable; a folder that cannot be flushed only risks it on a crash.
  (void)fsync_path(target.parent_path().empty() ? fs::path(".") : target.parent_path(), O_RDONLY | O_DIRECTORY);
  return true;
}

CiteResult<fs::path> library_state_dir() {
  return folder_by_rules("OLVAR_STORE", quelt::container::BaseFolder::State, "State",
                         "no HOME, XDG_STATE_HOME or LOCALAPPDATA, so this account has nowhere to keep its device id");
}

CiteResult<fs::path> library_data_dir() {
  auto data = folder_by_rules("OLVAR_DATA", quelt::container::BaseFolder::Data, "Libraries",
                              "no HOME, XDG_DATA_HOME or LOCALAPPDATA, so there is nowhere to keep a library");
  if (!data) return std::unexpected(data.error());
  // The result is the library folder itself, not the folder that holds libraries: OLVAR_DATA=/srv
  // gives /srv/Default.olvr.
  return *data / "Default.olvr";
}

// read_device_id uses the id as a file name, so the rule also keeps path separators and dots out
// of that path. Lengths 10 and 40 pass; 9 and 41 do not.
bool is_library_id(std::string_view id) {
  if (id.size() < 10 || id.size() > 40) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

CiteResult<Library> open_default_library() {
  auto path = library_data_dir();
  if (!path) return std::unexpected(path.error());
  // A dangling link counts as present, so open_library reports it and no creation is tried.
  if (examinable(*path) || exists_at(*path)) return open_library(*path);
  auto created = create_library(*path);
  // Another process may have created it between the look and the creation.
  if (!created && exists_at(*path)) return open_library(*path);
  return created;
}

// The device id comes last because reading it may write a new file in the state folder. A folder
// refused by an earlier check leaves nothing behind there.
CiteResult<Library> open_library(const fs::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return std::unexpected(sentence(path_text(path) + " is not a folder, and a library is one"));
  const fs::path marker_path = path / "library.json";
  auto bytes = read_all(marker_path);
  if (!bytes) return std::unexpected(sentence(path_text(path) + " has no library.json, so it is a folder and not a library"));
  auto marker = parse_marker(*bytes);
  if (!marker)
    return std::unexpected(sentence(path_text(marker_path) + " is not readable as a library marker: " + marker.error()));
  if (marker->format != "olvar-library")
    return std::unexpected(sentence(path_text(marker_path) + " says it is " + marker->format + ", which is not a library"));
  if (!is_library_id(marker->id))
    return std::unexpected(sentence(path_text(marker_path) + " has an id that is not a library id (" +
                                    quote_text(marker->id) + "), so it is not opened"));
  auto device = read_device_id(marker->id);
  if (!device) return std::unexpected(device.error());
  return Library{path, marker->id, *device};
}

CiteResult<Library> create_library(const fs::path& path) {
  // An early answer that saves the work below; the rename is what really decides, since the path
  // may appear in the meantime.
  if (exists_at(path))
    return std::unexpected(sentence(path_text(path) + " is already there. Creating a library never writes over anything."));
  // A bare name such as "x.olvr" has an empty parent, which stands for the current folder.
  fs::path parent = path.parent_path();
  if (parent.empty()) parent = ".";
  if (auto made = make_dirs(parent); !made) return std::unexpected(made.error());
  const auto name = scratch_name(path.filename().native());
  if (!name) return std::unexpected(name.error());
  // Beside the target, because a rename works only within one file system.
  const fs::path scratch = parent / *name;
  // Every failure from here up to the rename must call this, or the scratch tree stays behind.
  // Taking an error code keeps a failed removal from throwing, so the caller still gets the first
  // error.
  auto clean = [&] {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  };
  if (auto made = make_dirs(scratch / "log"); !made) {
    clean();
    return std::unexpected(made.error());
  }
  if (auto made = make_dirs(scratch / "cache"); !made) {
    clean();
    return std::unexpected(made.error());
  }
  auto id = mint_ulid(now_ms());
  if (!id) {
    clean();
    return std::unexpected(sentence(id.error()));
  }
  if (auto w = write_file_synced(scratch / "library.json", write_marker({"olvar-library", *id, 1})); !w) {
    clean();
    return std::unexpected(w.error());
  }
  // Best effort, as after the rename below: the library is whole either way.
  (void)fsync_path(scratch, O_RDONLY | O_DIRECTORY);
  // A plain rename would replace an empty folder at the target; RENAME_NOREPLACE refuses it. errno
  // is saved before clean() can change it.
  if (::renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    int e = errno;
    clean();
    if (e == EEXIST || e == ENOTEMPTY)
      return std::unexpected(sentence(path_text(path) + " is already there. Creating a library never writes over anything."));
    return std::unexpected(io_error(e));
  }
  // The file is in place and readable; a folder that cannot be flushed only risks it on a crash.
  (void)fsync_path(parent, O_RDONLY | O_DIRECTORY);
  // The new library passes the same checks as one found on disk, and its device id is made there.
  return open_library(path);
}

// Only makes the text; read_device_id stores it.
CiteResult<std::string> mint_device_id() {
  std::array<std::uint8_t, 6> r{};
  if (auto ok = secure_random(r); !ok) return std::unexpected(sentence("no secure randomness here, so no device id: " + ok.error()));
  return hex_string(r);
}

// Returns the stored id, or mints one and publishes it. A process that loses the race gets false
// from publish_new_file and goes round again to read the winner's id, so both end up with the same
// one.
CiteResult<std::string> read_device_id(std::string_view library_id) {
  if (!is_library_id(library_id)) return std::unexpected(sentence(quote_text(library_id) + " is not a library id"));
  auto state = library_state_dir();
  if (!state) return std::unexpected(state.error());
  const fs::path devices = *state / "devices";
  const fs::path file = devices / std::string(library_id);
  // A name that reads as absent yet cannot be created (a dangling link) would loop for
  // ever: a few rounds are plenty for any race between processes.
  for (int round = 0; round < 8; ++round) {
    auto bytes = read_all(file);
    if (bytes) {
      std::string_view t = is_valid_utf8(*bytes) ? trim(*bytes) : std::string_view();
      if (!is_device_id(t))
        return std::unexpected(sentence(path_text(file) +
                                        " does not hold a device id. Removing it mints a new one and orphans this device's log."));
      return std::string(t);
    }
    // Only a missing file leads on to minting. Another error, such as EACCES, goes back to the
    // caller.
    if (bytes.error() != ENOENT) return std::unexpected(io_error(bytes.error()));
    if (auto made = make_dirs(devices); !made) return std::unexpected(made.error());
    auto id = mint_device_id();
    if (!id) return std::unexpected(id.error());
    auto published = publish_new_file(file, *id);
    if (!published) return std::unexpected(published.error());
    if (*published) return *id;
  }
  return std::unexpected(io_error(EEXIST));
}

}  // namespace quelt::cite
