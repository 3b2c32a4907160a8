/*
 * Decides whether bytes in memory or an open file end as one ZIP archive with a single reading,
 * and words the refusal when they do not. Both public checks wrap their input in a Source and give
 * it to run_check, which runs one Checker over it. The Checker finds the end record, takes the
 * directory's position from it or from a Zip64 record, walks the directory against the local
 * headers, and last counts end signatures over the whole input. Findings pass from step to step
 * through members, so the order is fixed. Nothing is unpacked, so entry contents and checksums are
 * not verified.
 */
#include "zip_end.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quelt::container {

namespace {

constexpr std::uint64_t kEndRecordSize = 22;
// The longest comment a 16-bit length allows, the record itself, and the tolerated trailing bytes:
// 131093 in all. A record with a full comment and 65535 stray bytes after it still starts inside
// this window.
constexpr std::uint64_t kWindow = 65535 + 22 + 65536;
constexpr std::uint64_t kTrailingTolerated = 65536;
constexpr std::uint64_t kMostEndSignatures = 128;
constexpr std::uint64_t kLocatorSize = 20;
constexpr std::uint64_t kZip64RecordSize = 56;
constexpr std::uint64_t kChunk = 1 << 20;

constexpr char kEndSignature[] = {'P', 'K', 5, 6};
constexpr char kLocatorSignature[] = {'P', 'K', 6, 7};
constexpr char kZip64Signature[] = {'P', 'K', 6, 6};
constexpr char kDirectorySignature[] = {'P', 'K', 1, 2};
constexpr char kLocalSignature[] = {'P', 'K', 3, 4};

// run_check compares a refusal's text with this and the next constant to decide whether to
// describe the file by its first bytes, so both must reach it unchanged.
const char* const kTooShort = "the file is too short";
const char* const kNoEndRecord = "there is no end-of-directory record at its end";
const char* const kTrailingReason =
    "the file has extra data after its end and may be damaged; try getting it again from where it came from";

// Little-endian, whatever the machine. The casts to unsigned char keep bytes of 0x80 and up from
// turning negative: the bytes FF 01 give 0x01FF, or 511.
std::uint16_t u16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
// The high half is widened before the shift; as a plain int, a half of 0x8000 or more would be
// shifted into the sign bit.
std::uint32_t u32(const char* p) { return u16(p) | std::uint32_t{u16(p + 2)} << 16; }
std::uint64_t u64(const char* p) { return u32(p) | std::uint64_t{u32(p + 4)} << 32; }
bool is_signature(const char* p, const char* signature) { return std::memcmp(p, signature, 4) == 0; }

// What the check reads through: the length, and exact reads at an offset.
struct Source {
  std::uint64_t length = 0;
  // Fills all `n` bytes or fails. Callers must keep offset + n within `length`, because the reader
  // over memory copies without checking.
  std::function<std::expected<void, std::string>(std::uint64_t offset, char* out, std::size_t n)> read;
};

// A refusal, or a failure of the source (passed on unwrapped).
struct Fault {
  // True when the input was read and found unacceptable: run_check then puts the common prefix
  // before the text. False for a failed read, whose text goes out as it is.
  bool refusal;
  std::string text;
};
using Step = std::expected<void, Fault>;

Step refuse(std::string_view reason) { return std::unexpected(Fault{true, std::string(reason)}); }

// Serves one run over one Source, which it holds by reference and which must outlive it.
// `trailing_` is never reset, so a second run could inherit the first one's answer.
class Checker {
 public:
  explicit Checker(const Source& source) : src_(source) {}

  Step run() {
    if (src_.length < kEndRecordSize) return refuse(kTooShort);
    // Not passed through marked(): this step picks the trailing-data reason itself, and its "no
    // end record" text must stay recognisable to run_check.
    if (auto found = find_end_record(); !found) return found;
    if (auto shape = check_shape(); !shape) return marked(shape);
    if (auto one = check_one_reading(); !one) return marked(one);
    return marked(count_end_signatures());
  }

 private:
  Step read(std::uint64_t offset, char* out, std::size_t n) {
    auto r = src_.read(offset, out, n);
    if (!r) return std::unexpected(Fault{false, r.error()});
    return {};
  }

