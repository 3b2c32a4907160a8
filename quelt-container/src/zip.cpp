/*
 * Reads ZIP archives through libzip and writes new ones to a descriptor or a string. A reader
 * wraps one libzip handle, which is discarded rather than closed because nothing in it is changed.
 * Writing goes through write_into, which registers a callback source per entry; the data then
 * moves inside zip_close, which pulls content from entry_callback and pushes archive bytes through
 * archive_callback into a Sink. Packer threads compress DEFLATE entries ahead of that, sharing
 * their state under one mutex. What the callbacks point to must outlive the archive handle, so the
 * order of declarations in write_into matters.
 */
#include "zip.hpp"

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace quelt::container {

namespace {

// Limits the memory reserved on the word of a declared size alone; a longer entry grows the buffer
// as its data really arrives.
constexpr std::uint64_t kFirstAllocationCap = 64ull << 20;
constexpr std::size_t kReadChunk = 1 << 16;
constexpr int kDeflateLevel = 6;  // zlib's own default
// The first day a DOS date can hold, 1 January 1980: year bits 0, month 1 << 5, day 1. Being
// fixed, it keeps the time of saving out of the archive.
constexpr zip_uint16_t kDosDate1980 = 0x0021;

std::string libzip_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // Copied before the error is finalised, because libzip may keep the text inside the error
  // object.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// What went wrong with one entry, in words a reader of the file can act on.
std::string entry_failure(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_CRC: return "its data does not match its checksum; the file is damaged";
    case ZIP_ER_COMPNOTSUPP: return "it is packed with a compression method Tavlen cannot unpack";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "it is encrypted";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return "its packed data is damaged";
    default: return zip_error_strerror(error);
  }
}

}  // namespace

// ------------------------------------------------------------------------- reading

std::expected<ZipArchive, std::string> ZipArchive::open_file(int fd) {
  // Takes over `fd` in both outcomes: libzip closes it when the open succeeds, and it is closed
  // here when the open fails. The caller must not close it again.
  int code = 0;
  ::zip* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (!archive) {
    ::close(fd);
    return std::unexpected(libzip_text(code));
  }
  return ZipArchive(archive);
}

std::expected<ZipArchive, std::string> ZipArchive::open_bytes(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, and it makes no copy either, so `bytes` must stay
  // in place for as long as the archive is used.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(text);
  }
  ::zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    // A successful open gives the source to the archive; after a failed one it still belongs to
    // this function.
    zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(text);
  }
  zip_error_fini(&error);
  return ZipArchive(archive);
}

// The source is left with a null handle, so its destructor has nothing to discard and the archive
// has one owner.
ZipArchive::ZipArchive(ZipArchive&& other) noexcept : zip_(std::exchange(other.zip_, nullptr)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
  if (this != &other) {
    if (zip_) zip_discard(zip_);
    zip_ = std::exchange(other.zip_, nullptr);
  }
  return *this;
}

ZipArchive::~ZipArchive() {
  if (zip_) zip_discard(zip_);
}

std::uint64_t ZipArchive::entry_count() const {
  // libzip answers -1 for a null handle, so a moved-from archive counts as empty.
  zip_int64_t n = zip_get_num_entries(zip_, 0);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

std::expected<ZipEntryInfo, std::string> ZipArchive::entry(std::uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, index, 0, &st) != 0) return std::unexpected(std::string(zip_strerror(zip_)));
  const auto needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
  // Unset fields would otherwise pass for real values, so an entry without a name or either size
  // is reported as an inconsistent archive.
  if ((st.valid & needed) != needed) return std::unexpected(libzip_text(ZIP_ER_INCONS));
  return ZipEntryInfo{st.name, st.comp_size, st.size};
}

