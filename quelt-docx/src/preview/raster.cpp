/*
 * Decodes PNG, JPEG and TIFF pictures and the bitmaps inside metafiles into plain 8-bit Image
 * buffers, and writes such buffers out as PNG. A metafile bitmap enters through decode_dib_to_png,
 * which charges its pixels to the renderer, then unpacks the rows itself or hands a wrapped PNG or
 * JPEG to the matching decoder. A TIFF enters through render_tiff_png, which charges the caller's
 * budget, decodes, shrinks to a display width and returns a data URL. Both paths end in
 * encode_png. Errors inside libpng and libjpeg come back by a long jump to the setjmp of the
 * function that started the work, and sizes are checked before pixel memory is taken.
 */
#include "preview/raster.hpp"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "preview/preview.hpp"
#include "preview/records.hpp"
#include "preview/render.hpp"
#include "quelt-container/src/base64.hpp"

namespace quelt::docx::preview {

namespace {

bool is_png(std::string_view b) { return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }
bool is_jpeg(std::string_view b) { return b.size() >= 3 && std::memcmp(b.data(), "\xff\xd8\xff", 3) == 0; }

// Does no bounds check: the caller must know that o + 4 bytes exist. The bytes 00 00 02 80 give
// 640.
std::uint32_t be32(std::string_view b, std::size_t o) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(b[o + k]);
  return v;
}

// ---------------------------------------------------------------- PNG

[[noreturn]] void png_fail(png_structp p, png_const_charp) { png_longjmp(p, 1); }
void png_quiet(png_structp, png_const_charp) {}

// The io pointer is the string set by png_set_write_fn, so the encoded file grows in
// PngEncode::out.
void png_append(png_structp p, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(p));
  // A C++ exception must not travel through libpng's C frames, so a failed append is turned into a
  // libpng error, which ends at the setjmp in encode_png.
  try {
    out->append(reinterpret_cast<const char*>(data), n);
  } catch (...) {
    png_error(p, "out of memory");
  }
}
void png_no_flush(png_structp) {}

struct PngSource {
  std::string_view bytes;
  std::size_t pos = 0;
};
// Hands libpng exactly n bytes or fails; there is no short read. Since pos never passes the end,
// the subtraction in the check cannot wrap.
void png_take(png_structp p, png_bytep data, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(p));
  if (n > src->bytes.size() - src->pos) png_error(p, "truncated");
  std::memcpy(data, src->bytes.data() + src->pos, n);
  src->pos += n;
}

// Working records live on the heap, made before the long jump point, so nothing a
// jump skips over is left half-made.
struct PngDecode {
  PngSource src;
  Image image;
  std::vector<png_bytep> rows;
};

struct PngEncode {
  std::string out;
  std::vector<png_bytep> rows;
};

// Whatever the file's colour type, the result has four channels, RGBA, 8 bits each. Any libpng
// error gives no result.
std::optional<Image> decode_png(std::string_view bytes) {
  auto work = std::make_unique<PngDecode>();
  work->src.bytes = bytes;
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!p) return std::nullopt;
  png_infop info = png_create_info_struct(p);
  if (!info) {
    png_destroy_read_struct(&p, nullptr, nullptr);
    return std::nullopt;
  }
  // Errors from here on land in this branch. The variables p, info and work are set before the
  // setjmp and not changed until the jump is no longer possible, so their values still hold after
  // a jump.
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &info, nullptr);
    return std::nullopt;
  }
  png_set_user_limits(p, kSideLimit, kSideLimit);
  png_set_chunk_malloc_max(p, kCodecMemory);
  png_set_read_fn(p, &work->src, png_take);
  png_read_info(p, info);
  const png_uint_32 w = png_get_image_width(p, info), h = png_get_image_height(p, info);
  // Must come before the resize below, because the header alone decides how much memory that
  // takes. The product is made in 64 bits so that it cannot wrap.
  if (w == 0 || h == 0 || static_cast<std::uint64_t>(w) * h > kBitmapPixels) png_error(p, "too large");
  // Palette and low-bit grey are widened to 8 bits and transparency becomes alpha, 16-bit samples
  // are cut to 8, grey becomes RGB, and a picture still without alpha gets 255. The transforms
  // have to be set before png_read_update_info, which works out the new row size.
  png_set_expand(p);
  png_set_strip_16(p);
  png_set_gray_to_rgb(p);
  png_set_add_alpha(p, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(p);
  png_read_update_info(p, info);
  // The row pointers below are spaced w * 4 bytes apart, so any other layout would make libpng
  // write outside its row.
  if (png_get_rowbytes(p, info) != static_cast<std::size_t>(w) * 4) png_error(p, "unexpected layout");
  work->image.width = w, work->image.height = h, work->image.channels = 4;
  work->image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  work->rows.resize(h);
  // The rows point into image.pixels, so that vector must not be resized again until
  // png_read_image is done.
  for (png_uint_32 y = 0; y < h; ++y) work->rows[y] = work->image.pixels.data() + static_cast<std::size_t>(y) * w * 4;
  png_read_image(p, work->rows.data());
  png_destroy_read_struct(&p, &info, nullptr);
  return std::move(work->image);
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
  // Has to stay the first member: libjpeg knows only the address of mgr, and jpeg_fail casts that
  // address back to the whole JpegError to find the jump buffer.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
[[noreturn]] void jpeg_fail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}
void jpeg_quiet_level(j_common_ptr, int) {}

