#include "pdf_export.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <cctype>
#include <map>
#include <mutex>
#include <sstream>

#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/utf8.hpp"
#include "src/assets.hpp"
#include "src/allowed.hpp"
#include "src/docx_commands.hpp"
#include "src/file_commands.hpp"
#include "src/file_hooks.hpp"
#include "src/pdf_session.hpp"
#include "src/step_times.hpp"

namespace tavlen {

namespace fs = std::filesystem;
using quelt::json::Value;

namespace {

std::optional<std::string> trimmed(const std::string& text) {
  std::string_view t = quelt::container::trim_white_space(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// `meta` as an object of three texts or an array of up to three, in the order title,
// author, created; absent or null gives none of them.
void read_meta(const Value& meta, PdfRequest& request) {
  std::string parts[3];
  static constexpr std::string_view keys[3] = {"title", "author", "created"};
  if (meta.is_array()) {
    for (std::size_t i = 0; i < 3 && i < meta.items().size(); ++i) parts[i] = meta.items()[i].as_string();
  } else if (meta.is_object()) {
    for (std::size_t i = 0; i < 3; ++i)
      if (auto* v = meta.find(keys[i])) parts[i] = v->as_string();
  } else {
    return;
  }
  request.title = trimmed(parts[0]);
  request.author = trimmed(parts[1]);
  request.created = trimmed(parts[2]);
}

// The data URL of one of the program's own faces (a key "/fonts/NAME.ttf" of the assets),
// read and encoded once for the process; none for a name that is not one.
std::optional<std::string> served_face(const std::string& file) {
  static std::mutex mutex;
  static std::map<std::string, std::optional<std::string>> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(file);
  if (it != cache.end()) return it->second;
  std::optional<std::string> url;
  if (auto bytes = read_asset(embedded_assets(), "/" + file)) {
    url = "data:font/ttf;base64,";
    quelt::container::base64_encode(*bytes, *url);
  }
  cache.emplace(file, url);
  return url;
}

bool face_file_name(std::string_view name) {
  constexpr std::string_view folder = "fonts/", ext = ".ttf";
  if (!name.starts_with(folder) || !name.ends_with(ext) || name.size() <= folder.size() + ext.size()) return false;
  for (char c : name.substr(folder.size(), name.size() - folder.size() - ext.size()))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  return name.find("..") == std::string_view::npos;
}

}  // namespace

namespace {

// Each url(tavlen-asset:fonts/NAME.ttf) in the head given to `named`, which answers what the
// address becomes (none: left as written).
template <typename Named>
std::string replace_faces(std::string html, Named&& named) {
  constexpr std::string_view marker = "url(tavlen-asset:";
  const std::size_t head_end = html.find("</head>");
  if (head_end == std::string::npos || html.find(marker) >= head_end) return html;
  std::string out;
  out.reserve(html.size());
  std::size_t at = 0;
  for (;;) {
    std::size_t found = html.find(marker, at);
    if (found == std::string::npos || found >= head_end) break;
    const std::size_t name_at = found + marker.size();
    const std::size_t close = html.find(')', name_at);
    if (close == std::string::npos || close >= head_end) break;
    const std::string name = html.substr(name_at, close - name_at);
    std::optional<std::string> url = face_file_name(name) ? named(name) : std::nullopt;
    out.append(html, at, found - at);
    if (url) {
      out.append("url(").append(*url).append(")");
    } else {
      out.append(html, found, close + 1 - found);  // not one of ours: left to fail under the page's policy
    }
    at = close + 1;
  }
  out.append(html, at, std::string::npos);
  return out;
}

}  // namespace

std::string with_served_faces(std::string html) {
  return replace_faces(std::move(html), [](const std::string& name) { return served_face(name); });
}

std::string with_face_files(std::string html, const std::string& folder) {
  std::error_code ec;
  return replace_faces(std::move(html), [&](const std::string& name) -> std::optional<std::string> {
    const std::string path = folder + "/" + name;
    if (fs::exists(path, ec)) return "\"" + name + "\"";
    auto bytes = read_asset(embedded_assets(), "/" + name);
    if (!bytes) return std::nullopt;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (write_new_file(path, *bytes)) return "\"" + name + "\"";
    fs::remove(path, ec);  // a part written is never taken for the face by a later print
    return served_face(name);  // not written: the data itself
  });
}

namespace {

[[nodiscard]] std::expected<void, std::string> print_runs(const std::vector<std::string>& runs, const std::string& target,
                                            const PrintOptions& options) {
  // The run files live in a private folder of their own, gone when the export ends.
  auto folder = WorkFolder::make("runs");
  if (!folder) return std::unexpected("cannot stage the document: " + folder.error());
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    paths.push_back(folder->path() + "/run" + std::to_string(i) + ".pdf");
    if (auto printed = print_html_to_pdf(runs[i], paths.back(), options); !printed) return printed;
  }
  return join_printed_runs(paths, target);
}

// The document printed in the browser started ahead, every run in it. A print the browser
// fails comes back as `browser_failed` (the caller prints the usual way); a failure to write
// the target as the sentence.
struct SessionFailure {
  bool browser_failed;
  std::string why;
};
[[nodiscard]] std::expected<void, SessionFailure> print_in_session(BrowserSession& session, const PdfRequest& request,
                                                     const std::string& target, const PrintOptions& options) {
  const std::vector<std::string> single{request.html};
  const auto& docs = request.runs.size() < 2 ? single : request.runs;
  std::optional<WorkFolder> runs;
  if (docs.size() > 1) {
    auto folder = WorkFolder::make("runs");
    if (!folder) return std::unexpected(SessionFailure{false, "cannot stage the document: " + folder.error()});
    runs.emplace(std::move(*folder));
  }
  std::vector<std::string> paths;
  std::error_code ec;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const std::string page = session.folder() + "/print" + std::to_string(i) + ".html";
    if (auto written = write_new_file(page, with_face_files(docs[i], session.folder())); !written)
      return std::unexpected(SessionFailure{false, "cannot stage the document: " + written.error()});
    paths.push_back(runs ? runs->path() + "/run" + std::to_string(i) + ".pdf" : target + ".tmp");
    fs::remove(paths.back(), ec);  // an old file here is never taken for the new PDF
    auto printed = session.print(file_uri(page), paths.back(), options.limit);
    fs::remove(page, ec);
    if (!printed || !accepted_pdf(paths.back())) {
      fs::remove(paths.back(), ec);
      // The browser printed and the file could not be written (a full disk): another browser
      // would meet the same disk, and the system's reason is the answer.
      if (!printed && session.usable())
        return std::unexpected(SessionFailure{
            false, (runs ? "cannot stage the document: " : "cannot write " + target + ": ") + printed.error()});
      return std::unexpected(SessionFailure{true, printed ? std::string(kNoPdfSentence) : printed.error()});
    }
  }
  if (runs) {
    if (auto joined = join_printed_runs(paths, target); !joined) return std::unexpected(SessionFailure{false, joined.error()});
    return {};
  }
  if (auto settled = flush_and_replace(paths.back(), target); !settled)
    return std::unexpected(SessionFailure{false, "cannot write " + target + ": " + settled.error()});
  return {};
}

[[nodiscard]] std::expected<std::string, std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::string("cannot open the printed file"));
  std::ostringstream s;
  s << in.rdbuf();
  if (!in.good() && !in.eof()) return std::unexpected(std::string("cannot read the printed file"));
  return s.str();
}

}  // namespace