std::expected<std::optional<std::uint64_t>, std::string> ZipArchive::find(std::string_view name) const {
  // c_str() would end at the NUL, and a search for "a\0b" would then find the entry "a".
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string wanted(name);
  zip_int64_t index = zip_name_locate(zip_, wanted.c_str(), 0);
  if (index >= 0) return static_cast<std::uint64_t>(index);
  zip_error_t* error = zip_get_error(zip_);
  // A missing name is an ordinary answer, not a failure. The error is cleared so that it does not
  // linger in the handle and colour a later message.
  if (zip_error_code_zip(error) == ZIP_ER_NOENT) {
    zip_error_clear(zip_);
    return std::nullopt;
  }
  return std::unexpected(std::string(zip_error_strerror(error)));
}

// Returns at most `at_most` bytes and gives no error when the entry goes on beyond them, so a
// result of exactly that length may be only the beginning. `expected_size` is a hint for memory
// and read sizes: a wrong one costs extra reads but does not change the result.
std::expected<std::string, std::string> ZipArchive::read(std::uint64_t index, std::uint64_t at_most,
                                                         std::uint64_t expected_size) const {
  zip_file_t* file = zip_fopen_index(zip_, index, 0);
  if (!file) return std::unexpected(entry_failure(zip_get_error(zip_)));
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> closer(file, &zip_fclose);

  std::string out;
  // With an expected size of 200 MiB and a limit of 1 GiB, 64 MiB are reserved at first.
  out.reserve(static_cast<std::size_t>(std::min({expected_size, at_most, kFirstAllocationCap})));
  while (out.size() < at_most) {
    if (expected_size > 0 && out.size() == expected_size) {
      // At the size the entry says: one byte more tells whether it ends there, without
      // growing the buffer by a whole chunk.
      char probe = 0;
      const zip_int64_t got = zip_fread(file, &probe, 1);
      if (got < 0) return std::unexpected(entry_failure(zip_file_get_error(file)));
      if (got == 0) break;
      out.push_back(probe);
      continue;
    }
    // Asks for the rest of the reserved room, or one chunk if that is more, but not beyond the
    // limit. An entry declared as 1 MiB is thus requested in one call when the limit allows, and
    // the probe above then finds its end.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
        at_most - out.size(), std::max<std::uint64_t>(kReadChunk, out.capacity() - out.size())));
    const std::size_t before = out.size();
    // Grow the way a vector does, so a long entry costs amortised copies only.
    if (out.capacity() < before + want) out.reserve(std::max(out.capacity() * 2, before + want));
    out.resize(before + want);
    zip_int64_t got = zip_fread(file, out.data() + before, want);
    if (got < 0) return std::unexpected(entry_failure(zip_file_get_error(file)));
    // A read may bring less than was asked; the unfilled part is cut off so that size() again
    // counts real bytes, which the loop conditions rely on.
    out.resize(before + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return out;
}

// ------------------------------------------------------------------------- writing