// A progressive JPEG of thousands of scans decodes for minutes within the pixel limit;
// past this many scans the picture is refused.
constexpr int kJpegScans = 500;
// libjpeg calls this as its progress monitor while it decodes. Scan 500 still passes; scan 501
// takes the same way out as a decoding error, so jpeg_read returns nothing.
void jpeg_scan_limit(j_common_ptr c) {
  const auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > kJpegScans) jpeg_fail(c);
}

struct JpegDecode {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_progress_mgr progress;
  Image image;
  std::vector<std::uint8_t> row;
};

// Reads the header (and with `decode`, the pixels) of a JPEG.
std::optional<Image> jpeg_read(std::string_view bytes, bool decode) {
  // On the heap and made before setjmp, so the libjpeg state, the pixels and the row buffer are
  // still whole and get freed after a jump.
  auto work = std::make_unique<JpegDecode>();
  jpeg_decompress_struct& c = work->cinfo;
  c.err = jpeg_std_error(&work->err.mgr);
  // libjpeg's default error_exit ends the process, so it must be replaced before the first call
  // that can fail.
  work->err.mgr.error_exit = jpeg_fail;
  work->err.mgr.output_message = jpeg_quiet;
  work->err.mgr.emit_message = jpeg_quiet_level;
  if (setjmp(work->err.jump)) {
    jpeg_destroy_decompress(&c);
    return std::nullopt;
  }
  jpeg_create_decompress(&c);
  // The memory manager and the progress field can be set only now: jpeg_create_decompress creates
  // the first and clears the second.
  c.mem->max_memory_to_use = static_cast<long>(kCodecMemory);
  work->progress.progress_monitor = jpeg_scan_limit;
  c.progress = &work->progress;
  jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&c, TRUE);
  const std::uint32_t w = c.image_width, h = c.image_height;
  if (w == 0 || h == 0 || w > kSideLimit || h > kSideLimit) {
    jpeg_destroy_decompress(&c);
    return std::nullopt;
  }
  work->image.width = w, work->image.height = h, work->image.channels = 3;
  // The header-only answer carries the size and an empty pixel vector. It is checked against the
  // side limit but not the pixel limit, which the caller has to apply itself.
  if (!decode) {
    jpeg_destroy_decompress(&c);
    return std::move(work->image);
  }
  if (static_cast<std::uint64_t>(w) * h > kBitmapPixels) {
    jpeg_destroy_decompress(&c);
    return std::nullopt;
  }
  // libjpeg turns YCCK into CMYK but not into RGB, so both four-ink forms are read as CMYK and
  // mixed down to RGB in the loop below.
  const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
  c.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&c);
  const int comps = c.output_components;
  // The copy loop trusts these numbers: it reads comps bytes for each of w pixels and writes h
  // rows.
  if (comps != (cmyk ? 4 : 3) || c.output_width != w || c.output_height != h) {
    jpeg_destroy_decompress(&c);
    return std::nullopt;
  }
  work->image.pixels.resize(static_cast<std::size_t>(w) * h * 3);
  work->row.resize(static_cast<std::size_t>(w) * comps);
  while (c.output_scanline < h) {
    // Taken before the read, because jpeg_read_scanlines moves output_scanline on.
    const std::size_t y = c.output_scanline;
    JSAMPROW rowp = work->row.data();
    // If rows are missing after this break, jpeg_finish_decompress raises an error, so a partly
    // read picture gives no result.
    if (jpeg_read_scanlines(&c, &rowp, 1) != 1) break;
    std::uint8_t* out = work->image.pixels.data() + y * w * 3;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* in = work->row.data() + static_cast<std::size_t>(x) * comps;
      if (cmyk) {
        // Adobe's inverted CMYK, as written by most programs.
        const unsigned k = in[3];
        // Here 255 means no ink, so colour and black simply multiply: 200 with k 128 gives 200 *
        // 128 / 255 = 100, and k 0 gives black.
        out[3 * x] = static_cast<std::uint8_t>(in[0] * k / 255);
        out[3 * x + 1] = static_cast<std::uint8_t>(in[1] * k / 255);
        out[3 * x + 2] = static_cast<std::uint8_t>(in[2] * k / 255);
      } else {
        std::memcpy(out + 3 * x, in, 3);
      }
    }
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return std::move(work->image);
}