std::expected<void, std::string> export_pdf_to(const std::string& target, const PdfRequest& request,
                                               PdfProperties properties, const PdfExportOptions& options,
                                               std::vector<std::string>& notes) {
  // The browser's file is finished beside the target and moved over it once stamped: the
  // chosen path never shows a raw print with the browser's own properties.
  const std::string made = target + ".printed";
  std::error_code ec;
  fs::remove(made, ec);  // an old file here is never taken for the new PDF
  auto settle = [&]() -> std::expected<void, std::string> {
    if (auto settled = flush_and_replace(made, target); !settled) {
      std::error_code ignored;
      fs::remove(made, ignored);
      return std::unexpected("cannot write " + target + ": " + settled.error());
    }
    return {};
  };
  // The person chose the target: a print's sentence names it, not the file beside it.
  auto as_target = [&](std::string why) {
    for (std::size_t at = why.find(made); at != std::string::npos; at = why.find(made, at + target.size()))
      why.replace(at, made.size(), target);
    return why;
  };
  bool printed_ahead = false;
  if (auto session = take_warm_browser()) {
    auto printed = print_in_session(*session, request, made, options.print);
    if (printed) {
      printed_ahead = true;
    } else if (!printed.error().browser_failed) {
      return std::unexpected(as_target(printed.error().why));
    } else {
      notes.push_back("export_pdf: the browser started ahead could not print (" + printed.error().why +
                      "); printed by a browser of its own");
    }
  }
  if (printed_ahead) {
    // printed in the browser started ahead
  } else if (request.runs.size() < 2) {
    if (auto printed = print_html_to_pdf(with_served_faces(request.html), made, options.print); !printed)
      return std::unexpected(as_target(printed.error()));
  } else {
    std::vector<std::string> runs;
    for (const auto& run : request.runs) runs.push_back(with_served_faces(run));
    if (auto printed = print_runs(runs, made, options.print); !printed) return std::unexpected(as_target(printed.error()));
  }

  step_time("printed");
  properties.title = request.title;
  properties.author = request.author;
  properties.created = request.created;

  std::uintmax_t size = fs::file_size(made, ec);
  if (ec) size = 0;
  if (size > options.stamp_limit) {
    notes.push_back("export_pdf: " + std::to_string(size) + " bytes, over the stamp limit; written as made");
    return settle();
  }
  auto unstamped = [&](const std::string& why) {
    notes.push_back("export_pdf: the file's properties were not set (" + why + "); written as made");
    return settle();
  };
  auto bytes = read_file(made);
  if (!bytes) return unstamped(bytes.error());
  step_time("stamp read");
  auto stamped = stamp_pdf_metadata(*bytes, properties);
  step_time("stamp made");
  if (!stamped) return unstamped(stamped.error());
  const std::string stamping = target + ".meta-tmp";
  {
    std::ofstream out(stamping, std::ios::binary | std::ios::trunc);
    out.write(stamped->data(), static_cast<std::streamsize>(stamped->size()));
    out.close();
    if (!out) {
      fs::remove(stamping, ec);
      return unstamped("cannot write " + stamping);
    }
  }
  fs::rename(stamping, target, ec);
  step_time("stamped");
  if (ec) {
    std::error_code ignored;
    fs::remove(stamping, ignored);
    return unstamped(ec.message());
  }
  fs::remove(made, ec);
  return {};
}

