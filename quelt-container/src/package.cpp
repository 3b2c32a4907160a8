/*
 * Saves a document as a ZIP package and opens one again: text parts stay strings, while assets are
 * base64 data URLs in memory and raw bytes in the archive. Saving builds the manifest text, checks
 * names and unpacked sizes, then has the ZIP writer pull each entry's bytes inside an atomic file
 * replace. Opening checks the end of the ZIP, then that the archive is a document, then the
 * declared sizes, and after that unpacks entry by entry against the sizes really read. Both
 * directions share the name rules of unsafe_entry_name and the limits of part_size_limit, so
 * changing either affects saving and opening together.
 */
#include "package.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "atomic_write.hpp"
#include "base64.hpp"
#include "limits.hpp"
#include "ascii.hpp"
#include "utf8.hpp"
#include "zip.hpp"
#include "zip_end.hpp"

namespace quelt::container {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMostMimetypeBytes = 256;
// Starts with a space because it is appended to a finished sentence, as is kWouldOverwrite.
const char* const kNothingWritten = " Nothing was written; the file that was there is unchanged.";
const char* const kWouldOverwrite =
    " Opening it here would show it as an empty document, and saving would write over it.";

std::string_view last_component(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The extension used to tell text parts from assets: after the last "." of the last
// component, a leading dot included.
std::optional<std::string> part_extension(std::string_view name) {
  // Cutting to the last component first keeps a dot in a folder name from counting: "v1.2/readme"
  // has no extension.
  const std::string_view last = last_component(name);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return ascii_lower(last.substr(dot + 1));
}

// Decides whether a part is kept as text or as a data URL. The folder wins over the extension:
// "logo.svg" is text, "assets/logo.svg" is an asset.
bool is_text_part(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kText = {"js", "htm", "html", "css", "txt", "svg", "json"};
  if (name.starts_with("assets/")) return false;
  auto extension = part_extension(name);
  return extension && std::find(kText.begin(), kText.end(), *extension) != kText.end();
}

bool is_html_part(std::string_view name) {
  auto extension = part_extension(name);
  // The dereference relies on is_text_part running first, since that is false for a name without
  // an extension.
  return is_text_part(name) && (*extension == "html" || *extension == "htm");
}

std::string too_large_to_save(const ArchiveLimitError& error) {
  return "too large to save: " + describe_limit_error(error) + kNothingWritten;
}

// Names, then sizes, in writing order; all before the disk is touched.
[[nodiscard]] std::expected<void, std::string> check_before_writing(const PackageToWrite& package, std::size_t manifest_size,
                                                     const ArchiveLimits& limits) {
  // Names come from both maps before any size is counted, so a bad name is reported ahead of a
  // size problem.
  for (const auto* map : {&package.parts, &package.assets}) {
    for (const auto& [name, value] : *map) {
      if (auto why = unsafe_entry_name(name)) return std::unexpected(*why);
    }
  }
  std::uint64_t total = 0;
  // Checks one entry against its own limit, then adds it to the running total. The addition
  // saturates, so huge sizes cannot wrap round to a small total and pass.
  auto count = [&](std::string_view name, std::uint64_t size) -> std::expected<void, std::string> {
    const std::uint64_t limit = part_size_limit(limits, name);
    if (size > limit) return std::unexpected(too_large_to_save(PartTooLarge{limit, std::string(name), size}));
    total = saturating_add(total, size);
    if (total > limits.total_limit) {
      return std::unexpected(too_large_to_save(TotalTooLarge{total, limits.total_limit}));
    }
    return {};
  };
  if (auto r = count("mimetype", package.mime.size()); !r) return r;
  if (auto r = count("manifest.json", manifest_size); !r) return r;
  for (const auto& [name, text] : package.parts)
    if (auto r = count(name, text.size()); !r) return r;
  // Assets are counted by estimate, without decoding them. A URL with no base64 payload counts as
  // 0 here and fails later, when its entry is filled.
  for (const auto& [name, url] : package.assets)
    if (auto r = count(name, asset_size_estimate(url)); !r) return r;
  return {};
}

// The entry borrows the text: fill copies from the view when it runs, so the string behind it must
// outlive the write. A temporary must not be passed.
ZipEntrySource text_entry(std::string_view name, std::string_view text, bool stored = false) {
  ZipEntrySource entry;
  entry.name = std::string(name);
  entry.stored = stored;
  entry.size = text.size();
  entry.fill = [text](std::string& out) -> std::expected<void, std::string> {
    out.assign(text);
    return {};
  };
  return entry;
}

// Finds the payload now but decodes it when fill runs. The lambda holds views into the name and
// the URL, so the package must stay alive and unchanged until the write ends. A URL without the
// base64 marker gets size 0, and its fill returns an error, so the save fails instead of storing
// an empty asset.
ZipEntrySource asset_entry(std::string_view name, std::string_view url) {
  const auto payload = decode_data_url(url);
  ZipEntrySource entry;
  entry.name = std::string(name);
  entry.size = payload ? base64_decoded_length(*payload) : 0;
  entry.fill = [name, payload](std::string& out) -> std::expected<void, std::string> {
    if (!payload) return std::unexpected(std::string(name) + " is not a base64 data URL");
    if (auto decoded = base64_decode(*payload, out); !decoded) {
      return std::unexpected(std::string(name) + " does not decode: " + decoded.error());
    }
    return {};
  };
  return entry;
}

// -------------------------------------------------------------------------- reading

std::string too_large_to_open(const ArchiveLimitError& error, bool large) {
  if (large) return describe_limit_error(error) + " That is over the limit for a file opened anyway.";
  return "too large: " + describe_limit_error(error);
}

// Makes text from a file fit for an error message: at most 80 bytes of it, with control characters
// shown as "?". The cut can split a UTF-8 character, so utf8_lossy has to come after it. The
// unsigned cast matters because bytes from 0x80 up are negative where char is signed and would
// also become "?".
std::string shown(std::string_view untrusted) {
  std::string text = utf8_lossy(untrusted.substr(0, 80));
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return text;
}

// Backslashes as folder marks and a leading "/" as other ZIP tools write them.
std::string savable_name(std::string name) {
  // Backslashes are turned first so that a leading one is dropped too: "\docs\a.html" becomes
  // "/docs/a.html", then "docs/a.html". A name of slashes alone ends up empty, which
  // unsafe_entry_name refuses.
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::size_t lead = name.find_first_not_of('/');
  name.erase(0, lead == std::string::npos ? name.size() : lead);
  return name;
}

// A ZIP that is not a document would open as an empty one, which a save would then
// write over: refuse it instead.
[[nodiscard]] std::expected<void, std::string> check_is_document(const ZipArchive& zip) {
  bool manifest = false, html = false;
  std::optional<std::uint64_t> mimetype;
  for (std::uint64_t i = 0; i < zip.entry_count(); ++i) {
    auto entry = zip.entry(i);
    // Unreadable entries are passed over here and in the declared size pass; the unpacking loop is
    // where they stop the opening.
    if (!entry) continue;
    if (entry->name == "mimetype") mimetype = i;
    if (entry->name == "manifest.json") manifest = true;
    if (is_html_part(entry->name)) html = true;
  }
  if (mimetype) {
    // This read happens before the size limits are applied, so it carries its own cap: at most 257
    // bytes are asked for, however large the entry claims to be.
    auto content = zip.read(*mimetype, kMostMimetypeBytes + 1);
    if (!content) return std::unexpected("not a document: mimetype could not be read: " + content.error());
    if (*content != kTavlenMime) {
      return std::unexpected("not a document: the file is a ZIP archive of another kind (its mimetype is \"" +
                             shown(*content) + "\"), not a Tavlen document." + kWouldOverwrite);
    }
  }
  // A matching mimetype alone is not enough, and a missing one is accepted as long as a
  // manifest.json or an HTML part outside "assets/" is there.
  if (!manifest && !html) {
    return std::unexpected(std::string(
                               "not a document: the file is a ZIP archive with neither a manifest.json nor a "
                               "document part in it, so it is not a Tavlen document.") +
                           kWouldOverwrite);
  }
  return {};
}

}  // namespace

std::expected<void, std::string> write_document_package(const fs::path& target, const PackageToWrite& package,
                                                        const PackageWriteOptions& options) {
  static const quelt::json::Value kNull;
  // Built before the checks because its size counts towards the limits; the same string is then
  // written, and it must live until write_zip returns because its entry borrows it.
  const std::string manifest = manifest_pretty_json(package.manifest ? *package.manifest : kNull);
  if (auto checked = check_before_writing(package, manifest.size(), *options.limits); !checked) return checked;

  // A bare file name has no parent path, and create_directories would be given an empty path.
  if (target.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected(ec.message());
  }

  std::vector<ZipEntrySource> entries;
  entries.reserve(2 + package.parts.size() + package.assets.size());
  // First and uncompressed, so the type can be read near the start of the file without unpacking
  // anything. Keep it ahead of the other entries.
  entries.push_back(text_entry("mimetype", package.mime, /*stored=*/true));
  entries.push_back(text_entry("manifest.json", manifest));
  for (const auto& [name, text] : package.parts) entries.push_back(text_entry(name, text));
  for (const auto& [name, url] : package.assets) entries.push_back(asset_entry(name, url));

  ZipWriteOptions zip_options;
  zip_options.max_archive_bytes = options.max_packed_bytes;
  return replace_file_atomically(target, [&](int fd) -> std::expected<void, std::string> {
    auto written = write_zip(fd, entries, zip_options);
    if (written) return {};
    // The earlier checks count unpacked bytes, so going over the packed limit shows up only while
    // the archive is being written.
    if (written.error().too_large) {
      return std::unexpected("too large to save: The package packs to more than " +
                             format_byte_size(options.max_packed_bytes) + ", the most a document file can hold." +
                             kNothingWritten);
    }
    return std::unexpected(written.error().text);
  });
}

// The flag picks the limits here; in the overload below it changes just the wording of refusals.
std::expected<PackageContents, std::string> read_document_package(const fs::path& path, bool large) {
  return read_document_package(path, large ? PACKAGE_LIMITS : OPEN_LIMITS, large);
}

// A damaged manifest does not stop the opening: it is reported in manifest_error beside the parts
// that were read. Other failures return an error and no contents.
std::expected<PackageContents, std::string> read_document_package(const fs::path& path, const ArchiveLimits& limits,
                                                                  bool large) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("cannot open " + display_path(path) + ": " + std::strerror(errno));
  if (auto checked = check_zip_end_of_file(fd); !checked) {
    ::close(fd);
    return std::unexpected("not a document: i/o error: " + checked.error());
  }
  auto opened = ZipArchive::open_file(fd);
  if (!opened) return std::unexpected("not a document: " + opened.error());
  const ZipArchive& zip = *opened;
  if (auto is_document = check_is_document(zip); !is_document) return std::unexpected(is_document.error());

