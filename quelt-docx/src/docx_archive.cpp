/*
 * Builds a ZIP archive in memory with libzip and hands it back as one string. The constructor
 * opens an archive over a growable buffer, each add queues an entry, and finish closes the
 * archive, which writes the entries into the buffer, and then reads the buffer back. All adds must
 * therefore come before finish. An opening failure is kept as text and reported by the later
 * calls, since the constructor returns no result.
 */
#include "docx_archive.hpp"

#include <zip.h>

#include <cstdio>

namespace quelt::docx {

namespace {
constexpr zip_uint16_t kDosDate = 0x0021;  // 1980-01-01
constexpr zip_uint16_t kDosTime = 0x0000;  // 00:00:00
}  // namespace

struct DocxArchive::State {
  zip_source_t* buffer = nullptr;  // the growing archive; kept alive past zip_close
  zip_t* archive = nullptr;
  std::string open_error;
  // libzip reads entry data only when the archive is closed, so every text stays here.
  std::deque<std::string> data;
};

DocxArchive::DocxArchive() : state_(std::make_unique<State>()) {
  zip_error_t error;
  zip_error_init(&error);
  state_->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (state_->buffer) {
    // libzip drops its own reference when the archive is closed. This extra one keeps the buffer
    // readable in finish, and the destructor releases it.
    zip_source_keep(state_->buffer);
    state_->archive = zip_open_from_source(state_->buffer, ZIP_TRUNCATE, &error);
  }
  if (!state_->archive) state_->open_error = zip_error_strerror(&error);
  zip_error_fini(&error);
}

DocxArchive::~DocxArchive() {
  // Applies when finish never closed the archive; the pending entries are dropped unwritten.
  if (state_->archive) zip_discard(state_->archive);
  if (state_->buffer) zip_source_free(state_->buffer);
}

std::expected<void, std::string> DocxArchive::add(std::string_view name, std::string bytes) {
  if (!state_->archive) return std::unexpected(state_->open_error);
  state_->data.push_back(std::move(bytes));
  const std::string& held = state_->data.back();
  zip_source_t* source = zip_source_buffer(state_->archive, held.data(), held.size(), 0);
  if (!source) return std::unexpected(std::string(zip_strerror(state_->archive)));
  std::string entry_name(name);
  zip_int64_t index = zip_file_add(state_->archive, entry_name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // libzip takes over the source only when the entry is added, so after a failure it must be
    // freed here.
    zip_source_free(source);
    return std::unexpected(std::string(zip_strerror(state_->archive)));
  }
  auto at = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(state_->archive, at, ZIP_CM_DEFLATE, 0) != 0 ||
      zip_file_set_dostime(state_->archive, at, kDosTime, kDosDate, 0) != 0)
    return std::unexpected(std::string(zip_strerror(state_->archive)));
  return {};
}

std::expected<std::string, std::string> DocxArchive::finish() {
  if (!state_->archive) return std::unexpected(state_->open_error);
  if (zip_close(state_->archive) != 0) {
    std::string text = zip_strerror(state_->archive);
    // A failed close leaves the archive open, so it is discarded, and the pointer is cleared to
    // keep the destructor from doing so again.
    zip_discard(state_->archive);
    state_->archive = nullptr;
    return std::unexpected(text);
  }
  state_->archive = nullptr;
  // The held texts may go only now, because closing was what read them.
  state_->data.clear();

  zip_source_t* buffer = state_->buffer;
  if (zip_source_open(buffer) != 0) return std::unexpected(std::string(zip_error_strerror(zip_source_error(buffer))));
  std::string out;
  if (zip_source_seek(buffer, 0, SEEK_END) == 0) {
    zip_int64_t size = zip_source_tell(buffer);
    if (size > 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0) {
      out.resize(static_cast<std::size_t>(size));
      zip_int64_t got = zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size));
      // A short read counts as a failure, so a truncated archive is never returned.
      if (got != size) out.clear();
    }
  }
  std::string error;
  // The message is fetched before the source is closed, while it still describes the failed read.
  if (out.empty()) error = zip_error_strerror(zip_source_error(buffer));
  zip_source_close(buffer);
  if (out.empty()) return std::unexpected(error.empty() ? std::string("the archive came out empty") : error);
  return out;
}

}  // namespace quelt::docx
