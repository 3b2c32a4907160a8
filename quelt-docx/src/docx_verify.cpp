#include "docx_verify.hpp"

#include <zip.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "docx_neighbours.hpp"

namespace quelt::docx {

namespace {

std::string zip_message(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  return text;
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

std::expected<Archive, std::string> open_in_memory(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    std::string text = zip_message(&error);
    zip_error_fini(&error);
    return std::unexpected(text);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    zip_source_free(source);
    std::string text = zip_message(&error);
    zip_error_fini(&error);
    return std::unexpected(text);
  }
  zip_error_fini(&error);
  return Archive(archive);
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::expected<std::string, std::string> read_entry(zip_t* archive, zip_uint64_t index, zip_uint64_t size) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) return std::unexpected(std::string(zip_strerror(archive)));
  std::string out;
  out.resize(size);
  zip_uint64_t done = 0;
  while (done < size) {
    zip_int64_t n = zip_fread(file, out.data() + done, size - done);
    if (n < 0) {
      std::string text = zip_file_strerror(file);
      zip_fclose(file);
      return std::unexpected(text);
    }
    if (n == 0) break;
    done += static_cast<zip_uint64_t>(n);
  }
  zip_fclose(file);
  if (done != size) return std::unexpected(std::string("the entry is shorter than its directory says"));
  return out;
}

}  // namespace

std::expected<void, std::string> verify_docx_package(std::string_view bytes) {
  if (auto end = check_zip_end(bytes); !end) return std::unexpected("not a zip: " + end.error());
  auto opened = open_in_memory(bytes);
  if (!opened) return std::unexpected("not a zip: " + opened.error());
  zip_t* archive = opened->get();

  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "word/document.xml"})
    if (zip_name_locate(archive, name, ZIP_FL_ENC_RAW) < 0) return std::unexpected(std::string(name) + " is missing");

  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0)
      return std::unexpected(std::string(zip_strerror(archive)));
    std::string_view name = stat.name ? stat.name : "";
    if (!ends_with(name, ".xml") && !ends_with(name, ".rels")) continue;
    auto text = read_entry(archive, static_cast<zip_uint64_t>(i), stat.size);
    if (!text) return std::unexpected(part_read_failure(name, text.error()));
    if (name == "docMetadata/LabelInfo.xml") {
      if (auto label = check_label_metadata(*text); !label) return std::unexpected(std::string(name) + ": " + label.error());
      continue;
    }
    if (auto checked = check_xml_well_formed(*text); !checked) {
      if (checked.error() == "ends with an element still open")
        return std::unexpected(std::string(name) + " ends with an element still open");
      return std::unexpected(std::string(name) + " is not well-formed XML: " + checked.error());
    }
  }
  return {};
}

std::string part_read_failure(std::string_view name, std::string_view error) {
  return std::string(name) + " cannot be read: " + std::string(error);
}

// ---------------------------------------------------------------------------------
// The well-formedness walk. It keeps the open element names on a stack; the texts of
// Word parts are flat (no white space between elements), so one pass over the bytes
// with a position is all it needs.

namespace {

class XmlWalk {
 public:
  explicit XmlWalk(std::string_view text) : s_(text) {}

  std::expected<void, std::string> run() {
    if (auto utf8 = check_characters(); !utf8) return utf8;
    bool seen_root = false;
    while (p_ < s_.size()) {
      if (s_[p_] != '<') {
        std::size_t start = p_;
        auto text = text_run();
        if (!text) return text;
        if (open_.empty() && !blank(s_.substr(start, p_ - start)))
          return fail(start, "text outside the root element");
        continue;
      }
      std::string_view rest = s_.substr(p_);
      if (rest.starts_with("<?")) {
        if (auto r = skip_until("?>", "an unclosed processing instruction"); !r) return r;
      } else if (rest.starts_with("<!--")) {
        if (auto r = skip_until("-->", "an unclosed comment"); !r) return r;
      } else if (rest.starts_with("<![CDATA[")) {
        if (open_.empty()) return fail(p_, "character data outside the root element");
        if (auto r = skip_until("]]>", "an unclosed character data section"); !r) return r;
      } else if (rest.starts_with("<!DOCTYPE")) {
        if (seen_root) return fail(p_, "a document type after the root element");
        if (auto r = skip_doctype(); !r) return r;
      } else if (rest.starts_with("</")) {
        if (auto r = end_tag(); !r) return r;
      } else {
        if (open_.empty() && seen_root) return fail(p_, "a second root element");
        seen_root = true;
        if (auto r = start_tag(); !r) return r;
      }
    }
    if (!open_.empty()) return std::unexpected(std::string("ends with an element still open"));
    if (!seen_root) return std::unexpected(std::string("no root element"));
    return {};
  }

 private:
  std::unexpected<std::string> fail(std::size_t at, std::string_view what) const {
    return std::unexpected(std::string(what) + " at byte " + std::to_string(at));
  }

  static bool blank(std::string_view t) {
    for (char c : t)
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
  }