  // While the file has trailing data, any refusal is reported as that.
  Step marked(Step step) {
    if (!step && step.error().refusal && trailing_) return refuse(kTrailingReason);
    return step;
  }

  // Looks for a record whose comment ends exactly at the end of the file, and only when there is
  // none accepts a single record with some bytes after it. Sets `end_`, `end_offset_` and perhaps
  // `trailing_`, on which the later steps depend.
  Step find_end_record() {
    const std::uint64_t wlen = std::min(src_.length, kWindow);
    const std::uint64_t wbase = src_.length - wlen;
    std::vector<char> window(wlen);
    if (auto r = read(wbase, window.data(), wlen); !r) return r;

    std::vector<std::uint64_t> exact;
    for (std::uint64_t j = 0; j + kEndRecordSize <= wlen; ++j) {
      if (!is_signature(&window[j], kEndSignature)) continue;
      if (j + kEndRecordSize + u16(&window[j + 20]) == wlen) exact.push_back(j);
    }
    std::uint64_t at = 0;
    // One record can hide in the other's comment. With a 22-byte comment on a record at 0 and a
    // bare record at 22, both end at 44, and readers could pick either.
    if (exact.size() >= 2) return refuse("two end-of-directory records both end the file");
    if (exact.size() == 1) {
      at = exact[0];
    } else {
      // Here no record ends the file exactly, so each one collected leaves at least one byte after
      // its comment. Signatures whose comment would run past the end are not counted.
      std::vector<std::uint64_t> loose;
      for (std::uint64_t i = 0; i + kEndRecordSize <= wlen; ++i) {
        if (!is_signature(&window[i], kEndSignature)) continue;
        if (i + kEndRecordSize + u16(&window[i + 20]) <= wlen) loose.push_back(i);
      }
      if (loose.empty()) return refuse(kNoEndRecord);
      // The bytes past the end of the first record's comment. Ten stray bytes after a record
      // without a comment give 10, which is tolerated; 65536 or more is refused, as is a second
      // candidate, since nothing would tell which one is meant.
      const std::uint64_t after = wlen - (loose[0] + kEndRecordSize + u16(&window[loose[0] + 20]));
      if (loose.size() != 1 || after >= kTrailingTolerated) return refuse(kTrailingReason);
      at = loose[0];
      trailing_ = true;
    }
    std::memcpy(end_, &window[at], kEndRecordSize);
    end_offset_ = wbase + at;
    return {};
  }

  // A Zip64 locator, when there is one, stands directly before the end record. Its signature alone
  // decides the path: from then on the classic record's counts and offsets are not consulted.
  Step check_shape() {
    const std::uint64_t e = end_offset_;
    if (e >= kLocatorSize) {
      char locator[kLocatorSize];
      if (auto r = read(e - kLocatorSize, locator, kLocatorSize); !r) return r;
      if (is_signature(locator, kLocatorSignature)) return check_zip64(locator);
    }
    return check_classic();
  }

