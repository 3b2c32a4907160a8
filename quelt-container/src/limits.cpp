/*
 * Judges a zip archive against size, count and ratio limits, and reads single parts with a bound
 * on how far they unpack. `check_archive_limits` goes over the directory's declared sizes before
 * anything is unpacked. `read_archive_part` checks the declared size of its own part and then
 * judges the bytes it really got, since a directory can declare a false size. A refusal comes back
 * as one record of the error variant, which `describe_limit_error` turns into a sentence.
 */
#include "limits.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "ascii.hpp"
#include "utf8.hpp"
#include "zip.hpp"

namespace quelt::container {

// Repetitive markup deflates past 200 to 1 (ours and other writers' alike), so a part
// is judged for its ratio only once it is large enough to hurt; below that the size
// limits and the total bound what a file may cost.
const ArchiveLimits PACKAGE_LIMITS{{}, 1 * kGiB, 2 * kGiB, 8 * kGiB, 20000, 200, kRatioFloor, kRatioFloor};
// The part, media and total limits are equal, so one part alone may use up the whole allowance.
// The values are matched to the fields of `ArchiveLimits` by position.
const ArchiveLimits OPEN_LIMITS{{}, 512 * kMiB, 512 * kMiB, 512 * kMiB, 20000, 200, kRatioFloor, kRatioFloor};
// A Word file's pictures become data URLs in the page: sixty megabytes of zeros packed into
// sixty kilobytes is no picture to unpack.
const ArchiveLimits DOCX_LIMITS{{}, 128 * kMiB, 512 * kMiB, 2 * kGiB, 20000, 200, kRatioFloor, kMediaRatioFloor};
// No part may pass 24 MiB, which lies below the 64 MiB ratio floor, so the ratio only refuses
// media parts above 1 MiB and parts that unpack to more than they declared.
const ArchiveLimits KEPT_PART_LIMITS{{}, 24 * kMiB, 24 * kMiB, 2 * kGiB, 20000, 200, kRatioFloor, kMediaRatioFloor};

namespace {

constexpr std::array<std::string_view, 21> kMediaExtensions = {
    "png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp", "emf", "wmf", "svg",
    "mp3", "mp4", "m4a", "wav", "mov", "avi", "wmv", "bin", "odttf", "fntdata"};

constexpr std::uint64_t kRatioReadFloor = 16 * kMiB;

// Dividing first finds an overflow without causing one; a product past 64 bits becomes the largest
// value.
std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

std::uint64_t div_round_up(std::uint64_t n, std::uint64_t d) { return n / d + (n % d != 0); }

// Joins several lambdas into one overload set, so that `std::visit` picks by record type. A kind
// added to the variant without a lambda does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Rounds KB and MB up, so that a size just past a limit does not read as the limit itself: 1 MiB
// and one byte is "2 MB".
std::string format_byte_size(std::uint64_t n) {
  if (n < 1024) return std::to_string(n) + " bytes";
  if (n < kMiB) return std::to_string(div_round_up(n, 1024)) + " KB";
  if (n < kGiB) return std::to_string(div_round_up(n, kMiB)) + " MB";
  // printf rounds the exact binary value to nearest, ties to even.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(n) / static_cast<double>(kGiB));
  return buf;
}

std::string describe_limit_error(const ArchiveLimitError& error) {
  return std::visit(
      Overloaded{
          [](const NotReadable& e) { return "The file is not a readable zip archive (" + e.reason + ")."; },
          [](const TooManyParts& e) {
            return "The file has " + std::to_string(e.count) + " parts; the most it may have is " +
                   std::to_string(e.most) + ".";
          },
          [](const TotalTooLarge& e) {
            return "The file unpacks to " + format_byte_size(e.total) + " (the limit is " +
                   format_byte_size(e.limit) + ").";
          },
          [](const PartTooLarge& e) {
            if (e.size) {
              return "The part " + e.name + " unpacks to " + format_byte_size(*e.size) + " (the limit is " +
                     format_byte_size(e.limit) + ").";
            }
            return "The part " + e.name + " unpacks to more than " + format_byte_size(e.limit) +
                   " (the limit is " + format_byte_size(e.limit) + ").";
          },
          [](const RatioTooHigh& e) {
            return "The part " + e.name + " is " + format_byte_size(e.packed) + " packed and " +
                   format_byte_size(e.unpacked) + " unpacked, more than " + std::to_string(e.ratio) + " to 1.";
          },
          [](const PartMissing& e) { return "The part " + e.name + " is not in the file."; },
          [](const PartUnreadable& e) { return "The part " + e.name + " cannot be read (" + e.reason + ")."; },
      },
      error);
}

namespace {

// Pictures, fonts and embeddings, by folder or extension.
bool is_media_part(std::string_view name) {
  const std::string lower = ascii_lower(name);
  for (std::string_view folder : {"/media/", "/embeddings/", "/fonts/"}) {
    if (lower.find(folder) != std::string::npos) return true;
  }
  const std::size_t dot = lower.rfind('.');
  // A name without a dot is compared whole, so a part called just "bin" counts as media.
  const std::string_view extension = dot == std::string::npos ? std::string_view(lower)
                                                               : std::string_view(lower).substr(dot + 1);
  for (std::string_view media : kMediaExtensions) {
    if (extension == media) return true;
  }
  return false;
}

bool exceeds_ratio_above(std::uint64_t floor, std::uint64_t max_ratio, std::uint64_t packed, std::uint64_t unpacked) {
  if (unpacked <= floor) return false;
  // Whole-number division: at 200 to 1 and 1 MiB packed, 201 MiB less one byte still gives 200 and
  // passes, while 201 MiB gives 201 and is refused. Zero packed bytes count as one, to avoid
  // dividing by zero.
  return unpacked / (packed == 0 ? 1 : packed) > max_ratio;
}

}  // namespace

std::uint64_t part_size_limit(const ArchiveLimits& limits, std::string_view name) {
  // The first override that fits as a prefix or a suffix wins, so their order matters, and it goes
  // before the media limit too.
  for (const auto& [affix, limit] : limits.overrides) {
    if (name.starts_with(affix) || name.ends_with(affix)) return limit;
  }
  return is_media_part(name) ? limits.media_limit : limits.part_limit;
}

bool exceeds_compression_ratio(const ArchiveLimits& limits, std::uint64_t packed, std::uint64_t unpacked) {
  return exceeds_ratio_above(limits.ratio_floor, limits.max_ratio, packed, unpacked);
}

bool exceeds_part_ratio(const ArchiveLimits& limits, std::string_view name, std::uint64_t packed,
                        std::uint64_t unpacked) {
  const std::uint64_t floor = is_media_part(name) ? limits.media_ratio_floor : limits.ratio_floor;
  return exceeds_ratio_above(floor, limits.max_ratio, packed, unpacked);
}

bool exceeds_ratio_as_read(const ArchiveLimits& limits, std::uint64_t packed, std::uint64_t declared,
                           std::uint64_t read) {
  if (read <= declared) return exceeds_compression_ratio(limits, packed, read);
  ArchiveLimits strict = limits;
  // `min` keeps a floor that is already lower than the one for false sizes.
  strict.ratio_floor = std::min(limits.ratio_floor, kLyingRatioFloor);
  return exceeds_compression_ratio(strict, packed, read);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t ratio_read_bound(const ArchiveLimits& limits, std::uint64_t packed, std::uint64_t declared) {
  // Packed bytes times (ratio + 1), less one, is the largest size whose quotient is still within
  // the ratio: 1 MiB at 200 gives 201 MiB less one byte. For 1000 packed bytes it is 200,999, so
  // there the 16 MiB floor applies instead.
  return std::max({declared, std::min(limits.ratio_floor, kLyingRatioFloor), kRatioReadFloor,
                   saturating_multiply(std::max<std::uint64_t>(packed, 1), limits.max_ratio + 1) - 1});
}

std::expected<void, ArchiveLimitError> check_archive_limits(const ZipArchive& zip, const ArchiveLimits& limits) {
  const std::uint64_t count = zip.entry_count();
  if (count > limits.max_entries) return std::unexpected(TooManyParts{count, limits.max_entries});
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto entry = zip.entry(i);
    if (!entry) return std::unexpected(NotReadable{entry.error()});
    const std::uint64_t limit = part_size_limit(limits, entry->name);
    if (entry->size > limit) return std::unexpected(PartTooLarge{limit, entry->name, entry->size});
    if (exceeds_compression_ratio(limits, entry->packed, entry->size)) {
      return std::unexpected(RatioTooHigh{entry->packed, entry->size, limits.max_ratio, entry->name});
    }
    // A wrapped sum could fall back under the limit, hence the saturating add.
    total = saturating_add(total, entry->size);
    if (total > limits.total_limit) return std::unexpected(TotalTooLarge{total, limits.total_limit});
  }
  return {};
}

std::expected<std::string, ArchiveLimitError> read_archive_part(const ZipArchive& zip, std::string_view name,
                                                                const ArchiveLimits& limits) {
  const std::string part(name);
  const std::uint64_t limit = part_size_limit(limits, name);
  // The lookup has three outcomes: it failed, it found nothing, or it gives an index.
  auto found = zip.find(name);
  if (!found) return std::unexpected(PartUnreadable{part, found.error()});
  if (!*found) return std::unexpected(PartMissing{part});
  auto entry = zip.entry(**found);
  if (!entry) return std::unexpected(PartUnreadable{part, entry.error()});
  if (entry->size > limit) return std::unexpected(PartTooLarge{limit, part, entry->size});
  if (exceeds_part_ratio(limits, name, entry->packed, entry->size)) {
    return std::unexpected(RatioTooHigh{entry->packed, entry->size, limits.max_ratio, part});
  }
  // Unpacking stops at the declared size or once the bytes break the ratio, judged on
  // the packed size, though never before a few MiB: a small entry that lies about its
  // size costs no more.
  const std::uint64_t stop = std::min(limit, ratio_read_bound(limits, entry->packed, entry->size));
  // One byte past `stop` is asked for, so that an overrun shows. If `stop` is the size limit, the
  // next check refuses the part. If it is the ratio bound, the extra byte brings the quotient to
  // at least 201 at 200 to 1, and the ratio check refuses it, as the size is then past the floor
  // for false sizes.
  auto bytes = zip.read(**found, stop + 1, entry->size);
  if (!bytes) return std::unexpected(PartUnreadable{part, bytes.error()});
  if (bytes->size() > limit) return std::unexpected(PartTooLarge{limit, part, std::nullopt});
  if (exceeds_ratio_as_read(limits, entry->packed, entry->size, bytes->size())) {
    return std::unexpected(RatioTooHigh{entry->packed, bytes->size(), limits.max_ratio, part});
  }
  return std::move(*bytes);
}

std::expected<std::string, ArchiveLimitError> read_archive_part_text(const ZipArchive& zip, std::string_view name,
                                                                     const ArchiveLimits& limits) {
  auto bytes = read_archive_part(zip, name, limits);
  if (!bytes) return bytes;
  // XML may come as UTF-16 with its byte-order mark.
  if (auto converted = utf16_with_mark_to_utf8(*bytes)) return std::move(*converted);
  // Comes after the UTF-16 attempt, since a UTF-16 byte-order mark is not valid UTF-8. The limits
  // were applied to the bytes as stored, so converted text may be longer than the part limit.
  if (!is_valid_utf8(*bytes)) return std::unexpected(PartUnreadable{std::string(name), "not valid UTF-8"});
  return bytes;
}

}  // namespace quelt::container