// ---------------------------------------------------------------- TIFF

struct TiffSource {
  std::string_view bytes;
  std::uint64_t pos = 0;
};
// Returns fewer bytes than asked for near the end and 0 at or past it, which libtiff sees as a
// truncated file.
tmsize_t tiff_read(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<TiffSource*>(h);
  if (n <= 0 || s->pos >= s->bytes.size()) return 0;
  const std::uint64_t k = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), s->bytes.size() - s->pos);
  std::memcpy(buf, s->bytes.data() + s->pos, k);
  s->pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return -1; }
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  std::uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->bytes.size() : 0;
  // Offsets are unsigned, so a negative seek arrives as a huge number and is refused here. With
  // both parts below half the range the sum cannot wrap. A position past the end is allowed;
  // tiff_read then returns 0.
  if (off > UINT64_MAX / 2 || base + off > UINT64_MAX / 2) return static_cast<toff_t>(-1);
  s->pos = base + off;
  return s->pos;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffSource*>(h)->bytes.size(); }
// Returning 0 says the file cannot be mapped, so libtiff goes through tiff_read instead.
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}
// The 1 tells libtiff that the message is dealt with, so it does not go on to the global handlers.
int tiff_quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffHandle {
  TIFF* tif = nullptr;
  ~TiffHandle() {
    if (tif) TIFFClose(tif);
  }
};

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> embedded_image_size(std::string_view bytes) {
  std::uint32_t w = 0, h = 0;
  if (is_png(bytes)) {
    // The width and height are the two big-endian numbers right after the IHDR tag, at bytes 16
    // and 20, so 24 bytes are enough and no decoder is started.
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    w = be32(bytes, 16), h = be32(bytes, 20);
  } else if (is_jpeg(bytes)) {
    auto head = jpeg_read(bytes, false);
    if (!head) return std::nullopt;
    w = head->width, h = head->height;
  } else {
    return std::nullopt;
  }
  if (w > kSideLimit || h > kSideLimit) return std::nullopt;
  return std::pair{w, h};
}

std::optional<Image> decode_embedded_image(std::string_view bytes) {
  if (is_png(bytes)) return decode_png(bytes);
  if (is_jpeg(bytes)) return jpeg_read(bytes, true);
  return std::nullopt;
}

std::optional<Image> decode_png_rgba(std::string_view bytes) { return decode_png(bytes); }

