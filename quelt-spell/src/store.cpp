/*
 * Reads, installs and removes dictionary packs and keeps personal word lists, all as files under a
 * store folder the caller passes in. Calls that read or change contents first check the code,
 * which becomes part of a path, and then who owns the folders. An install takes its bytes through
 * checksum, archive checks, unpacking and a trial load in memory, and only then writes a staging
 * folder that is swapped into place. Word lists and licence texts pass a UTF-8 check before the
 * line and white-space helpers split them. Appends to a word list take turns through a file lock.
 */
#include "store.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <openssl/evp.h>
#include <system_error>

#include "checker.hpp"
#include "quelt-container/src/limits.hpp"
#include "quelt-container/src/utf8.hpp"
#include "quelt-container/src/zip.hpp"

namespace quelt::spell {

namespace fs = std::filesystem;

namespace {

// The order matters: install_pack uses one index for this list, the archive entries and the
// unpacked texts, so 0 is the affix text, 1 the word list and 2 the licence.
constexpr std::array<std::string_view, 3> kPackFiles = {"index.aff", "index.dic", "LICENSE.txt"};

// The archive limits of a pack: three files of at most 64 MiB each, unpacking to no
// more than 200 times their packed size once past 1 MiB.
const container::ArchiveLimits kPackLimits{
    {}, kPackFileLimit, kPackFileLimit, 3 * kPackFileLimit, 3, 200, container::kMiB, container::kMiB};

// A longer list reads as no words at all, since read_personal_words turns a failed read into an
// empty list.
constexpr std::uint64_t kPersonalListLimit = 16 * container::kMiB;

// Copied into a string at once, because a later strerror call may overwrite the buffer.
std::string system_text(int error) { return std::string(std::strerror(error)); }

// A folder that must be ours: not a link, owned by this user. Absent is fine.
[[nodiscard]] std::expected<void, std::string> check_owned(const fs::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return {};
  // lstat looked at the name itself, so even a link to a folder this user owns is refused.
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return std::unexpected("the spelling folder " + folder.string() + " belongs to another user");
  return {};
}

// The store folder and the spelling root above it, checked before any use.
[[nodiscard]] std::expected<void, std::string> check_store(const fs::path& store) {
  // An empty path is not absolute either, so it ends here too.
  if (!store.is_absolute()) return std::unexpected(std::string("Morsund has no state directory for its dictionaries"));
  if (auto ok = check_owned(store.parent_path()); !ok) return ok;
  return check_owned(store);
}

// Creates the store folder (and the root) readable by this user only.
[[nodiscard]] std::expected<void, std::string> make_store(const fs::path& store) {
  // Checked before creating, so nothing is made under a root that is refused, and again at the
  // end, because a folder that another process made meanwhile passes as EEXIST.
  if (auto ok = check_store(store); !ok) return ok;
  std::vector<fs::path> missing;
  // Walks up to the nearest folder that exists. With only /a present, /a/b/c collects c and then
  // b, and the reverse loop below makes b before c.
  for (fs::path p = store; !p.empty(); p = p.parent_path()) {
    std::error_code ec;
    if (fs::exists(p, ec)) break;
    missing.push_back(p);
    // The root is its own parent, so the walk would not end there by itself.
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(system_text(errno));
  return check_store(store);
}

// A whole file, opened without following a link, at most `limit` bytes.
[[nodiscard]] std::expected<std::string, std::string> read_file(const fs::path& path, std::uint64_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_text(errno));
  struct stat st {};
  // fstat asks about the opened descriptor, not the path, so the file tested is the file read even
  // if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(std::string("not a regular file"));
  }
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno.
      int e = errno;
      ::close(fd);
      return std::unexpected(system_text(e));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    // Counted while reading, so a file that grows meanwhile is still cut off. Exactly `limit`
    // bytes pass, and the text held never exceeds the limit by more than one buffer.
    if (out.size() > limit) {
      ::close(fd);
      return std::unexpected(std::string("the file is too large"));
    }
  }
  ::close(fd);
  return out;
}

// One write may take only a part: if 60 of 100 bytes are accepted, the next call starts at 60 and
// offers 40. A failure can leave the earlier part in the file.
std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(system_text(errno));
    // Without this, a write that takes nothing would be repeated for ever.
    if (n == 0) return std::unexpected(std::string("the write accepted no bytes"));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<void, std::string> write_new_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(system_text(errno));
  auto written = write_all(fd, bytes);
  // Flushed before install_pack renames the folder, so that the pack's name does not reach the
  // disk ahead of its contents. The first failure is the one reported, and the descriptor is
  // closed either way.
  if (written && ::fsync(fd) != 0) written = std::unexpected(system_text(errno));
  if (::close(fd) != 0 && written) written = std::unexpected(system_text(errno));
  return written;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);  // absent or half-removed: the next step tells
}