namespace bodies {

Reply export_pdf(const Args& args, CallContext& ctx) {
  auto path = chosen_path(ctx, args.text("id"));
  if (!path) return std::unexpected(path.error());
  auto target = path_text(*path);
  if (!target) return std::unexpected(target.error());
  PdfRequest request;
  // The faces stay named: the print puts them back as files beside the staged page, or as data.
  request.html = args.text("html");
  if (args.has("runs")) request.runs = args.text_list("runs");
  read_meta(args.value("meta"), request);
  const auto stamp = save_stamp(ctx, "Tavlen");
  PdfProperties properties;
  properties.producer = stamp.generator;
  properties.modified = export_time_now();
  properties.last_saved_by = stamp.author;
  std::vector<std::string> notes;
  auto done = export_pdf_to(*target, request, properties, PdfExportOptions{}, notes);
  for (const auto& line : notes) std::fprintf(stderr, "%s\n", line.c_str());
  if (!done) return std::unexpected(done.error());
  return reply_value(Value(*target));
}

Reply pdf_available(const Args&, CallContext&) { return std::string(find_browser() ? "true" : "false"); }

// The browser starts while the page lays the document out for the print.
Reply pdf_prepare(const Args&, CallContext&) {
  warm_browser();
  return reply_null();
}

}  // namespace bodies

void register_pdf_commands() {
  register_body("export_pdf", bodies::export_pdf);
  register_body("pdf_available", bodies::pdf_available);
  register_body("pdf_prepare", bodies::pdf_prepare);
}

}  // namespace tavlen