std::optional<std::string> encode_png(const Image& image) {
  if (image.width == 0 || image.height == 0 || image.channels < 1 || image.channels > 4) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(image.width) * image.channels;
  // The row pointers below cover stride * height bytes, so a shorter buffer must be refused before
  // libpng reads through them.
  if (image.pixels.size() < stride * image.height) return std::nullopt;
  auto work = std::make_unique<PngEncode>();
  work->rows.resize(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y)
    work->rows[y] = const_cast<png_bytep>(image.pixels.data() + y * stride);
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!p) return std::nullopt;
  png_infop info = png_create_info_struct(p);
  if (!info) {
    png_destroy_write_struct(&p, nullptr);
    return std::nullopt;
  }
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    return std::nullopt;
  }
  // Indexed by channels - 1: one channel is grey, two grey with alpha, three RGB, four RGBA. The
  // check at the top keeps the index within 0 to 3.
  static const int types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                              PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_write_fn(p, &work->out, png_append, png_no_flush);
  png_set_IHDR(p, info, image.width, image.height, 8, types[image.channels - 1], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(p, 6);
  png_write_info(p, info);
  png_write_image(p, work->rows.data());
  png_write_end(p, nullptr);
  png_destroy_write_struct(&p, &info);
  return std::move(work->out);
}

// ---------------------------------------------------------------- bitmaps of metafiles