  Step check_zip64(const char* locator) {
    if (u32(locator + 16) > 1) return refuse("it is split over several disks");
    const std::uint64_t l = end_offset_ - kLocatorSize;
    if (l < kZip64RecordSize) return refuse("its Zip64 record does not fit");

    char record[kZip64RecordSize];
    bool found = false;
    std::uint64_t s = 0;
    // The locator's own offset is tried first, then the place directly before the locator. The
    // second finds the record when bytes put in front of the archive have made the stated offset
    // too small.
    for (std::uint64_t candidate : {u64(locator + 8), l - kZip64RecordSize}) {
      // Skips an offset whose 56 bytes would run into the locator, which also keeps the read
      // inside the input.
      if (candidate > l - kZip64RecordSize) continue;
      if (auto r = read(candidate, record, kZip64RecordSize); !r) return r;
      if (is_signature(record, kZip64Signature)) {
        found = true;
        s = candidate;
        break;
      }
    }
    if (!found) return refuse("its Zip64 locator does not lead to a Zip64 record");

    const std::uint64_t size = u64(record + 4);
    // The stated size leaves out the record's first 12 bytes, so the smallest record, 56 bytes,
    // states 44. The middle test comes before the sum so that a huge size cannot wrap round and
    // seem to fit.
    if (size < 44 || size > std::numeric_limits<std::uint64_t>::max() - s - 12 || s + 12 + size > l) {
      return refuse("its Zip64 record has a size that does not fit");
    }
    if (u32(record + 16) != 0 || u32(record + 20) != 0) return refuse("it is split over several disks");
    const std::uint64_t entries = u64(record + 32);
    const std::uint64_t dir_size = u64(record + 40);
    const std::uint64_t dir_offset = u64(record + 48);
    if (dir_offset > std::numeric_limits<std::uint64_t>::max() - dir_size) return refuse("its directory does not fit");
    if (dir_offset + dir_size > s) return refuse("its directory runs past the Zip64 record");
    if (entries != 0) {
      auto led = leads_to_directory(dir_offset, dir_size > s ? 0 : s - dir_size, s);
      if (!led) return std::unexpected(led.error());
      if (!*led) return refuse("its Zip64 record does not lead to a directory");
    }
    // The directory must end by the start of the Zip64 record, so `s` takes the place that the end
    // record's offset has in the classic case.
    directory_ = {entries, dir_size, dir_offset, s};
    return {};
  }

  Step check_classic() {
    const char* r = end_;
    const std::uint16_t disk = u16(r + 4), dir_disk = u16(r + 6), on_disk = u16(r + 8), entries = u16(r + 10);
    const std::uint32_t dir_size = u32(r + 12), dir_offset = u32(r + 16);
    // A field with all bits set means that the real value is in a Zip64 record, and this path is
    // taken only when no locator was found. A directory of exactly 65535 entries without a locator
    // is therefore refused too.
    if (disk == 0xFFFF || dir_disk == 0xFFFF || on_disk == 0xFFFF || entries == 0xFFFF || dir_size == 0xFFFFFFFF ||
        dir_offset == 0xFFFFFFFF) {
      return refuse("its end record asks for a Zip64 record that is not there");
    }
    if (disk != 0 || dir_disk != 0 || on_disk != entries) return refuse("it is split over several disks");
    const std::uint64_t e = end_offset_;
    // Widened to 64 bits so that two large 32-bit values cannot wrap. Passing this test also keeps
    // `e - dir_size` below from going under zero.
    if (std::uint64_t{dir_offset} + dir_size > e) return refuse("its directory runs past its end record");
    if (entries != 0) {
      // The second place allows for bytes in front of the archive. With a stated offset of 500, a
      // size of 200 and the end record at 800, the probes are at 500 and then at 600.
      auto led = leads_to_directory(dir_offset, e - dir_size, e);
      if (!led) return std::unexpected(led.error());
      if (!*led) return refuse("its end record does not lead to a directory");
    }
    directory_ = {entries, dir_size, dir_offset, e};
    return {};
  }

  // Probes the directory signature at `first`, then at `second`, each only where its
  // four bytes end at or before `limit`.
  [[nodiscard]] std::expected<bool, Fault> leads_to_directory(std::uint64_t first, std::uint64_t second, std::uint64_t limit) {
    for (std::uint64_t at : {first, second}) {
      // The first test must come first: with `at` beyond `limit` the subtraction would wrap to a
      // huge number and let the probe through.
      if (at > limit || limit - at < 4) continue;
      char probe[4];
      if (auto r = read(at, probe, 4); !r) return std::unexpected(r.error());
      if (is_signature(probe, kDirectorySignature)) return true;
    }
    return false;
  }