namespace {

// Where the archive's bytes go: a file written at tracked offsets, or a string.
class Sink {
 public:
  virtual ~Sink() = default;
  // Offsets count from the start of the archive and may go backwards: libzip returns to an entry's
  // local header once its data has passed.
  virtual bool write_at(std::uint64_t offset, const char* data, std::size_t n) = 0;
  virtual bool flush() { return true; }
  std::string system_error;  // set when a write failed
};

class FdSink final : public Sink {
 public:
  FdSink(int fd, std::uint64_t base) : fd_(fd), base_(base) {}
  // Writes that continue the pending run are gathered; anything else flushes first.
  bool write_at(std::uint64_t offset, const char* data, std::size_t n) override {
    // Flushing before a jump keeps the writes in order, so a header rewritten later lands on top
    // of the earlier bytes. Runs that fit are merged: 30 bytes at 0 and 100 at 30 become one write
    // of 130.
    if (offset != pending_at_ + pending_.size() || pending_.size() + n > kBuffer) {
      if (!flush()) return false;
      pending_at_ = offset;
    }
    // The pending run is empty here, since any pending byte plus `n` would have exceeded the
    // buffer and been flushed. The next write sees a different offset and starts a new run.
    if (n >= kBuffer) return write_through(offset, data, n);
    pending_.append(data, n);
    return true;
  }
  bool flush() override {
    if (pending_.empty()) return true;
    bool ok = write_through(pending_at_, pending_.data(), pending_.size());
    pending_at_ += pending_.size();
    pending_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t kBuffer = 1 << 20;
  bool write_through(std::uint64_t offset, const char* data, std::size_t n) {
    while (n > 0) {
      // pwrite may accept only part of the data, so the loop goes on with the rest. It takes an
      // explicit position and leaves the descriptor's own offset alone.
      ssize_t put = ::pwrite(fd_, data, n, static_cast<off_t>(base_ + offset));
      if (put < 0) {
        if (errno == EINTR) continue;
        system_error = std::strerror(errno);
        return false;
      }
      if (put == 0) {
        system_error = "the disk accepted no bytes";
        return false;
      }
      data += put;
      offset += static_cast<std::uint64_t>(put);
      n -= static_cast<std::size_t>(put);
    }
    return true;
  }
  int fd_;
  std::uint64_t base_;
  std::uint64_t pending_at_ = 0;
  std::string pending_;
};

class StringSink final : public Sink {
 public:
  bool write_at(std::uint64_t offset, const char* data, std::size_t n) override {
    // Grows only when the write reaches past the end; a rewritten header replaces bytes in place.
    if (bytes.size() < offset + n) bytes.resize(offset + n);
    std::memcpy(bytes.data() + offset, data, n);
    return true;
  }
  std::string bytes;
};

// The archive source libzip writes through.
struct ArchiveTarget {
  Sink* sink = nullptr;
  std::uint64_t limit = 0;
  // `position` is where the next write goes, and `length` is the furthest point reached so far.
  std::uint64_t position = 0;
  std::uint64_t length = 0;
  bool too_large = false;
  zip_error_t error;
};

zip_int64_t archive_callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* t = static_cast<ArchiveTarget*>(user);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT: {
      // A new, empty archive.
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = 0;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_WRITE: {
      // The limit applies to the position within the archive, not within the file. A write ending
      // exactly at the limit passes; a longer one is refused before any of it reaches the sink,
      // and the flag lets write_into tell this case from a disk error.
      if (t->position + len > t->limit) {
        t->too_large = true;
        zip_error_set(&t->error, ZIP_ER_WRITE, EFBIG);
        return -1;
      }
      if (!t->sink->write_at(t->position, static_cast<const char*>(data), len)) {
        zip_error_set(&t->error, ZIP_ER_WRITE, EIO);
        return -1;
      }
      t->position += len;
      // Rewriting a header moves `position` back, so the length must keep its maximum; otherwise
      // the seek back to the end would be out of range.
      t->length = std::max(t->length, t->position);
      return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      zip_int64_t to = zip_source_seek_compute_offset(t->position, t->length, data, len, &t->error);
      if (to < 0) return -1;
      t->position = static_cast<std::uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(t->position);
    case ZIP_SOURCE_COMMIT_WRITE:
      // The last gathered run may still be in memory, so a full disk can first show up here.
      if (!t->sink->flush()) {
        zip_error_set(&t->error, ZIP_ER_WRITE, EIO);
        return -1;
      }
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&t->error, data, len);
    default:
      zip_error_set(&t->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// The DEFLATE entries, packed ahead of the writer on a few threads. Each entry is packed
// on its own with the same zlib settings, so the bytes do not depend on the threads;
// libzip then copies the packed data as it is. At most a window of entries (and of
// bytes) is held ahead of the one being written.
class Packer {
 public:
  struct Packed {
    bool done = false;
    std::string error;  // the entry's sentence when it could not be produced
    std::string bytes;  // raw DEFLATE data
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
  };

  explicit Packer(std::span<const ZipEntrySource> entries) : entries_(entries), packed_(entries.size()) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].stored) packed_[i].done = true;  // written by libzip as it comes
    }
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // thread.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    // Set before the threads start, since they read it in may_start_locked. Four threads give a
    // window of eight entries.
    window_ = threads * 2;
    for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
  }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;
  ~Packer() {
    {
      std::lock_guard lock(mutex_);
      // Changed under the mutex so that a worker between its check and its wait cannot miss the
      // wake-up. Workers finish the entry they are packing and claim no other, so the joins wait
      // for that work.
      stopping_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // Waits until entry `i` is packed.
  const Packed& wait(std::size_t i) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return packed_[i].done; });
    // The reference stays usable without the lock: the vector keeps its size, and workers do not
    // touch an entry again once it is done. Its bytes last until release is called for it.
    return packed_[i];
  }

  // The writer is done with entry `i`: its bytes go, and the packers may move on.
  void release(std::size_t i) {
    {
      std::lock_guard lock(mutex_);
      // Swapping with an empty string frees the memory, which clear() would keep.
      std::string().swap(packed_[i].bytes);
      if (!entries_[i].stored && held_bytes_ >= entries_[i].size) held_bytes_ -= entries_[i].size;
      released_ = std::max(released_, i + 1);
    }
    changed_.notify_all();
  }

 private:
  static constexpr unsigned kMostThreads = 8;
  static constexpr std::uint64_t kMostHeldBytes = 256ull << 20;

  // Call with the mutex held. With a window of 8 and nothing released, entries 0 to 7 may start.
  // An entry larger than the byte limit, say 300 MiB, starts once nothing else is held; without
  // that exception it would wait forever and the writer with it.
  bool may_start_locked(std::size_t i) const {
    if (i >= released_ + window_) return false;
    return held_bytes_ == 0 || held_bytes_ + entries_[i].size <= kMostHeldBytes;
  }

  void work() {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex_);
        for (;;) {
          while (next_ < entries_.size() && entries_[next_].stored) ++next_;
          if (stopping_ || next_ >= entries_.size()) return;
          if (may_start_locked(next_)) break;
          changed_.wait(lock);
        }
        // Claims the entry and counts its unpacked size in one locked step, so two workers cannot
        // take the same entry or both use the same room. Packing then runs without the lock.
        i = next_++;
        held_bytes_ += entries_[i].size;
      }
      Packed result = pack(entries_[i]);
      {
        std::lock_guard lock(mutex_);
        result.done = true;
        // Failures are stored as done too, which is what wakes the writer to report them.
        packed_[i] = std::move(result);
      }
      changed_.notify_all();
    }
  }

  static Packed pack(const ZipEntrySource& entry) {
    Packed out;
    std::string raw;
    // Runs on a packer thread, so the fill functions of different entries may be called at the
    // same time, and alongside a stored entry's on the writer's thread.
    if (auto filled = entry.fill(raw); !filled) {
      out.error = filled.error();
      return out;
    }
    // libzip is told the declared size, so content of another length is refused rather than
    // written under a wrong size.
    if (raw.size() != entry.size) {
      out.error = entry.name + " changed size while it was written";
      return out;
    }
    out.size = raw.size();
    out.crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(raw.data()), raw.size()));
    z_stream z{};
    // Negative window bits select raw DEFLATE without zlib's header and trailer, the form a ZIP
    // entry holds.
    if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      out.error = "the compressor could not start";
      return out;
    }
    out.bytes.resize(deflateBound(&z, static_cast<uLong>(std::min<std::size_t>(raw.size(), ~uLong{0}))) + 64);
    std::size_t in_at = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      if (z.total_out + (64u << 10) > out.bytes.size()) out.bytes.resize(out.bytes.size() * 2);
      // zlib counts its input and output room in 32 bits, so both are offered in pieces of at most
      // 1 GiB. A raw entry of 2.5 GiB goes in as 1, 1 and 0.5 GiB.
      const std::size_t in_chunk = std::min<std::size_t>(raw.size() - in_at, 1u << 30);
      z.next_in = reinterpret_cast<Bytef*>(raw.data() + in_at);
      z.avail_in = static_cast<uInt>(in_chunk);
      const std::size_t out_room = std::min<std::size_t>(out.bytes.size() - z.total_out, 1u << 30);
      z.next_out = reinterpret_cast<Bytef*>(out.bytes.data() + z.total_out);
      z.avail_out = static_cast<uInt>(out_room);
      const bool last = in_at + in_chunk == raw.size();
      // Z_FINISH is given once the piece reaches the end of the input, and repeated until the
      // stream ends. Z_BUF_ERROR only means that no progress was possible with this room, so the
      // loop goes round again.
      status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
      // Advances by what was really consumed; input left over is offered again in the next round.
      in_at += in_chunk - z.avail_in;
    }
    out.bytes.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) {
      out.error = "the compressor failed on " + entry.name;
      out.bytes.clear();
    }
    return out;
  }

  std::span<const ZipEntrySource> entries_;
  std::vector<Packed> packed_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0, released_ = 0, window_ = 2;
  std::uint64_t held_bytes_ = 0;
  bool stopping_ = false;
};