std::optional<std::string> decode_dib_to_png(MetafileRenderer& r, std::string_view header, std::string_view bits) {
  // The size is measured first, just to charge for it; the strict header checks follow. A bitmap
  // that fails them has therefore already cost its pixels.
  const std::uint64_t L = header.size();
  const std::uint32_t compression = u32_or0(header, 16);
  std::uint64_t width = 0, height = 0;
  const bool wrapped = L >= 20 && (compression == 4 || compression == 5);
  if (L < 8) {
    width = height = 0;
  } else if (wrapped) {
    // The picture's own header gives the size here, not the bitmap header, so the charge matches
    // what will be decoded.
    auto size = embedded_image_size(bits);
    if (!size) return std::nullopt;
    width = size->first, height = size->second;
  } else {
    // Widened to 64 bits before abs, since -2147483648 has no positive 32-bit form. Two such sides
    // multiply to 2^62, which still fits.
    width = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(s32_or0(header, 4))));
    height = L < 12 ? 0 : static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(s32_or0(header, 8))));
  }
  const std::uint64_t pixels = width * height;
  if (pixels > kBitmapPixels || r.stop) return std::nullopt;
  // An empty or unreadable bitmap still costs 1, so a long run of them uses up the allowance too.
  const std::uint64_t charge = std::max<std::uint64_t>(pixels, 1);
  if (r.pixels_charged + charge > r.pixel_allowance) return std::nullopt;
  r.pixels_charged += charge;

  const std::uint32_t header_size = u32_or0(header, 0);
  if (L < 4 || header_size == 12 || L < 20) return std::nullopt;
  if (wrapped) {
    auto image = decode_embedded_image(bits);
    if (!image || static_cast<std::uint64_t>(image->width) * image->height > kBitmapPixels) return std::nullopt;
    return encode_png(*image);
  }
  const std::int32_t w = s32_or0(header, 4), h = s32_or0(header, 8);
  // A negative height is valid and means that the rows run from the top down; a negative width is
  // refused.
  if ((compression != 0 && compression != 3) || w <= 0 || h == 0) return std::nullopt;
  const std::uint64_t cols = static_cast<std::uint64_t>(w);
  const std::uint64_t rows = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(h)));
  if (cols * rows > kBitmapPixels) return std::nullopt;
  const std::uint16_t bit_count = u16_or0(header, 14);
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 16 && bit_count != 24 && bit_count != 32)
    return std::nullopt;

  std::vector<Rgb> palette;
  if (bit_count <= 8) {
    std::uint64_t n = std::uint64_t{1} << bit_count;
    const std::uint32_t used = u32_or0(header, 32);
    // L > 35 means the four bytes at offset 32 are all there. With 4 bits per pixel a count of 5
    // gives 5 colours, while 0 or 40 leaves the full 16.
    if (L > 35 && used != 0 && used <= n) n = used;
    // With a 40-byte header and compression 3, three 4-byte masks sit between header and colours,
    // so the table starts at 40 + 12 = 52.
    const std::uint64_t start = compression == 3 && header_size == 40 ? 52 : header_size;
    palette = read_colour_table(header, start, n);
  }
  // Without masks of its own a 16-bit pixel holds five bits each of red, green and blue, red
  // highest.
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (compression == 3) {
    std::uint64_t at;
    // A header under 52 bytes has its masks straight after it; a longer one contains them at
    // offset 40.
    if (header_size < 52) {
      if (L < static_cast<std::uint64_t>(header_size) + 12) return std::nullopt;
      at = header_size;
    } else {
      if (L < 52) return std::nullopt;
      at = 40;
    }
    for (int k = 0; k < 3; ++k) masks[k] = u32_or0(header, at + 4 * k);
  }
  int shift[3];
  std::uint32_t max[3];
  for (int k = 0; k < 3; ++k) {
    shift[k] = masks[k] ? std::countr_zero(masks[k]) : 0;
    max[k] = masks[k] >> shift[k];
  }
  // Scales a masked value to 0..255. For mask 0x7C00 the shift is 10 and the maximum 31, so 16
  // becomes 16 * 255 / 31 = 131. A mask can be up to 32 bits wide, hence the 64-bit product, and
  // an empty mask gives 0 rather than a division by zero.
  auto channel = [&](std::uint32_t v, int k) -> std::uint8_t {
    if (!masks[k]) return 0;
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>((v & masks[k]) >> shift[k]) * 255 / max[k]);
  };

  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits need 15 bytes, and (120 + 31) /
  // 8 = 18 rounds down to 16.
  const std::uint64_t stride = ((bit_count * cols + 31) / 8) & ~std::uint64_t{3};
  if (stride != 0 && rows > UINT64_MAX / stride) return std::nullopt;
  // Keeps every row read below inside bits, since the loops do no further bounds checks on the
  // source.
  if (rows * stride > bits.size()) return std::nullopt;

  Image img;
  img.width = static_cast<std::uint32_t>(cols);
  img.height = static_cast<std::uint32_t>(rows);
  img.channels = 4;
  img.pixels.resize(cols * rows * 4);
  bool any_alpha = false;
  for (std::uint64_t y = 0; y < rows; ++y) {
    // A positive height means the bottom row is stored first, so output row 0 comes from the last
    // stored row.
    const std::uint64_t src_row = h > 0 ? rows - 1 - y : y;
    const auto* in = reinterpret_cast<const std::uint8_t*>(bits.data() + src_row * stride);
    std::uint8_t* out = img.pixels.data() + y * cols * 4;
    for (std::uint64_t x = 0; x < cols; ++x, out += 4) {
      std::uint8_t rr = 0, gg = 0, bb = 0, aa = 255;
      switch (bit_count) {
        case 1:
        case 4:
        case 8: {
          const std::uint64_t bit = x * bit_count;
          const unsigned byte = in[bit / 8];
          // Pixels are packed from the high bits down. With 4 bits, x = 0 shifts by 4 and takes
          // the upper half of the byte, x = 1 shifts by 0 and takes the lower half.
          const unsigned index = (byte >> (8 - bit_count - bit % 8)) & ((1u << bit_count) - 1);
          // An index past the end of a short palette stays opaque black.
          if (index < palette.size()) rr = palette[index].r, gg = palette[index].g, bb = palette[index].b;
          break;
        }
        case 16: {
          const std::uint32_t v = in[2 * x] | (in[2 * x + 1] << 8);
          rr = channel(v, 0), gg = channel(v, 1), bb = channel(v, 2);
          break;
        }
        case 24: bb = in[3 * x], gg = in[3 * x + 1], rr = in[3 * x + 2]; break;
        case 32: {
          const std::uint8_t* q = in + 4 * x;
          if (compression == 3) {
            const std::uint32_t v = q[0] | (q[1] << 8) | (q[2] << 16) | (static_cast<std::uint32_t>(q[3]) << 24);
            rr = channel(v, 0), gg = channel(v, 1), bb = channel(v, 2);
          } else {
            bb = q[0], gg = q[1], rr = q[2];
          }
          aa = q[3];
          if (aa) any_alpha = true;
          break;
        }
      }
      out[0] = rr, out[1] = gg, out[2] = bb, out[3] = aa;
    }
  }
  // If the fourth byte is 0 in every pixel it carries no alpha, and keeping it would make the
  // whole picture invisible. A single non-zero value keeps all of them as they are.
  if (bit_count == 32 && !any_alpha)
    for (std::size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
  return encode_png(img);
}

// ---------------------------------------------------------------- TIFF pictures

