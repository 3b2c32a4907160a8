#include "docx_import.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "docx_import_state.hpp"
#include "docx_values.hpp"
#include "quelt-container/src/limits.hpp"
#include "quelt-container/src/zip_end.hpp"

namespace quelt::docx {

namespace {

// The compound-file signature of Word 97-2003 files and of encrypted Word files.
constexpr std::array<unsigned char, 8> kCompoundFileSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool starts_with_compound_file_signature(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<unsigned char, 8> head{};
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == head.size() && head == kCompoundFileSignature;
}

std::string not_a_docx(const std::string& path, const std::string& zip_error) {
  if (starts_with_compound_file_signature(path)) {
    return "not a .docx: this is an older Word file or one protected with a password, and Tavlen cannot open those (" +
           zip_error + ")";
  }
  return "not a .docx: " + zip_error;
}

}  // namespace

std::expected<DocxPackage, std::string> open_docx_package(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("cannot open " + path + ": " + std::strerror(errno));
  if (auto checked = container::check_zip_end_of_file(fd); !checked) {
    ::close(fd);
    return std::unexpected(not_a_docx(path, "i/o error: " + checked.error()));
  }
  auto zip = container::ZipArchive::open_file(fd);  // takes the descriptor
  if (!zip) return std::unexpected(not_a_docx(path, zip.error()));
  if (auto limits = container::check_archive_limits(*zip, IMPORT_LIMITS); !limits) {
    return std::unexpected(path + " was not opened: " + container::describe_limit_error(limits.error()));
  }
  DocxPackage package{std::move(*zip), {}};
  const std::uint64_t count = package.zip.entry_count();
  package.entry_names.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (auto entry = package.zip.entry(i)) package.entry_names.push_back(std::move(entry->name));
  }
  return package;
}

void reset_import_state(const container::ZipArchive& package) {
  clear_read_part_names();
  clear_fallback_marks();
  clear_part_problems();
  load_document_language(package);
}

std::optional<std::string> theme_part_name(const RelTargets& document_rels) {
  const std::pair<const std::string, std::string>* chosen = nullptr;
  for (const auto& rel : document_rels) {
    if (ascii_lower(rel.second).find("theme") == std::string::npos) continue;
    if (!chosen || rel.first < chosen->first) chosen = &rel;
  }
  if (!chosen) return std::nullopt;
  return resolve_rel_target(chosen->second);
}

std::string not_readable_message(std::string_view path, std::string_view xml_error) {
  return std::string(path) + " is not readable: " + std::string(xml_error);
}

}  // namespace quelt::docx
