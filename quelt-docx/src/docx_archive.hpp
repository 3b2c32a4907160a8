// The ZIP archive of one Word package, built in memory.
//
// Every entry is DEFLATE-compressed at the ZIP writer's default level and dated
// 1980-01-01 00:00:00 (MS-DOS date 0x0021, time 0), so one document always gives the
// same bytes; entries are stored in the order they are added.
#pragma once

#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace quelt::docx {

class DocxArchive {
 public:
  DocxArchive();
  ~DocxArchive();
  DocxArchive(const DocxArchive&) = delete;
  DocxArchive& operator=(const DocxArchive&) = delete;

  // Starts an entry and gives it all its bytes; on failure the ZIP writer's message.
  std::expected<void, std::string> add(std::string_view name, std::string bytes);
  // Writes the central directory and end record and gives the whole archive.
  std::expected<std::string, std::string> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quelt::docx
