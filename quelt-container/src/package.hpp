// The ".qtvn" document package: one ZIP holding "mimetype" (stored, first),
// "manifest.json", the document's text parts and its pictures and fonts under
// "assets/". The page decides what goes in; this module packs and unpacks it.
//
// Writing refuses a package over the size limits before any file is touched, and
// writes through a temporary file beside the target, so the old document stays whole
// until the new one is complete. Reading checks the ZIP's end records and the declared
// sizes before anything is unpacked, and never unpacks more than the limits allow.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "limits.hpp"
#include "quelt-json/src/json.hpp"

namespace quelt::container {

// What the page sends to be saved. Names map to texts (parts) or data URLs (assets);
// the maps keep the names in byte order, which is the order they are written in.
struct PackageToWrite {
  std::string_view mime;
  const quelt::json::Value* manifest = nullptr;
  std::map<std::string_view, std::string_view> parts;
  std::map<std::string_view, std::string_view> assets;
};

struct PackageWriteOptions {
  const ArchiveLimits* limits = &PACKAGE_LIMITS;
  // A plain ZIP cannot point past 4 GiB; a package that would pack larger is refused.
  std::uint64_t max_packed_bytes = 0xFFFFFFFFu;
};

// Errors: "too large to save: {sentence} Nothing was written; the file that was there
// is unchanged.", an unsafe entry name, the system's text when the folder cannot be
// made, the atomic writer's sentences, "{} is not a base64 data URL", "{} does not
// decode: {}", and the ZIP writer's own text.
[[nodiscard]] std::expected<void, std::string> write_document_package(const std::filesystem::path& target,
                                                        const PackageToWrite& package,
                                                        const PackageWriteOptions& options = {});

struct PackageContents {
  quelt::json::Value manifest = quelt::json::Value::object();  // {} when missing or damaged
  std::map<std::string, std::string> parts;                     // name -> text
  std::map<std::string, std::string> assets;                    // name -> data URL
  std::optional<std::string> manifest_error;                    // "manifest.json is damaged: ..."
};

// `large` false reads under OPEN_LIMITS, true (after "Open anyway") under PACKAGE_LIMITS.
// Errors: "cannot open {}: {}", "not a document: {}", "too large: {sentence}" (or the
// sentence and " That is over the limit for a file opened anyway." when `large`), the
// bare "more than" sentence when an entry unpacks past its limit, "{} could not be
// read: {}".
[[nodiscard]] std::expected<PackageContents, std::string> read_document_package(const std::filesystem::path& path, bool large);
// The same under given limits; `large` only words the size refusals.
[[nodiscard]] std::expected<PackageContents, std::string> read_document_package(const std::filesystem::path& path,
                                                                  const ArchiveLimits& limits, bool large);

// The manifest as stored: two-space indentation, keys in byte order at every depth.
std::string manifest_pretty_json(const quelt::json::Value& manifest);

// The text after the first ";base64," of a data URL; none when it has none.
std::optional<std::string_view> decode_data_url(std::string_view url);

// The data-URL type for an entry or file name by its extension ("image/png"), else
// "application/octet-stream".
std::string_view mime_for_extension(std::string_view name);

// The writer's size of an asset, from its base64 length alone: length / 4 * 3 less the
// "=" at its end (0 when that is negative, and for a value without ";base64,").
std::uint64_t asset_size_estimate(std::string_view data_url);

// Why an entry name sent for saving is refused (absolute, a ".." or empty segment, a
// backslash, NUL); none when it is safe.
std::optional<std::string> unsafe_entry_name(std::string_view name);

// The content of "mimetype" that the page writes.
inline constexpr std::string_view kTavlenMime = "application/vnd.morsund.tavlen";

}  // namespace quelt::container