  static bool name_start(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
  }
  static bool name_char(unsigned char c) {
    return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  // Valid UTF-8 holding only characters XML 1.0 allows.
  std::expected<void, std::string> check_characters() const {
    std::size_t i = 0;
    while (i < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[i]);
      std::uint32_t cp;
      std::size_t len;
      if (c < 0x80) {
        cp = c;
        len = 1;
      } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        len = 2;
      } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        len = 3;
      } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        len = 4;
      } else {
        return fail(i, "invalid UTF-8");
      }
      if (i + len > s_.size()) return fail(i, "invalid UTF-8");
      for (std::size_t k = 1; k < len; ++k) {
        unsigned char d = static_cast<unsigned char>(s_[i + k]);
        if ((d & 0xC0) != 0x80) return fail(i, "invalid UTF-8");
        cp = (cp << 6) | (d & 0x3F);
      }
      static constexpr std::array<std::uint32_t, 5> min_for_len{0, 0, 0x80, 0x800, 0x10000};
      if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail(i, "invalid UTF-8");
      bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                     (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
      if (!allowed) return fail(i, "a character XML does not allow");
      i += len;
    }
    return {};
  }

  std::expected<void, std::string> skip_until(std::string_view close, std::string_view what) {
    std::size_t at = s_.find(close, p_ + 2);
    if (at == std::string_view::npos) return fail(p_, what);
    p_ = at + close.size();
    return {};
  }

  std::expected<void, std::string> skip_doctype() {
    std::size_t start = p_;
    int brackets = 0;
    char quote = 0;
    for (p_ += 9; p_ < s_.size(); ++p_) {
      char c = s_[p_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        ++p_;
        return {};
      }
    }
    return fail(start, "an unclosed document type");
  }

  // A reference after '&': the five predefined entities or a character reference.
  std::expected<void, std::string> reference() {
    std::size_t start = p_;
    std::size_t semi = s_.find(';', p_);
    if (semi == std::string_view::npos || semi - p_ > 12) return fail(start, "an ampersand that starts no reference");
    std::string_view ref = s_.substr(p_ + 1, semi - p_ - 1);
    p_ = semi + 1;
    if (ref == "amp" || ref == "lt" || ref == "gt" || ref == "apos" || ref == "quot") return {};
    if (ref.size() >= 2 && ref[0] == '#') {
      std::uint32_t cp = 0;
      bool hex = ref[1] == 'x';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) return fail(start, "an empty character reference");
      for (char c : digits) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return fail(start, "a malformed character reference");
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        if (cp > 0x10FFFF) return fail(start, "a character reference beyond Unicode");
      }
      bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                     (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
      if (!allowed) return fail(start, "a character reference XML does not allow");
      return {};
    }
    return fail(start, "an undeclared entity");
  }

  std::expected<void, std::string> text_run() {
    while (p_ < s_.size() && s_[p_] != '<') {
      if (s_[p_] == '&') {
        if (auto r = reference(); !r) return r;
      } else if (s_[p_] == '>' && p_ >= 2 && s_.substr(p_ - 2, 3) == "]]>") {
        return fail(p_ - 2, "\"]]>\" in text");
      } else {
        ++p_;
      }
    }
    return {};
  }

  std::string_view name() {
    std::size_t start = p_;
    if (p_ < s_.size() && name_start(static_cast<unsigned char>(s_[p_]))) {
      ++p_;
      while (p_ < s_.size() && name_char(static_cast<unsigned char>(s_[p_]))) ++p_;
    }
    return s_.substr(start, p_ - start);
  }

  void skip_space() {
    while (p_ < s_.size() && space(s_[p_])) ++p_;
  }

  std::expected<void, std::string> start_tag() {
    std::size_t start = p_;
    ++p_;
    std::string_view tag = name();
    if (tag.empty()) return fail(start, "a less-than sign that starts no tag");
    std::vector<std::string_view> attributes;
    for (;;) {
      bool had_space = p_ < s_.size() && space(s_[p_]);
      skip_space();
      if (p_ >= s_.size()) return fail(start, "an unclosed start tag");
      if (s_[p_] == '>') {
        ++p_;
        open_.push_back(tag);
        return {};
      }
      if (s_.substr(p_).starts_with("/>")) {
        p_ += 2;
        return {};
      }
      if (!had_space) return fail(p_, "attributes not separated by white space");
      std::size_t at = p_;
      std::string_view attribute = name();
      if (attribute.empty()) return fail(at, "a malformed attribute");
      for (auto seen : attributes)
        if (seen == attribute) return fail(at, "a repeated attribute");
      attributes.push_back(attribute);
      skip_space();
      if (p_ >= s_.size() || s_[p_] != '=') return fail(at, "an attribute without a value");
      ++p_;
      skip_space();
      if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return fail(at, "an unquoted attribute value");
      char quote = s_[p_++];
      while (p_ < s_.size() && s_[p_] != quote) {
        if (s_[p_] == '<') return fail(p_, "a less-than sign in an attribute value");
        if (s_[p_] == '&') {
          if (auto r = reference(); !r) return r;
        } else {
          ++p_;
        }
      }
      if (p_ >= s_.size()) return fail(at, "an unclosed attribute value");
      ++p_;
    }
  }

  std::expected<void, std::string> end_tag() {
    std::size_t start = p_;
    p_ += 2;
    std::string_view tag = name();
    skip_space();
    if (p_ >= s_.size() || s_[p_] != '>') return fail(start, "a malformed end tag");
    ++p_;
    if (open_.empty()) return fail(start, "an end tag without a start tag");
    if (open_.back() != tag)
      return fail(start, "the end tag </" + std::string(tag) + "> closes <" + std::string(open_.back()) + ">");
    open_.pop_back();
    return {};
  }

  std::string_view s_;
  std::size_t p_ = 0;
  std::vector<std::string_view> open_;
};

}  // namespace

std::expected<void, std::string> check_xml_well_formed(std::string_view text) { return XmlWalk(text).run(); }

}  // namespace quelt::docx