  // Declared sizes first: a refused file costs no unpacking.
  const std::uint64_t count = zip.entry_count();
  if (count > limits.max_entries) return std::unexpected(too_large_to_open(TooManyParts{count, limits.max_entries}, large));
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto entry = zip.entry(i);
    if (!entry) continue;
    const std::uint64_t limit = part_size_limit(limits, entry->name);
    if (entry->size > limit) return std::unexpected(too_large_to_open(PartTooLarge{limit, entry->name, entry->size}, large));
    total = saturating_add(total, entry->size);
    if (total > limits.total_limit) return std::unexpected(too_large_to_open(TotalTooLarge{total, limits.total_limit}, large));
  }

  PackageContents contents;
  // Counts down by bytes really unpacked, because the declared sizes summed above may be false.
  std::uint64_t remaining = limits.total_limit;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto entry = zip.entry(i);
    if (!entry) return std::unexpected(entry.error());
    if (entry->name == "mimetype") continue;
    // Folders are no parts; a name a save would refuse is mended or refused here, so a
    // document that opens can be saved.
    if (entry->name.ends_with('/') && entry->size == 0) continue;
    // Mending can make two names equal, such as "a\b.html" and "a/b.html"; the later entry then
    // replaces the earlier one.
    std::string name = savable_name(utf8_lossy(entry->name));
    if (auto why = unsafe_entry_name(name)) return std::unexpected(*why);
    // The tighter of the part's own limit and what is left of the total. With nothing left the
    // limit is 0, so one more byte is refused while an empty part still passes.
    const std::uint64_t limit = std::min(part_size_limit(limits, entry->name), remaining);
    const std::uint64_t stop = std::min(limit, ratio_read_bound(limits, entry->packed, entry->size));
    // Asks for one byte more than allowed, so that going over can be told from ending exactly at
    // the limit.
    auto bytes = zip.read(i, stop + 1, entry->size);
    if (!bytes) return std::unexpected(entry->name + " could not be read: " + bytes.error());
    if (bytes->size() > limit) return std::unexpected(describe_limit_error(PartTooLarge{limit, entry->name, std::nullopt}));
    if (exceeds_ratio_as_read(limits, entry->packed, entry->size, bytes->size())) {
      return std::unexpected(
          too_large_to_open(RatioTooHigh{entry->packed, bytes->size(), limits.max_ratio, entry->name}, large));
    }
    // Cannot wrap below zero: the size was checked against a limit that is never above remaining.
    remaining -= bytes->size();

    if (is_text_part(name)) {
      std::string text = utf8_lossy(*bytes);
      if (name == "manifest.json") {
        auto parsed = quelt::json::parse(text, {.replace_lone_surrogates = true});
        if (parsed) {
          contents.manifest = std::move(*parsed);
          // If the archive holds several manifests, a good one clears the error of an earlier
          // damaged one, while a damaged one after a good one sets the error and leaves the parsed
          // manifest in place.
          contents.manifest_error.reset();
        } else {
          contents.manifest_error = "manifest.json is damaged: " + parsed.error();
        }
      } else {
        contents.parts[std::move(name)] = std::move(text);
      }
    } else {
      std::string url = "data:";
      url += mime_for_extension(name);
      url += ";base64,";
      // Base64 takes four characters for each three bytes begun: 10 bytes need (10 + 2) / 3 * 4 =
      // 16.
      url.reserve(url.size() + (bytes->size() + 2) / 3 * 4);
      base64_encode(*bytes, url);
      contents.assets[std::move(name)] = std::move(url);
    }
  }
  return contents;
}