  // Every reader must see the same entries with the same content: no archive before
  // this one that a reader could take instead, no two entries of one name, and each
  // entry's local header under the name the directory gives it.
  Step check_one_reading() {
    if (auto earlier = check_no_earlier_archive(); !earlier) return earlier;
    const Directory& d = directory_;
    if (d.entries == 0) return {};
    if (d.size > d.end) return refuse("its directory does not fit");
    // Bytes before the archive move every offset by their length.
    const std::uint64_t start = d.end - d.size;
    // With the directory's end at 800, its size 200 and its stated offset 500, it really starts at
    // 600 and everything is shifted by 100; a local header stated at 0 is then looked for at 100.
    // Without bytes in front the shift is 0.
    const std::uint64_t shift = start - std::min(start, d.offset);
    std::vector<char> dir(static_cast<std::size_t>(d.size));
    if (auto r = read(start, dir.data(), dir.size()); !r) return r;
    // Holds views into `dir`, which must not be resized or freed while the set is in use. Names
    // are compared byte for byte, so names that differ only in case are different entries.
    std::unordered_set<std::string_view> names;
    std::size_t at = 0;
    for (std::uint64_t k = 0; k < d.entries; ++k) {
      // 46 is the fixed part of a directory header. It must be known to fit before the three
      // lengths inside it are read, and those must fit before the name is touched. A count larger
      // than the directory holds ends here too.
      if (at + 46 > dir.size() || !is_signature(&dir[at], kDirectorySignature)) {
        return refuse("its directory is damaged");
      }
      const char* h = &dir[at];
      const std::size_t name_len = u16(h + 28), extra_len = u16(h + 30), comment_len = u16(h + 32);
      if (at + 46 + name_len + extra_len + comment_len > dir.size()) return refuse("its directory is damaged");
      const std::string_view name(h + 46, name_len);
      if (!names.insert(name).second) {
        return refuse("two of its entries have the same name (" + shown_name(name) + ")");
      }
      std::uint64_t local = u32(h + 42);
      // All bits set sends the reader to the entry's Zip64 extra field for the real offset.
      if (local == 0xFFFFFFFF) {
        auto wide = zip64_local_offset(h, std::string_view(h + 46 + name_len, extra_len));
        if (!wide) return refuse("its directory is damaged");
        local = *wide;
      }
      local = saturating(local, shift);
      // Comparing `local` with the length first keeps the subtraction from wrapping. A local
      // header is 30 fixed bytes followed by the name.
      if (local > src_.length || src_.length - local < 30 + name_len) return refuse("an entry's local header is missing");
      std::vector<char> header(30 + name_len);
      if (auto r = read(local, header.data(), header.size()); !r) return r;
      if (!is_signature(header.data(), kLocalSignature)) return refuse("an entry's local header is missing");
      if (u16(header.data() + 26) != name_len || std::memcmp(header.data() + 30, name.data(), name_len) != 0) {
        return refuse("the entry " + shown_name(name) + " has another name in its local header");
      }
      at += 46 + name_len + extra_len + comment_len;
    }
    return {};
  }

  // An end record before the one that ends the file, whose directory stands right
  // before it: the end of a whole archive that another reader may take.
  Step check_no_earlier_archive() {
    const std::uint64_t from = end_offset_ > kWindow ? end_offset_ - kWindow : 0;
    std::vector<char> window(static_cast<std::size_t>(end_offset_ - from));
    if (window.size() < kEndRecordSize) return {};
    if (auto r = read(from, window.data(), window.size()); !r) return r;
    for (std::size_t j = 0; j + kEndRecordSize <= window.size(); ++j) {
      if (!is_signature(&window[j], kEndSignature)) continue;
      const std::uint64_t at = from + j;
      const std::uint32_t dir_size = u32(&window[j + 12]), dir_offset = u32(&window[j + 16]);
      // The stated offset must be right as counted from the start of this file. An archive stored
      // as an entry at 1000, with its directory at 300 and 50 bytes long, has its end record at
      // 1350, not 350, and so is passed over. Records that state no entries are passed over too.
      if (u16(&window[j + 10]) == 0 || std::uint64_t{dir_offset} + dir_size != at) continue;
      auto led = leads_to_directory(dir_offset, dir_offset, at);
      if (!led) return std::unexpected(led.error());
      if (*led) return refuse("it holds two archives one after the other");
    }
    return {};
  }