// One entry as libzip sees it: a stored entry is produced when libzip opens it; a
// DEFLATE entry is handed over packed, with its sizes and CRC.
struct EntryFeed {
  const ZipEntrySource* entry;
  std::size_t index;
  Packer* packer;
  std::string* failure;  // the first entry sentence of the whole write
  std::string bytes;     // a stored entry's content
  const std::string* packed = nullptr;
  std::size_t position = 0;
  zip_error_t error;

  void fail(std::string text) {
    // Keeps the first sentence, because later failures tend to follow from it. libzip itself gets
    // just a general code, as its errors cannot carry this text.
    if (failure->empty()) *failure = std::move(text);
    zip_error_set(&error, ZIP_ER_INTERNAL, 0);
  }
  std::string_view data() const { return packed ? std::string_view(*packed) : std::string_view(bytes); }
};

zip_int64_t entry_callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* f = static_cast<EntryFeed*>(user);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    case ZIP_SOURCE_STAT: {
      // The exact sizes up front keep libzip from reserving Zip64 room in the header.
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = f->entry->size;
      st->valid |= ZIP_STAT_SIZE;
      if (!f->entry->stored) {
        // Blocks the writer inside zip_close until a packer has finished this entry. The packed
        // size and CRC given below let libzip copy the data without compressing it again.
        const Packer::Packed& p = f->packer->wait(f->index);
        if (!p.error.empty()) {
          f->fail(p.error);
          return -1;
        }
        st->comp_size = p.bytes.size();
        st->crc = p.crc;
        st->comp_method = ZIP_CM_DEFLATE;
        st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
      }
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN: {
      f->position = 0;
      if (!f->entry->stored) {
        const Packer::Packed& p = f->packer->wait(f->index);
        if (!p.error.empty()) {
          f->fail(p.error);
          return -1;
        }
        f->packed = &p.bytes;
        return 0;
      }
      f->bytes.clear();
      // Stored content is produced here on the writer's thread and not ahead of time, so its
      // memory is in use only from this open to the close.
      auto filled = f->entry->fill(f->bytes);
      if (filled && f->bytes.size() != f->entry->size) {
        filled = std::unexpected(f->entry->name + " changed size while it was written");
      }
      if (!filled) {
        std::string().swap(f->bytes);
        f->fail(filled.error());
        return -1;
      }
      return 0;
    }
    case ZIP_SOURCE_READ: {
      const std::string_view all = f->data();
      // Returns 0 once everything has been handed over, which libzip takes as the end of the
      // entry.
      const std::size_t n = static_cast<std::size_t>(std::min<zip_uint64_t>(len, all.size() - f->position));
      std::memcpy(data, all.data() + f->position, n);
      f->position += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      std::string().swap(f->bytes);
      f->packed = nullptr;
      // Moves the window on and frees the packed bytes; without it the packers would stop after
      // the first window and the writer would wait forever. Stored entries are released as well,
      // since they take up places in the window.
      f->packer->release(f->index);
      return 0;
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&f->error, data, len);
    default:
      zip_error_set(&f->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

[[nodiscard]] std::expected<void, ZipWriteError> write_into(Sink& sink, std::span<const ZipEntrySource> entries,
                                              const ZipWriteOptions& options) {
  auto fail = [](std::string text, bool too_large = false) {
    return std::unexpected(ZipWriteError{too_large, std::move(text)});
  };
  ArchiveTarget target;
  target.sink = &sink;
  target.limit = options.max_archive_bytes;
  zip_error_init(&target.error);
  std::string failure;
  // libzip holds the address of each feed, so feeds live on the heap, where growth of the vector
  // does not move them.
  std::vector<std::unique_ptr<EntryFeed>> feeds;
  // Outlives the archive: libzip may still close an entry while it is discarded.
  auto packer = std::make_unique<Packer>(entries);

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(archive_callback, &target, &error);
  if (!source) return fail(zip_error_strerror(&error));
  ::zip* archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(source);
    return fail(zip_error_strerror(&error));
  }
  std::unique_ptr<::zip, decltype(&zip_discard)> guard(archive, &zip_discard);

  for (const auto& entry : entries) {
    // The name is passed on as a C string, which a NUL would cut short without notice.
    if (entry.name.empty() || entry.name.find('\0') != std::string::npos) {
      return fail("\"" + entry.name + "\" cannot name an entry of a ZIP archive");
    }
    auto feed = std::make_unique<EntryFeed>();
    feed->entry = &entry;
    // The feed's place equals the entry's place in `entries`, because one feed is added per entry
    // in the same order; the packer looks its result up by it.
    feed->index = feeds.size();
    feed->packer = packer.get();
    feed->failure = &failure;
    zip_error_init(&feed->error);
    zip_source_t* content = zip_source_function(archive, entry_callback, feed.get());
    if (!content) return fail(zip_strerror(archive));
    zip_int64_t index = zip_file_add(archive, entry.name.c_str(), content, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      const bool twice = zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_EXISTS;
      // After a failed add the source still belongs to the caller; after a successful one the
      // archive frees it. The error code is read first, while it still describes the add.
      zip_source_free(content);
      if (twice) return fail("the archive would hold " + entry.name + " twice");
      return fail(zip_strerror(archive));
    }
    feeds.push_back(std::move(feed));
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, i, entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 entry.stored ? 0 : kDeflateLevel) != 0 ||
        zip_file_set_dostime(archive, i, 0, kDosDate1980, 0) != 0) {
      return fail(zip_strerror(archive));
    }
  }

  // Up to here the archive has only been described; this call pulls the content and writes it out.
  if (zip_close(archive) != 0) {
    // The most specific cause is tried first, because libzip's own text would merely say that a
    // write or a source failed. The size refusal carries no text, just its flag.
    if (target.too_large) return fail("", true);
    if (!failure.empty()) return fail(failure);
    if (!sink.system_error.empty()) return fail(sink.system_error);
    return fail(zip_strerror(archive));
  }
  // A successful zip_close has already freed the archive, so the guard must not discard it again.
  // After a failed one the handle is still alive and the guard frees it.
  guard.release();
  return {};
}

}  // namespace

std::expected<void, ZipWriteError> write_zip(int fd, std::span<const ZipEntrySource> entries,
                                             const ZipWriteOptions& options) {
  // The archive starts at the descriptor's current position, so bytes before it are kept. A
  // descriptor that cannot seek, such as a pipe, is refused here.
  off_t base = ::lseek(fd, 0, SEEK_CUR);
  if (base < 0) return std::unexpected(ZipWriteError{false, std::strerror(errno)});
  FdSink sink(fd, static_cast<std::uint64_t>(base));
  return write_into(sink, entries, options);
}

std::expected<std::string, ZipWriteError> write_zip_bytes(std::span<const ZipEntrySource> entries,
                                                          const ZipWriteOptions& options) {
  StringSink sink;
  if (auto written = write_into(sink, entries, options); !written) return std::unexpected(written.error());
  return std::move(sink.bytes);
}

}  // namespace quelt::container