bool is_file_no_link(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The code point at `at` and its length; invalid bytes count as one byte of U+FFFD.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t at) {
  // The high bits of the first byte give the length and each further byte adds six bits: E2 80 89
  // gives (2 << 12) | (0 << 6) | 9 = 0x2009. A stray continuation byte or a sequence cut off by
  // the end has length 1, so the scanning loops still move on. `at` must be below the size.
  unsigned char c = static_cast<unsigned char>(s[at]);
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || at + len > s.size()) return {0xFFFD, 1};
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
  return {cp, len};
}

// The zero width space U+200B lies just past the 2000 to 200A range and does not count; nor does
// the U+FFFD that decode returns for bad bytes.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string personal_file(std::string_view language) { return "personal-" + std::string(language) + ".txt"; }

}  // namespace

bool is_utf8(std::string_view text) { return container::is_valid_utf8(text); }

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto [cp, len] = decode(text, start);
    if (!is_white_space(cp)) break;
    start += len;
  }
  // last_end follows the end of the last character that is not white space, so inner spaces stay:
  // for " a b " start is 1 and last_end 4, giving "a b". Text of white space alone leaves both at
  // the size and gives an empty view into `text`.
  std::size_t end = start, last_end = start;
  while (end < text.size()) {
    auto [cp, len] = decode(text, end);
    end += len;
    if (!is_white_space(cp)) last_end = end;
  }
  return text.substr(start, last_end - start);
}

bool contains_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto [cp, len] = decode(text, i);
    if (is_white_space(cp)) return true;
    i += len;
  }
  return false;
}

std::vector<std::string> trimmed_lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // After a final LF `at` equals the size; the search then finds nothing and the empty rest is
  // dropped. "a\r\n\n b" gives "a" and "b".
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_white_space(line);
    if (!line.empty()) out.emplace_back(line);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return out;
}

// SHA-256 has 32 bytes, so the result is 64 lower-case digits, the high half of each byte first:
// 0xAF becomes "af".
std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// Only joins names; it neither checks the code nor looks at the disk.
fs::path pack_dir(const fs::path& store, std::string_view code) { return store / "packs" / std::string(code); }

// A refused store or a missing packs folder gives an empty list, the same as having no packs.
std::vector<std::string> installed_codes(const fs::path& store) {
  std::vector<std::string> codes;
  if (!check_store(store)) return codes;
  std::error_code ec;
  fs::directory_iterator it(store / "packs", ec);
  if (ec) return codes;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    // The dot that starts a staging folder's name breaks the code rule, so a half-written install
    // is not listed.
    if (!is_utf8(name) || !is_dictionary_code(name)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // The licence is not required here, which matches read_pack: it needs just these two files.
    if (is_file_no_link(it->path() / "index.aff") && is_file_no_link(it->path() / "index.dic"))
      codes.push_back(std::move(name));
  }
  std::stable_sort(codes.begin(), codes.end());
  return codes;
}

std::expected<PackTexts, std::string> read_pack(const fs::path& store, std::string_view code) {
  // Comes before any path is built: a code has no "/" or ".", so it stays a single name below
  // packs.
  if (!is_dictionary_code(code)) return std::unexpected(std::string(code) + " is not a dictionary code");
  auto not_installed = [&](const std::string& why) {
    return std::unexpected("the " + std::string(code) + " dictionary is not installed: " + why);
  };
  if (auto ok = check_store(store); !ok) return not_installed(ok.error());
  fs::path dir = pack_dir(store, code);
  struct stat st {};
  // O_NOFOLLOW in read_file guards only the last part of a path, so a link in place of the pack
  // folder has to be looked for separately.
  if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return not_installed("the pack folder is a link");
  PackTexts texts;
  auto affix = read_file(dir / "index.aff", kPackFileLimit);
  if (!affix) return not_installed(affix.error());
  // Tested again although install_pack did so, since the files may have changed on disk since
  // then.
  if (!is_utf8(*affix)) return not_installed("index.aff is not UTF-8");
  auto words = read_file(dir / "index.dic", kPackFileLimit);
  if (!words) return not_installed(words.error());
  if (!is_utf8(*words)) return not_installed("index.dic is not UTF-8");
  return PackTexts{std::move(*affix), std::move(*words)};
}