  // The local header offset of a Zip64 extra field: after the sizes that the fixed
  // fields leave to it.
  static std::optional<std::uint64_t> zip64_local_offset(const char* h, std::string_view extra) {
    // The field holds only the values whose fixed fields are all ones, sizes before offset. When
    // both sizes are there, 16 bytes are skipped, so the field needs at least 24 bytes and the
    // offset is read from its byte 16.
    std::size_t skip = (u32(h + 24) == 0xFFFFFFFF ? 8 : 0) + (u32(h + 20) == 0xFFFFFFFF ? 8 : 0);
    while (extra.size() >= 4) {
      const std::uint16_t id = u16(extra.data()), len = u16(extra.data() + 2);
      if (extra.size() < 4u + len) return std::nullopt;
      if (id == 0x0001) {
        if (len < skip + 8) return std::nullopt;
        return u64(extra.data() + 4 + skip);
      }
      extra.remove_prefix(4 + len);
    }
    return std::nullopt;
  }

  // Stops at the largest value instead of wrapping, so that an absurd offset fails the length test
  // in check_one_reading rather than landing on some other place in the file.
  static std::uint64_t saturating(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
  }

  // For error messages only: at most 80 bytes, with control characters below 0x20 shown as '?'.
  // The checks compare the full, unchanged names.
  static std::string shown_name(std::string_view name) {
    std::string out;
    for (char c : name.substr(0, 80)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    return out;
  }

  // Reads the whole input, unlike the steps before it, and so runs last. Every occurrence of the
  // four bytes counts, even inside entry data; 128 are allowed and the 129th is refused.
  Step count_end_signatures() {
    // No larger than the bytes: a small embedded package is checked without a 1 MiB buffer.
    std::vector<char> buffer(static_cast<std::size_t>(std::min(kChunk, src_.length)) + 3);
    std::uint64_t count = 0;
    std::size_t carried = 0;
    for (std::uint64_t offset = 0; offset < src_.length;) {
      const std::size_t n = static_cast<std::size_t>(std::min(kChunk, src_.length - offset));
      // Reads in behind the carried bytes, which is why the buffer has three bytes more than a
      // chunk.
      if (auto r = read(offset, buffer.data() + carried, n); !r) return r;
      const std::size_t have = carried + n;
      std::string_view view(buffer.data(), have);
      for (std::size_t at = view.find(std::string_view(kEndSignature, 4)); at != std::string_view::npos;
           at = view.find(std::string_view(kEndSignature, 4), at + 1)) {
        if (++count > kMostEndSignatures) {
          return refuse("it holds more than " + std::to_string(kMostEndSignatures) + " end-of-directory records");
        }
      }
      // Carry the last three bytes: a signature across the boundary is found once, in
      // the next chunk, since three bytes cannot hold a whole one.
      carried = std::min<std::size_t>(3, have);
      // memmove, because the two ranges overlap when the last chunk is very short: with 4 bytes in
      // the buffer, bytes 1 to 3 move to 0 to 2.
      std::memmove(buffer.data(), buffer.data() + have - carried, carried);
      offset += n;
    }
    return {};
  }

  struct Directory {
    std::uint64_t entries = 0, size = 0, offset = 0, end = 0;  // end: where the record after it starts
  };

  const Source& src_;
  Directory directory_;
  bool trailing_ = false;
  char end_[kEndRecordSize] = {};
  std::uint64_t end_offset_ = 0;
};

constexpr std::size_t kHeadLength = 512;

bool starts_with_bytes(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Only `s` is folded to lower case, so `prefix` must be given in lower case.
bool ascii_starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Text as a person would call it text: UTF-8 without control characters other than
// the usual white space. A sequence cut off by the end of a partial head still counts.
bool looks_like_text(std::string_view s, bool cut) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
      if (c == 0x7F) return false;
      ++i;
      continue;
    }
    // The lead byte tells how many continuation bytes follow. A stray continuation byte, C0, C1
    // and anything above F4 give 0 and so are not text.
    std::size_t more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    if (more == 0) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      // The input stops inside a character. If a lone C3 is the last byte of a 512-byte head of a
      // longer file, this is still text; at the true end of the file it is not.
      if (i + k >= s.size()) return cut;
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += more + 1;
  }
  return true;
}