namespace {

// One output sample's source range: it starts at first and has one weight per source sample, the
// weights adding up to about 1.
struct Tap {
  std::uint32_t first = 0;
  std::vector<float> w;
};

// The horizontal pass, every channel of a pixel at once.
template <int Ch>
void resize_rows(const Image& in, const std::vector<Tap>& hx, std::uint32_t tw, std::vector<std::uint8_t>& mid) {
  // Ch must equal in.channels. The result in mid has the new width but still the source height;
  // the vertical pass does the rest.
  for (std::uint32_t y = 0; y < in.height; ++y) {
    const std::uint8_t* row = in.pixels.data() + static_cast<std::size_t>(y) * in.width * Ch;
    std::uint8_t* out = mid.data() + static_cast<std::size_t>(y) * tw * Ch;
    for (std::uint32_t x = 0; x < tw; ++x) {
      const Tap& t = hx[x];
      const std::uint8_t* src = row + static_cast<std::size_t>(t.first) * Ch;
      float acc[Ch] = {};
      for (std::size_t k = 0; k < t.w.size(); ++k)
        for (int c = 0; c < Ch; ++c) acc[c] += t.w[k] * src[k * Ch + c];
      for (int c = 0; c < Ch; ++c)
        out[static_cast<std::size_t>(x) * Ch + c] = static_cast<std::uint8_t>(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
    }
  }
}

}  // namespace

// Twice the display width, held between 600 and 16384: 100 gives 600, 400 gives 800, 10000 gives
// 16384. NaN and infinity give 600, as they cannot be turned into an integer.
std::uint32_t tiff_target_width(float width) {
  if (!std::isfinite(width)) return 600;
  const float t = std::min(std::max(2.0f * width, 600.0f), 16384.0f);
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(t));
}

Image resize_to_width(const Image& in, std::uint32_t target) {
  // Only ever shrinks; a picture already narrow enough comes back as a copy.
  if (in.width <= target || target == 0) return in;
  const int ch = in.channels;
  const std::uint32_t tw = target;
  const std::uint32_t th = std::max<std::uint32_t>(
      1, static_cast<std::uint32_t>(std::llround(static_cast<double>(in.height) * tw / in.width)));
  // The triangle's taps of each output sample along one axis.
  auto taps = [](std::uint32_t src, std::uint32_t dst) {
    std::vector<Tap> out(dst);
    const double scale = static_cast<double>(src) / dst;
    // The triangle widens with the scale, so that when shrinking each source sample still counts
    // and fine detail does not flicker into patterns.
    const double support = std::max(1.0, scale);
    for (std::uint32_t i = 0; i < dst; ++i) {
      const double centre = (i + 0.5) * scale;
      const std::int64_t lo = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(centre - support)));
      const std::int64_t hi =
          std::min<std::int64_t>(src - 1, static_cast<std::int64_t>(std::ceil(centre + support)));
      Tap& t = out[i];
      t.first = static_cast<std::uint32_t>(lo);
      double sum = 0;
      std::vector<double> ws;
      for (std::int64_t j = lo; j <= hi; ++j) {
        const double d = std::fabs((j + 0.5) - centre) / support;
        const double wgt = d < 1 ? 1 - d : 0;
        ws.push_back(wgt);
        sum += wgt;
      }
      // Dividing by the sum keeps brightness even at the borders, where part of the triangle is
      // cut off. Going from 1200 to 600, sample 0 has raw weights 0.75, 0.75, 0.25 and 0, which
      // become about 0.43, 0.43, 0.14 and 0.
      for (double wgt : ws) t.w.push_back(static_cast<float>(sum > 0 ? wgt / sum : 0));
    }
    return out;
  };
  const auto hx = taps(in.width, tw), vy = taps(in.height, th);
  std::vector<std::uint8_t> mid(static_cast<std::size_t>(tw) * in.height * ch);
  switch (ch) {
    case 1: resize_rows<1>(in, hx, tw, mid); break;
    case 2: resize_rows<2>(in, hx, tw, mid); break;
    case 3: resize_rows<3>(in, hx, tw, mid); break;
    default: resize_rows<4>(in, hx, tw, mid); break;
  }
  Image res;
  res.width = tw, res.height = th, res.channels = ch;
  res.pixels.resize(static_cast<std::size_t>(tw) * th * ch);
  // Sums one whole output row at a time, so mid is read row by row in memory order instead of down
  // its columns.
  std::vector<float> acc(static_cast<std::size_t>(tw) * ch);
  for (std::uint32_t y = 0; y < th; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const Tap& t = vy[y];
    for (std::size_t k = 0; k < t.w.size(); ++k) {
      const std::uint8_t* row = mid.data() + static_cast<std::size_t>(t.first + k) * tw * ch;
      const float wgt = t.w[k];
      for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += wgt * row[i];
    }
    std::uint8_t* out = res.pixels.data() + static_cast<std::size_t>(y) * tw * ch;
    for (std::size_t i = 0; i < acc.size(); ++i)
      out[i] = static_cast<std::uint8_t>(std::clamp(acc[i] + 0.5f, 0.0f, 255.0f));
  }
  return res;
}

