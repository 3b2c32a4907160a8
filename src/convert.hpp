// Command-line conversion jobs: "--convert JOB --result OUT". The job file is read and
// checked before any window exists; a job that cannot be done is refused at once with an
// outcome in the result file and exit status 1. A job that passes starts the editor
// (hidden when asked), whose page does the work through `convert_job`,
// `convert_finish_pdf` and `convert_done`.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quelt-json/src/json.hpp"
#include "src/command.hpp"
#include "src/pdf_objects.hpp"

namespace tavlen {

enum class ConvertKind { Qtvn, Docx, Qmbe, Xlsx, Csv, Qorf, Qixy, Pptx, Pdf };
std::string_view kind_name(ConvertKind kind);

struct ConvertOptions {
  std::optional<std::string> pages;
  std::optional<std::string> paper;
  std::optional<bool> backgrounds;
  bool notes = false;
  std::optional<std::string> sheet;
};

struct Job {
  std::uint32_t version = 0;
  std::string input;
  std::string output;
  ConvertKind from = ConvertKind::Qtvn;
  ConvertKind to = ConvertKind::Qtvn;
  bool overwrite = false;
  bool hidden_window = false;
  ConvertOptions options;
};

struct ConvertNote {
  std::string kind;
  std::string what;
};

struct Outcome {
  bool ok = false;
  std::optional<std::uint32_t> pages;
  std::vector<ConvertNote> notes;
  std::optional<std::string> error;
  std::optional<std::string> code;
  std::vector<std::string> outputs;
};

// The job and the result path of this process (both or neither), behind a mutex; and how
// the process ends once the outcome is written.
class ConvertState {
 public:
  ConvertState() = default;
  ConvertState(std::optional<Job> job, std::optional<std::string> result)
      : job_(std::move(job)), result_(std::move(result)) {}
  std::optional<Job> job() const;
  std::optional<std::string> result() const;
  // Ends the process with the status; tests put a recorder here.
  std::function<void(int)> end_process;

 private:
  mutable std::mutex mutex_;
  std::optional<Job> job_;
  std::optional<std::string> result_;
};

// The pair (job path, result path) when both switches stand with a value after them.
std::optional<std::pair<std::string, std::string>> find_conversion_arguments(const std::vector<std::string>& args);

// The job from its JSON text; the reason it is not valid otherwise.
[[nodiscard]] std::expected<Job, std::string> parse_job(std::string_view text);
// The job file read and parsed; the refusal sentence otherwise.
[[nodiscard]] std::expected<Job, std::string> read_job_file(const std::string& path);

// "1-3,5" as ranges in the order written; "\"{text}\" is not a page range; write it like
// 1-3,5" otherwise.
[[nodiscard]] std::expected<std::vector<PageRange>, std::string> parse_page_ranges(std::string_view text);

// The outcome as the result file holds it: compact, six keys in order.
std::string outcome_json(const Outcome& outcome);
// Writes it (created or truncated, in place); "cannot write the result {}: {}" otherwise.
[[nodiscard]] std::expected<void, std::string> write_outcome(const std::string& result, const Outcome& outcome);

// What start-up learns of the command line.
struct ConversionCheck {
  enum class Kind { None, Start, Refuse } kind = Kind::None;
  Job job;             // Start
  std::string result;  // Start and Refuse
  std::string code;    // Refuse
  std::string error;   // Refuse
};
// Reads and checks the job named on the command line, without ending anything.
ConversionCheck check_conversion(const std::vector<std::string>& args);

// Start-up's entry: no job gives none; a job that passes sets the conversion flag and is
// kept for the managed state; a refused one is written and the process exits with 1.
std::optional<Job> read_conversion_job(const std::vector<std::string>& args);

// The managed state for this process, holding the job `read_conversion_job` accepted.
std::shared_ptr<ConvertState> conversion_state();

void register_convert_commands();

namespace bodies {
[[nodiscard]] Reply convert_job(const Args& args, CallContext& ctx);
[[nodiscard]] Reply convert_finish_pdf(const Args& args, CallContext& ctx);
[[nodiscard]] Reply step_time(const Args& args, CallContext& ctx);
[[nodiscard]] Reply convert_done(const Args& args, CallContext& ctx);
}  // namespace bodies

// The `ConvertJobReply` member `job`, all eight keys.
quelt::json::Value job_json(const Job& job);

}  // namespace tavlen
