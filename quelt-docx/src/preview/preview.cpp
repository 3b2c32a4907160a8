/*
 * Turns EMF, WMF and TIFF pictures into data URLs a browser can show, under limits on records and
 * pixels. The metafile renderers check the header, walk the records through emf_record or
 * wmf_record into a MetafileRenderer, charge the budget and wrap the collected body as SVG. Two
 * routes lead there: metafile_preview goes through a cache and budget kept per thread, while
 * render_picture_preview takes a data URL, caches nothing and shares a process-wide limit on
 * parallel renders. On both routes a refusal reaches the caller as an empty optional, without its
 * reason.
 */
#include "preview/preview.hpp"

#include <atomic>
#include <cmath>
#include <semaphore>
#include <unordered_map>

#include "preview/metafile.hpp"
#include "preview/raster.hpp"
#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/siphash.hpp"

namespace quelt::docx {

using namespace preview;

namespace {

constexpr std::uint64_t kRecordCap = 200000;
constexpr std::uint64_t kPixelCap = 50331648;

// Stops at 0, because an unsigned subtraction below zero would wrap and hand out a nearly endless
// budget.
std::uint64_t floor_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

std::expected<std::string, std::string> svg_document(const MetafileRenderer& r, const Box& box) {
  if (r.elements == 0) return refuse("nothing drawn");
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(box.w > 0) || !(box.h > 0)) return refuse("empty picture box");
  std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
  append_number(doc, box.x);
  doc += ' ';
  append_number(doc, box.y);
  doc += ' ';
  append_number(doc, box.w);
  doc += ' ';
  append_number(doc, box.h);
  doc += "\" preserveAspectRatio=\"none\" overflow=\"hidden\">\n";
  doc += r.body;
  doc += "</svg>\n";
  std::string url = "data:image/svg+xml;base64,";
  container::base64_encode(doc, url);
  return url;
}

// A picture gets the smaller of the fixed cap and what the budget has left: with 150000 records
// left, it may examine 150000 and not 200000.
void start(MetafileRenderer& r, const PreviewBudget& budget, std::uint64_t& allowance) {
  allowance = std::min(budget.records, kRecordCap);
  r.pixel_allowance = std::min(budget.pixels, kPixelCap);
}

// Must run before a failed picture returns, so that the work spent on it is charged too.
void finish(const MetafileRenderer& r, PreviewBudget& budget, std::uint64_t examined) {
  budget.records = floor_sub(budget.records, examined);
  budget.pixels = floor_sub(budget.pixels, r.pixels_charged);
}

std::expected<std::string, std::string> render_emf(std::string_view bytes, PreviewBudget& budget) {
  if (bytes.size() < 88 || u32_or0(bytes, 0) != 1 || u32_or0(bytes, 40) != 0x464D4520)
    return refuse("not an EMF header");
  const std::int32_t px_w = s32_or0(bytes, 72), px_h = s32_or0(bytes, 76);
  const std::int32_t mm_w = s32_or0(bytes, 80), mm_h = s32_or0(bytes, 84);
  if (px_w < 1 || px_h < 1 || mm_w < 1 || mm_h < 1) return refuse("device size below 1");
  // Pixels per millimetre of the reference device. A header of 108 bytes or more may give the
  // device size in micrometres as well, which is finer and replaces this when both values are
  // positive.
  double ratio_x = static_cast<double>(px_w) / mm_w, ratio_y = static_cast<double>(px_h) / mm_h;
  if (u32_or0(bytes, 4) >= 108) {
    if (bytes.size() < 108) return refuse("header longer than the bytes");
    const std::int32_t um_w = s32_or0(bytes, 100), um_h = s32_or0(bytes, 104);
    if (um_w > 0 && um_h > 0) {
      ratio_x = static_cast<double>(px_w) / um_w * 1000;
      ratio_y = static_cast<double>(px_h) / um_h * 1000;
    }
  }
  const double left = s32_or0(bytes, 24), top = s32_or0(bytes, 28), right = s32_or0(bytes, 32),
               bottom = s32_or0(bytes, 36);
  // The frame is in hundredths of a millimetre: a width of 2540 on a device of 1920 pixels over
  // 508 mm gives 25.4 * 3.78, about 96 pixels.
  const Box box{left / 100 * ratio_x, top / 100 * ratio_y, (right - left) / 100 * ratio_x,
                (bottom - top) / 100 * ratio_y};

  MetafileRenderer r;
  r.ppmm_x = ratio_x, r.ppmm_y = ratio_y;
  std::uint64_t allowance = 0, examined = 0;
  start(r, budget, allowance);
  std::uint64_t at = 0;
  bool failed = false;
  // The subtraction cannot wrap, since `at` only advances by sizes already tested against the
  // bytes left.
  while (bytes.size() - at >= 8 && examined < allowance && !r.stop) {
    ++examined;
    const std::uint32_t type = u32_or0(bytes, at), size = u32_or0(bytes, at + 4);
    // A malformed size ends the walk but keeps what was drawn so far. The minimum of 8 also
    // guarantees that the loop moves on.
    if (size > bytes.size() - at || size < 8 || size % 4 != 0) break;
    if (type == 14) break;
    // Only here is the whole picture given up. The header record, type 1, is walked over but not
    // passed on.
    if (type >= 2 && type <= 95 && !emf_record(r, bytes, at, type, size)) {
      failed = true;
      break;
    }
    at += size;
  }
  finish(r, budget, examined);
  if (failed) return refuse("a record field past the end of the bytes");
  return svg_document(r, box);
}

std::expected<std::string, std::string> render_wmf(std::string_view bytes, PreviewBudget& budget) {
  if (bytes.size() < 4) return refuse("not a WMF header");
  std::uint64_t header = 0;
  std::optional<Box> placeable;
  if (u32_or0(bytes, 0) == 0x9AC6CDD7u) {
    if (bytes.size() < 14) return refuse("not a WMF header");
    const double l = s16_or0(bytes, 6), t = s16_or0(bytes, 8), rt = s16_or0(bytes, 10), b = s16_or0(bytes, 12);
    // The corners may come in either order: left 100 and right 20 give x 20 and width 80.
    placeable = Box{std::min(l, rt), std::min(t, b), std::fabs(rt - l), std::fabs(b - t)};
    header = 22;
  }
  // The standard header states its own length in 16-bit words; 9 words are the 18 bytes skipped
  // below.
  auto words = read_u16(bytes, header + 2);
  if (!words || *words != 9) return refuse("not a WMF header");

  MetafileRenderer r;
  WmfBox window;
  std::uint64_t allowance = 0, examined = 0;
  start(r, budget, allowance);
  std::uint64_t at = header + 18;
  bool failed = false;
  // `at` can start beyond the end when the bytes stop inside the header, so it is compared before
  // the subtraction.
  while (at <= bytes.size() && bytes.size() - at >= 6 && examined < allowance && !r.stop) {
    ++examined;
    const std::uint32_t size = u32_or0(bytes, at);
    const std::uint16_t function = u16_or0(bytes, at + 4);
    // Sizes count 16-bit words, the smallest record being 3 words or 6 bytes. Doubling in 64 bits
    // keeps a huge size from wrapping to a small one.
    if (size < 3 || 2 * static_cast<std::uint64_t>(size) > bytes.size() - at) break;
    if (function == 0) break;
    if (!wmf_record(r, window, bytes, at, size, function)) {
      failed = true;
      break;
    }
    at += 2 * static_cast<std::uint64_t>(size);
  }
  finish(r, budget, examined);
  if (failed) return refuse("a record field past the end of the bytes");
  Box box;
  if (placeable) {
    box = *placeable;
  } else {
    if (!window.window || window.ext_x == 0 || window.ext_y == 0) return refuse("no window records");
    // Extents may be negative: origin 0 with extent -500 gives a box from -500 with width 500.
    box = {std::min(window.org_x, window.org_x + window.ext_x), std::min(window.org_y, window.org_y + window.ext_y),
           std::fabs(window.ext_x), std::fabs(window.ext_y)};
  }
  return svg_document(r, box);
}

struct KeyHash {
  std::size_t operator()(const PreviewKey& k) const { return static_cast<std::size_t>(k.hash ^ k.target_width); }
};

// An entry without a value records a refused picture, so it is not tried again. The budget is
// shared by all the pictures this thread renders until the cache is cleared.
struct PreviewCache {
  std::unordered_map<PreviewKey, std::optional<std::string>, KeyHash> entries;
  PreviewBudget budget;
  std::size_t renders = 0;
};

PreviewCache& thread_cache() {
  thread_local PreviewCache cache;
  return cache;
}

bool previewed_type(std::string_view mime) {
  return mime == "image/x-emf" || mime == "image/x-wmf" || mime == "image/tiff";
}

// A render holds one of two slots; the counters beside it record how many run now and the most
// that ever ran together.
std::counting_semaphore<2> renders_at_once(2);
std::atomic<std::size_t> renders_running{0};
std::atomic<std::size_t> renders_peak{0};

}  // namespace