std::string manifest_pretty_json(const quelt::json::Value& manifest) { return quelt::json::to_pretty_string(manifest); }

// Works out the decoded size from the length alone: "QUJDRA==" has 8 characters, giving 6, less 2
// for the padding, so 4 bytes. The final comparison keeps a payload of mostly "=" from wrapping
// below zero: "====" gives 3 against 4 and returns 0.
std::uint64_t asset_size_estimate(std::string_view data_url) {
  const std::string_view payload = decode_data_url(data_url).value_or(std::string_view());
  std::uint64_t padding = 0;
  for (auto it = payload.rbegin(); it != payload.rend() && *it == '='; ++it) ++padding;
  const std::uint64_t whole = payload.size() / 4 * 3;
  return whole > padding ? whole - padding : 0;
}

// Despite the name, decodes nothing: it returns a view of what follows the marker, valid as long
// as the URL's text is. "data:image/png;base64,QUJD" gives "QUJD". An empty payload is a result,
// distinct from none for a missing marker.
std::optional<std::string_view> decode_data_url(std::string_view url) {
  constexpr std::string_view kMarker = ";base64,";
  const std::size_t at = url.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  return url.substr(at + kMarker.size());
}

std::string_view mime_for_extension(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"png", "image/png"},   {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"svg", "image/svg+xml"}, {"ttf", "font/ttf"},  {"otf", "font/otf"},
      {"woff", "font/woff"},  {"woff2", "font/woff2"}, {"mp3", "audio/mpeg"}, {"mp4", "video/mp4"},
  };
  constexpr std::string_view kUnknown = "application/octet-stream";
  const std::string_view last = last_component(name);
  const std::size_t dot = last.rfind('.');
  // Unlike part_extension, a leading dot does not start an extension here: ".png" gets the unknown
  // type.
  if (dot == std::string_view::npos || dot == 0) return kUnknown;
  const std::string extension = ascii_lower(last.substr(dot + 1));
  for (const auto& [ext, mime] : kTable)
    if (extension == ext) return mime;
  return kUnknown;
}

// Returns the reason a name is refused, or none when it can be used. Saving runs it on the names
// as given, opening on the mended ones.
std::optional<std::string> unsafe_entry_name(std::string_view name) {
  auto refuse = [&](std::string_view why) {
    return shown(name) + " cannot be the name of a part of a document: " + std::string(why) + ".";
  };
  if (name.empty()) return refuse("the name is empty");
  if (name.find('\0') != std::string_view::npos) return refuse("it holds a NUL character");
  if (name.find('\\') != std::string_view::npos) return refuse("it holds a backslash");
  if (name.front() == '/') return refuse("it starts at the root");
  std::size_t start = 0;
  // Walks the segments between slashes, the last one included. "a//b" fails at its empty middle
  // segment and "a/" at its empty end, while "a..b" passes because only a whole ".." segment is
  // refused.
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view segment = name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (segment.empty()) return refuse("it has an empty folder name");
    if (segment == "..") return refuse("it climbs out of the document with \"..\"");
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return std::nullopt;
}

}  // namespace quelt::container