std::expected<std::string, std::string> render_tiff_png(std::string_view bytes, float width, PreviewBudget& budget) {
  // Declared before handle, so it is destroyed after it: TIFFClose still calls back with this
  // pointer.
  TiffSource src{bytes, 0};
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return refuse("out of memory");
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kCodecMemory));
  TIFFOpenOptionsSetErrorHandlerExtR(opts, tiff_quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, tiff_quiet, nullptr);
  TiffHandle handle;
  // The "m" in the mode turns memory mapping off.
  handle.tif = TIFFClientOpenExt("picture", "rm", &src, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                 tiff_map, tiff_unmap, opts);
  TIFFOpenOptionsFree(opts);
  if (!handle.tif) return refuse("TIFF header not readable");
  std::uint32_t w = 0, h = 0;
  if (!TIFFGetField(handle.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(handle.tif, TIFFTAG_IMAGELENGTH, &h))
    return refuse("TIFF without a size");
  if (w == 0 || h == 0 || w > kSideLimit || h > kSideLimit) return refuse("TIFF side over 16384 or 0");
  const std::uint64_t pixels = static_cast<std::uint64_t>(w) * h;
  if (budget.pixels < pixels) return refuse("pixel budget spent");
  // Paid before decoding, so a TIFF that fails further on has still used its pixels. A refusal
  // above this line leaves the budget untouched.
  budget.pixels -= pixels;
  if (pixels * 4 > kCodecMemory) return refuse("TIFF over the 512 MiB decoding cap");
  // Filled whole by the decoder, so not cleared first.
  std::unique_ptr<std::uint32_t[]> raster(new (std::nothrow) std::uint32_t[pixels]);
  if (!raster) return refuse("out of memory");
  if (!TIFFReadRGBAImageOriented(handle.tif, w, h, raster.get(), ORIENTATION_TOPLEFT, 0))
    return refuse("TIFF decoding failed");
  Image img;
  img.width = w, img.height = h;
  bool opaque = true;
  for (std::uint64_t i = 0; i < pixels; ++i)
    if (TIFFGetA(raster[i]) != 255) {
      opaque = false;
      break;
    }
  // A fully opaque picture drops its alpha channel, which saves a quarter of the pixel buffer and
  // gives the PNG encoder less to compress.
  img.channels = opaque ? 3 : 4;
  img.pixels.resize(pixels * img.channels);
  std::uint8_t* out = img.pixels.data();
  for (std::uint64_t i = 0; i < pixels; ++i) {
    const std::uint32_t v = raster[i];
    *out++ = static_cast<std::uint8_t>(TIFFGetR(v));
    *out++ = static_cast<std::uint8_t>(TIFFGetG(v));
    *out++ = static_cast<std::uint8_t>(TIFFGetB(v));
    if (!opaque) *out++ = static_cast<std::uint8_t>(TIFFGetA(v));
  }
  // The decoded raster takes 4 bytes per pixel and is no longer needed, so it is freed before
  // resizing and encoding take memory of their own.
  raster.reset();
  const std::uint32_t target = tiff_target_width(width);
  if (img.width > target) img = resize_to_width(img, target);
  auto png = encode_png(img);
  if (!png) return refuse("PNG encoding failed");
  std::string url = "data:image/png;base64,";
  container::base64_encode(*png, url);
  return url;
}

}  // namespace quelt::docx::preview
