// What a ZIP may unpack to: per part, in all, in entries and in compression ratio.
//
// Four fixed sets serve the program: the native package when saved and when opened
// anyway (`PACKAGE_LIMITS`), when opened first (`OPEN_LIMITS`), a Word file
// (`DOCX_LIMITS`) and the Office add-in parts kept from one (`KEPT_PART_LIMITS`).
// Every check before unpacking uses the sizes the directory declares; reading a part
// stops one byte past its limit, whatever the directory said.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quelt::container {

class ZipArchive;

inline constexpr std::uint64_t kMiB = 1048576;
inline constexpr std::uint64_t kGiB = 1073741824;
// Parts up to this size are never refused for their ratio alone: repetitive markup (ours
// and other writers' alike) deflates far past the ratio.
inline constexpr std::uint64_t kRatioFloor = 64 * kMiB;
// Pictures, fonts and embeddings are no markup: in a Word file they are judged from here.
inline constexpr std::uint64_t kMediaRatioFloor = kMiB;
// A part that unpacks to more than its directory said is judged from this size on.
inline constexpr std::uint64_t kLyingRatioFloor = kMiB;

struct ArchiveLimits {
  std::vector<std::pair<std::string, std::uint64_t>> overrides;  // (name affix, limit), tried first
  std::uint64_t part_limit;
  std::uint64_t media_limit;
  std::uint64_t total_limit;
  std::uint64_t max_entries;
  std::uint64_t max_ratio;    // unpacked / packed, whole numbers
  std::uint64_t ratio_floor;  // parts this small are never refused for their ratio
  std::uint64_t media_ratio_floor;  // the same for media parts (pictures, fonts, embeddings)
};

extern const ArchiveLimits PACKAGE_LIMITS;
extern const ArchiveLimits OPEN_LIMITS;
extern const ArchiveLimits DOCX_LIMITS;
extern const ArchiveLimits KEPT_PART_LIMITS;

// The refusals, one record per kind.
struct NotReadable { std::string reason; };
struct TooManyParts { std::uint64_t count; std::uint64_t most; };
struct TotalTooLarge { std::uint64_t total; std::uint64_t limit; };
struct PartTooLarge { std::uint64_t limit; std::string name; std::optional<std::uint64_t> size; };  // no size: reading stopped at the limit
struct RatioTooHigh { std::uint64_t packed; std::uint64_t unpacked; std::uint64_t ratio; std::string name; };
struct PartMissing { std::string name; };
struct PartUnreadable { std::string name; std::string reason; };
using ArchiveLimitError =
    std::variant<NotReadable, TooManyParts, TotalTooLarge, PartTooLarge, RatioTooHigh, PartMissing, PartUnreadable>;

// The sentence of a refusal ("The part {} unpacks to {} (the limit is {}).").
std::string describe_limit_error(const ArchiveLimitError& error);

// "1023 bytes", "2 KB", "1 MB", "1.2 GB".
std::string format_byte_size(std::uint64_t bytes);

// The limit for one part: an override, else the media limit for pictures, fonts and
// embeddings (by folder or extension), else the part limit.
std::uint64_t part_size_limit(const ArchiveLimits& limits, std::string_view name);

// Whether a part above the floor unpacks to more than `max_ratio` times its packed size.
bool exceeds_compression_ratio(const ArchiveLimits& limits, std::uint64_t packed, std::uint64_t unpacked);
// The same for the named part, a media part (by folder or extension, as for its size limit)
// judged from `media_ratio_floor`. The whole-directory check judges every part by the markup
// floor, so that a media part past its own is refused when it is read, alone.
bool exceeds_part_ratio(const ArchiveLimits& limits, std::string_view name, std::uint64_t packed,
                        std::uint64_t unpacked);
// The same for bytes as read: a part that gave more than its directory declared lied,
// and is judged from `kLyingRatioFloor` on.
bool exceeds_ratio_as_read(const ArchiveLimits& limits, std::uint64_t packed, std::uint64_t declared,
                           std::uint64_t read);

// How far an entry of this packed and declared size is unpacked before its ratio is
// judged broken: its declared size (already checked), else the most bytes within the
// ratio, though never below 16 MiB.
std::uint64_t ratio_read_bound(const ArchiveLimits& limits, std::uint64_t packed, std::uint64_t declared);

// Adds without wrapping: the sum stops at the largest 64-bit value.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

// The whole directory against the limits, before any part is read.
[[nodiscard]] std::expected<void, ArchiveLimitError> check_archive_limits(const ZipArchive& zip, const ArchiveLimits& limits);

// One named part within the limits.
[[nodiscard]] std::expected<std::string, ArchiveLimitError> read_archive_part(const ZipArchive& zip, std::string_view name,
                                                                const ArchiveLimits& limits);
[[nodiscard]] std::expected<std::string, ArchiveLimitError> read_archive_part_text(const ZipArchive& zip, std::string_view name,
                                                                     const ArchiveLimits& limits);

}  // namespace quelt::container