// A bad code, a refused store, an unreadable file and text that is not UTF-8 all give nullopt; the
// caller cannot tell them apart.
std::optional<std::string> pack_licence_text(const fs::path& store, std::string_view code) {
  if (!is_dictionary_code(code) || !check_store(store)) return std::nullopt;
  auto text = read_file(pack_dir(store, code) / "LICENSE.txt", kPackFileLimit);
  if (!text || !is_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

// The name is the first line of the licence text that is not blank.
std::optional<std::string> pack_display_name(const fs::path& store, std::string_view code) {
  auto text = pack_licence_text(store, code);
  if (!text) return std::nullopt;
  auto lines = trimmed_lines(*text);
  if (lines.empty()) return std::nullopt;
  return lines.front();
}

// Adds up the affix and word files as they lie on disk, without the licence; a missing file or a
// link counts as 0.
std::uint64_t pack_size(const fs::path& store, std::string_view code) {
  std::uint64_t total = 0;
  for (const char* name : {"index.aff", "index.dic"}) {
    struct stat st {};
    if (::lstat((pack_dir(store, code) / name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      total += static_cast<std::uint64_t>(st.st_size);
  }
  return total;
}

std::expected<void, std::string> install_pack(const fs::path& store, const ManifestEntry& entry, std::string_view bytes) {
  const std::string& name = entry.name;
  if (!is_dictionary_code(entry.code)) return std::unexpected(entry.code + " is not a dictionary code");

  std::string digest = sha256_hex(bytes);
  // The lengths are compared first, so std::equal cannot run past a short or empty checksum. Both
  // sides are lowered because the list may use either case.
  bool same = digest.size() == entry.sha256.size() &&
              std::equal(digest.begin(), digest.end(), entry.sha256.begin(),
                         [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                     std::tolower(static_cast<unsigned char>(b)); });
  if (!same) return std::unexpected("the " + name + " download does not match its checksum; it was not installed");

  auto zip = container::ZipArchive::open_bytes(bytes);
  if (!zip) return std::unexpected("the " + name + " download is not a zip: " + zip.error());

  std::array<std::uint64_t, 3> index{};
  for (std::size_t k = 0; k < kPackFiles.size(); ++k) {
    auto found = zip->find(kPackFiles[k]);
    // The lookup can fail or can find nothing; both are reported as a missing file.
    if (!found || !*found) {
      if (kPackFiles[k] == "LICENSE.txt") return std::unexpected("the " + name + " download has no licence file");
      return std::unexpected("the " + name + " download has no " + std::string(kPackFiles[k]));
    }
    auto info = zip->entry(**found);
    if (!info) return std::unexpected(info.error());
    if (info->size > kPackFileLimit)
      return std::unexpected(std::string(kPackFiles[k]) + " in the " + name + " download is too large");
    index[k] = **found;
  }
  // Exactly the three files, at the root: anything else is not ours to unpack.
  for (std::uint64_t i = 0; i < zip->entry_count(); ++i) {
    auto info = zip->entry(i);
    if (!info) return std::unexpected("the " + name + " download is not a zip: " + info.error());
    if (std::find(kPackFiles.begin(), kPackFiles.end(), info->name) == kPackFiles.end())
      return std::unexpected("the " + name + " download holds " + info->name + ", which is not part of a dictionary pack");
  }

  if (auto limits = container::check_archive_limits(*zip, kPackLimits); !limits)
    return std::unexpected(container::describe_limit_error(limits.error()));

  std::array<std::string, 3> data;
  for (std::size_t k = 0; k < kPackFiles.size(); ++k) {
    auto info = zip->entry(index[k]);
    // The size tested above is the one the archive declares, so the unpacked length is measured as
    // well. One byte over the limit is allowed here so that the next test can see an oversized
    // file.
    auto read = zip->read(index[k], kPackFileLimit + 1, info ? info->size : 0);
    if (!read) return std::unexpected(read.error());
    if (read->size() > kPackFileLimit)
      return std::unexpected(std::string(kPackFiles[k]) + " in the " + name + " download is too large");
    data[k] = std::move(*read);
  }
  if (!is_utf8(data[0])) return std::unexpected(std::string("index.aff is not UTF-8"));
  if (!is_utf8(data[1])) return std::unexpected(std::string("index.dic is not UTF-8"));
  // The checker built here is thrown away; it only shows that the two texts load, while the disk
  // is still untouched.
  if (auto trial = Checker::build(data[0], data[1]); !trial)
    return std::unexpected("the " + name + " dictionary does not load: " + trial.error());

  if (auto made = make_store(store); !made) return made;
  fs::path packs = store / "packs";
  if (::mkdir(packs.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(system_text(errno));
  // make_store vouches for the store and its root only, so the packs folder below them needs its
  // own check.
  if (auto ok = check_owned(packs); !ok) return ok;
  fs::path staging = packs / ("." + entry.code + ".new");
  // A killed install can leave this folder behind, and the mkdir below, unlike the one for packs,
  // does not accept a folder that exists.
  remove_quietly(staging);
  if (::mkdir(staging.c_str(), 0700) != 0) return std::unexpected(system_text(errno));
  for (std::size_t k = 0; k < kPackFiles.size(); ++k)
    if (auto w = write_new_file(staging / std::string(kPackFiles[k]), data[k]); !w) return w;

  fs::path target = pack_dir(store, entry.code);
  // The new folder and an older pack trade places in one step, so a kill at any moment
  // leaves one whole pack under the code; the older one then leaves with the staging name.
  std::error_code ec;
  // symlink_status does not follow links, so a link under the code, even a dangling one, counts as
  // something to replace.
  bool had_old = fs::exists(fs::symlink_status(target, ec));
  if (had_old) {
    // A plain rename cannot replace a folder that still holds files, hence the exchange.
    // Afterwards the staging path names the older pack, which is what gets removed.
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
      return std::unexpected(system_text(errno));
    remove_quietly(staging);
  } else if (::rename(staging.c_str(), target.c_str()) != 0) {
    return std::unexpected(system_text(errno));
  }
  // Flushes the folder entry, so that the rename itself lasts through a power loss. The pack is
  // already in place, so a failure here does not fail the install.
  if (int dir = ::open(packs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::expected<void, std::string> remove_pack(const fs::path& store, std::string_view code) {
  if (!is_dictionary_code(code)) return std::unexpected(std::string(code) + " is not a dictionary code");
  if (auto ok = check_store(store); !ok) return ok;
  fs::path dir = pack_dir(store, code);
  struct stat st {};
  // Removing a pack that is not there succeeds, so the call can be repeated.
  if (::lstat(dir.c_str(), &st) != 0) return {};
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

// Failures read as an empty list, so a caller sees no difference between no list and an unreadable
// one.
std::vector<std::string> read_personal_words(const fs::path& store, std::string_view language) {
  if (!is_dictionary_code(language) || !check_store(store)) return {};
  auto text = read_file(store / personal_file(language), kPersonalListLimit);
  if (!text || !is_utf8(*text)) return {};
  return trimmed_lines(*text);
}

std::expected<void, std::string> append_personal_word(const fs::path& store, std::string_view language,
                                                      std::string_view word) {
  if (!is_dictionary_code(language)) return std::unexpected(std::string(language) + " is not a language");
  {
    // A quick look without the lock: a word already listed needs no folder, no file and no
    // waiting.
    auto words = read_personal_words(store, language);
    if (std::find(words.begin(), words.end(), word) != words.end()) return {};
  }
  if (auto made = make_store(store); !made) return made;
  fs::path path = store / personal_file(language);
  // Read and write on one descriptor, because the list is read again under the lock this
  // descriptor holds. O_APPEND puts the new line at the end, wherever that is by then.
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(system_text(errno));
  // Another program of the suite may be appending too: look again under the lock.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      int e = errno;
      ::close(fd);
      return std::unexpected(system_text(e));
    }
  }
  std::string current;
  char buffer[65536];
  ssize_t n;
  // pread takes its offset from what was gathered so far and leaves the file position alone.
  while ((n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(current.size()))) > 0 &&
         current.size() <= kPersonalListLimit)
    current.append(buffer, static_cast<std::size_t>(n));
  if (is_utf8(current)) {
    auto words = trimmed_lines(current);
    if (std::find(words.begin(), words.end(), word) != words.end()) {
      ::close(fd);
      return {};
    }
  }
  std::string line;
  // A list edited by hand may lack its last LF; without this, "foo" and a new "bar" would become
  // the one word "foobar".
  if (!current.empty() && current.back() != '\n') line += '\n';
  line.append(word);
  line += '\n';
  auto written = write_all(fd, line);
  ::close(fd);  // closing drops the lock
  return written;
}

}  // namespace quelt::spell