std::expected<std::string, std::string> render_metafile_svg(std::string_view mime, std::string_view bytes, float width,
                                                            PreviewBudget& budget) {
  if (mime == "image/tiff") return render_tiff_png(bytes, width, budget);
  if (mime == "image/x-emf") return render_emf(bytes, budget);
  if (mime == "image/x-wmf") return render_wmf(bytes, budget);
  return refuse("a type that is not previewed");
}

namespace preview {
std::unexpected<std::string> refuse(const char* why) { return std::unexpected(std::string(why)); }
}  // namespace preview

// The separator and the length keep type and data apart in the hash. The length is written byte by
// byte, so it does not depend on the machine's byte order. Width enters the key only for TIFF; a
// metafile shares one entry across widths.
PreviewKey preview_key(std::string_view mime, std::string_view bytes, float width) {
  container::SipHash13 h;
  h.update(mime);
  h.update("\xff");
  char len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<char>((static_cast<std::uint64_t>(bytes.size()) >> (8 * i)) & 0xff);
  h.update(std::string_view(len, 8));
  h.update(bytes);
  return {h.finish(), bytes.size(), mime == "image/tiff" ? tiff_target_width(width) : 0u};
}

std::optional<std::string> metafile_preview(std::string_view mime, std::string_view bytes, float width) {
  if (!previewed_type(mime)) return std::nullopt;
  return cached_preview(preview_key(mime, bytes, width), mime, bytes, width);
}

