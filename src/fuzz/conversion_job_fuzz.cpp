// libFuzzer target: any job text is read as a job or refused with a reason, and a job's
// `pages` text (or the input itself) parses into ranges 1 <= first <= last or is refused
// with the one sentence quoting it; a job read back through its JSON is the same job.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto check_ranges = [](std::string_view pages) {
    auto ranges = tavlen::parse_page_ranges(pages);
    if (ranges) {
      if (ranges->empty()) std::abort();
      for (const auto& r : *ranges)
        if (r.first < 1 || r.first > r.last) std::abort();
    } else if (ranges.error() != "\"" + std::string(pages) + "\" is not a page range; write it like 1-3,5") {
      std::abort();
    }
  };
  check_ranges(text);
  auto job = tavlen::parse_job(text);
  if (!job) {
    if (job.error().empty()) std::abort();
    return 0;
  }
  if (job->options.pages) check_ranges(*job->options.pages);
  auto again = tavlen::parse_job(quelt::json::to_string(tavlen::job_json(*job)));
  if (!again || quelt::json::to_string(tavlen::job_json(*again)) != quelt::json::to_string(tavlen::job_json(*job)))
    std::abort();
  return 0;
}