[[nodiscard]] std::expected<void, std::string> run_check(const Source& source) {
  auto result = Checker(source).run();
  if (!result) {
    if (!result.error().refusal) return std::unexpected(result.error().text);
    std::string reason = result.error().text;
    // A file with no end record at all may be anything: its first bytes tell what. One
    // with end records is some ZIP, and the check's reason is about that ZIP.
    if (reason == kTooShort || reason == kNoEndRecord) {
      std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(kHeadLength, source.length)), '\0');
      // If this read fails, the check's own reason is kept and the read error is dropped.
      if (source.read(0, head.data(), head.size())) {
        // An empty answer means that the file starts like a ZIP. With no end record it is then
        // reported as cut short; one under 22 bytes keeps "the file is too short".
        if (auto words = describe_not_a_zip(head, source.length); !words.empty()) reason = words;
        else if (reason == kNoEndRecord) reason = "its end is missing, so it may have been cut short";
      }
    }
    return std::unexpected(zip_end_error(reason));
  }
  return {};
}

}  // namespace

std::string zip_end_error(std::string_view reason) { return "not a readable zip package: " + std::string(reason); }

// `head` is the start of a file of `length` bytes, and the two are compared to tell whether the
// head is partial. The fixed signatures are tried before the text test, which would call most of
// these formats "not a ZIP package".
std::string describe_not_a_zip(std::string_view head, std::uint64_t length) {
  if (length == 0) return "it is empty";
  for (std::string_view zip : {"PK\x03\x04", "PK\x05\x06", "PK\x07\x08"})
    if (starts_with_bytes(head, zip)) return "";
  if (starts_with_bytes(head, "\x89PNG\r\n\x1a\n")) return "it is a PNG picture";
  if (starts_with_bytes(head, "\xFF\xD8\xFF")) return "it is a JPEG picture";
  if (starts_with_bytes(head, "GIF87a") || starts_with_bytes(head, "GIF89a")) return "it is a GIF picture";
  if (starts_with_bytes(head, "%PDF-")) return "it is a PDF file";
  if (starts_with_bytes(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    return "it is an older Word document (.doc), or one protected with a password";
  // UTF-16 byte order marks. This must come before the UTF-8 test below, which refuses both bytes.
  if (starts_with_bytes(head, "\xFF\xFE") || starts_with_bytes(head, "\xFE\xFF")) return "it is a plain text file";
  std::string_view text = head;
  if (starts_with_bytes(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  bool cut = head.size() < length;
  if (!looks_like_text(text, cut)) return "it is not a ZIP package";
  std::string_view start = text;
  // White space before the first tag is skipped, so an HTML file that begins with blank lines is
  // still recognised.
  while (!start.empty() && (start[0] == ' ' || start[0] == '\t' || start[0] == '\n' || start[0] == '\r' || start[0] == '\f'))
    start.remove_prefix(1);
  for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body"})
    if (ascii_starts_with_nocase(start, tag)) return "it is an HTML file";
  return "it is a plain text file";
}

std::expected<void, std::string> check_zip_end(std::string_view bytes) {
  Source source;
  source.length = bytes.size();
  source.read = [bytes](std::uint64_t offset, char* out, std::size_t n) -> std::expected<void, std::string> {
    if (n != 0) std::memcpy(out, bytes.data() + offset, n);  // an empty view may have no data pointer
    return {};
  };
  return run_check(source);
}

// Reads with pread, which leaves the file offset alone, and does not close `fd`. Only success
// moves the offset, to the start of the file; after a refusal it is where the caller left it.
std::expected<void, std::string> check_zip_end_of_file(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return std::unexpected(std::string(std::strerror(errno)));
  Source source;
  source.length = static_cast<std::uint64_t>(st.st_size);
  source.read = [fd](std::uint64_t offset, char* out, std::size_t n) -> std::expected<void, std::string> {
    // pread may return fewer bytes than asked, so the loop goes on until `n` is used up. Zero
    // means that the file has become shorter than the size fstat gave.
    while (n > 0) {
      ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(std::string(std::strerror(errno)));
      }
      if (got == 0) return std::unexpected(std::string("the file ended early"));
      out += got;
      offset += static_cast<std::uint64_t>(got);
      n -= static_cast<std::size_t>(got);
    }
    return {};
  };
  if (auto r = run_check(source); !r) return r;
  if (::lseek(fd, 0, SEEK_SET) < 0) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}

}  // namespace quelt::container