// The key must belong to the same type, bytes and width, as a hit returns without looking at them.
// A refusal for lack of budget is stored like any other and stays until the cache is cleared.
std::optional<std::string> cached_preview(const PreviewKey& key, std::string_view mime, std::string_view bytes,
                                          float width) {
  PreviewCache& cache = thread_cache();
  if (auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
  ++cache.renders;
  auto url = render_metafile_svg(mime, bytes, width, cache.budget);
  std::optional<std::string> result = url ? std::optional(std::move(*url)) : std::nullopt;
  cache.entries.emplace(key, result);
  return result;
}

// Affects the calling thread only; other threads keep their entries and budgets.
void clear_preview_cache() {
  PreviewCache& cache = thread_cache();
  cache.entries.clear();
  cache.budget = PreviewBudget{};
  cache.renders = 0;
}

std::size_t preview_cache_renders() { return thread_cache().renders; }

std::optional<std::string> render_picture_preview(std::string_view original, float width) {
  if (!original.starts_with("data:")) return std::nullopt;
  const std::size_t marker = original.find(";base64,", 5);
  if (marker == std::string_view::npos) return std::nullopt;
  // In "data:image/x-emf;base64,AAAA" the marker is at 16, so the type is the 11 characters from 5
  // and the payload starts at 24.
  std::string_view payload = original.substr(marker + 8);
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!payload.empty() && space(payload.front())) payload.remove_prefix(1);
  while (!payload.empty() && space(payload.back())) payload.remove_suffix(1);
  std::string bytes;
  if (!container::base64_decode(payload, bytes)) return std::nullopt;
  std::string mime(original.substr(5, marker - 5));
  for (char& c : mime)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The type must match exactly, so one followed by parameters before the base64 marker yields no
  // preview.
  if (!previewed_type(mime)) return std::nullopt;
  const float w = std::isfinite(width) && width > 0 ? width : 0.0f;
  // Parallel calls share one limit: at most two renders in the whole process at once.
  renders_at_once.acquire();
  const std::size_t now = ++renders_running;
  // Raises the peak without a lock: a failed exchange reloads `seen`, and the loop ends once the
  // stored peak is at least `now`.
  for (std::size_t seen = renders_peak.load(); now > seen && !renders_peak.compare_exchange_weak(seen, now);) {
  }
  PreviewBudget budget;
  std::optional<std::string> result;
  try {
    if (auto url = render_metafile_svg(mime, bytes, w, budget)) result = std::move(*url);
  } catch (...) {
    // Without this an exception would keep its slot for good, and after two of them later calls
    // would block.
    --renders_running;
    renders_at_once.release();
    throw;
  }
  // The count drops before the slot is released; the other way round, a waiting thread could start
  // first and push the count to 3.
  --renders_running;
  renders_at_once.release();
  return result;
}

std::size_t preview_renders_peak() { return renders_peak.load(); }

}  // namespace quelt::docx
