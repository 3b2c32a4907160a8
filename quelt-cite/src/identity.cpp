/*
 * Turns the loosely typed fields of a CSL item into comparable keys. `identity_keys` reads each
 * field through small helpers that give nothing when a field is missing or of another type, passes
 * the text to the matching normaliser and collects whatever comes back. The two title keys rest on
 * `fold_text`, which reduces titles and names to lower-case words. No state is kept between calls.
 * A change in what a normaliser returns changes the keys, which is what `kKeying` marks.
 */
#include "identity.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "text.hpp"

namespace quelt::cite {

namespace {

// The pointer leads into `item` and holds only while the item lives and this member stays in it.
const Value* get(const ValueMap& item, const char* name) {
  auto it = item.find(name);
  return it == item.end() ? nullptr : &it->second;
}

const std::string* get_string(const ValueMap& item, const char* name) {
  const Value* v = get(item, name);
  return v && v->is_string() ? &v->as_string() : nullptr;
}

// Trims again after a removal, so "doi: 10.1000/x" leaves no space before the "10.". Without the
// prefix the text comes back as it was.
std::string_view strip_once(std::string_view t, std::string_view prefix) {
  if (t.starts_with(prefix)) return trim(t.substr(prefix.size()));
  return t;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first author's "family", else "literal", when a string.
const std::string* first_author_name(const ValueMap& item) {
  // Only the first author counts. A "family" that is not a string is passed over for "literal",
  // and an empty string is returned as found; the key builders refuse it after folding.
  const Value* authors = get(item, "author");
  if (!authors || !authors->is_array() || authors->items().empty()) return nullptr;
  const Value& first = authors->items()[0];
  if (!first.is_object()) return nullptr;
  if (const Value* f = first.find("family"); f && f->is_string()) return &f->as_string();
  if (const Value* l = first.find("literal"); l && l->is_string()) return &l->as_string();
  return nullptr;
}

std::optional<std::int64_t> issued_year(const ValueMap& item) {
  const Value* issued = get(item, "issued");
  if (!issued || !issued->is_object()) return std::nullopt;
  const Value* parts = issued->find("date-parts");
  // The year is the first number of the first date: [[2020, 5], [2021]] gives 2020. A year written
  // as a string gives nothing.
  if (!parts || !parts->is_array() || parts->items().empty()) return std::nullopt;
  const Value& first = parts->items()[0];
  if (!first.is_array() || first.items().empty()) return std::nullopt;
  const Value& y = first.items()[0];
  if (y.kind() == json::Kind::Int) return y.as_i64();
  // An unsigned value is taken only when it fits the signed result, so the cast cannot change it.
  if (y.kind() == json::Kind::UInt && y.as_u64() <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(y.as_u64());
  return std::nullopt;
}

bool is_combining_block(UChar32 c) {
  return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool is_alnum(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto cat = u_charType(c);
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

}  // namespace

std::optional<std::string> normalise_doi(std::string_view text) {
  std::string_view t = trim(text);
  for (std::string_view p : {"https://doi.org/", "http://doi.org/", "https://dx.doi.org/", "http://dx.doi.org/",
                             "doi:", "DOI:"})
    t = strip_once(t, p);
  while (!t.empty() && (t.back() == '.' || t.back() == ',' || t.back() == ';')) t.remove_suffix(1);
  std::string lowered = to_lower(t);
  // Characters, not bytes: at least 4, "10." first, a "/" from the fourth on.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < lowered.size();) {
    std::size_t len;
    decode_at(lowered, i, len);
    i += len;
    ++chars;
  }
  if (chars < 4 || !lowered.starts_with("10.") || lowered.find('/', 3) == std::string::npos) return std::nullopt;
  return lowered;
}

std::optional<std::string> normalise_arxiv(std::string_view text) {
  std::string t = to_lower(trim(text));
  if (t.starts_with("arxiv:")) t = std::string(trim(std::string_view(t).substr(6)));
  if (t.starts_with("https://arxiv.org/abs/")) t.erase(0, 22);
  // Cuts a version suffix, so all versions of a paper share one key: "2101.00001v2" becomes
  // "2101.00001". At least one digit, and nothing else, must follow the last "v";
  // "solv-int/9701001" therefore stays whole.
  auto v = t.rfind('v');
  if (v != std::string::npos && v != 0 && v + 1 < t.size()) {
    bool digits = true;
    for (std::size_t i = v + 1; i < t.size(); ++i) digits = digits && is_ascii_digit(t[i]);
    if (digits) t.resize(v);
  }
  // What is left must hold a digit and otherwise only ASCII letters, "-", "." and "/"; a plain
  // word or a text with spaces gives nothing.
  bool any_digit = false;
  for (char c : t) {
    if (is_ascii_digit(c)) any_digit = true;
    else if (!is_ascii_letter(c) && c != '-' && c != '.' && c != '/') return std::nullopt;
  }
  if (!any_digit) return std::nullopt;
  return t;
}

std::string alnum_upper(std::string_view text) {
  std::string out;
  // Works on bytes: hyphens, spaces and each byte of a non-ASCII character are dropped.
  for (char c : text) {
    if (is_ascii_digit(c) || (c >= 'A' && c <= 'Z')) out += c;
    else if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 32);
  }
  return out;
}

std::optional<std::string> normalise_isbn(std::string_view text) {
  std::string a = alnum_upper(text);
  // Ten characters become the 13-digit form, so both forms of one ISBN give an equal key. The
  // tenth, a check digit that may be X, is dropped and a new one computed.
  if (a.size() == 10) {
    for (int i = 0; i < 9; ++i)
      if (!is_ascii_digit(a[static_cast<std::size_t>(i)])) return std::nullopt;
    std::string twelve = "978" + a.substr(0, 9);
    int sum = 0;
    // Weights alternate 1 and 3. For "0-306-40615-2" the twelve digits 978030640615 sum to 93, so
    // the last digit is 10 - 3 = 7 and the result 9780306406157. The outer % 10 below turns a 10
    // into 0.
    for (std::size_t i = 0; i < 12; ++i) sum += (twelve[i] - '0') * (i % 2 == 0 ? 1 : 3);
    twelve += static_cast<char>('0' + (10 - sum % 10) % 10);
    return twelve;
  }
  if (a.size() == 13) {
    for (char c : a)
      if (!is_ascii_digit(c)) return std::nullopt;
    return a;
  }
  return std::nullopt;
}

std::string fold_text(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString src = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Decomposing first splits an accented letter into its base letter and a mark, which the loop
  // can then drop. If ICU reports a failure the text is folded undecomposed.
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(src, status) : src;
  if (U_FAILURE(status)) decomposed = src;
  std::string out;
  bool separator = false;
  for (int32_t i = 0; i < decomposed.length();) {
    UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    // Must come before the letter test: a mark is neither kept nor counted as a separator, or an
    // accent would split its word.
    if (is_combining_block(c)) continue;
    if (is_alnum(c)) {
      // The space waits for the next letter or digit, so runs of punctuation give one space and
      // none stands at either end: " Crème--brûlée!" becomes "creme brulee".
      if (separator && !out.empty()) out += ' ';
      separator = false;
      icu::UnicodeString one(c);
      one.toLower(icu::Locale::getRoot());
      one.toUTF8String(out);
    } else {
      separator = true;
    }
  }
  return out;
}

std::optional<std::string> title_year_author_key(const ValueMap& item) {
  const std::string* title = get_string(item, "title");
  if (!title) return std::nullopt;
  std::string t = fold_text(*title);
  if (t.empty()) return std::nullopt;
  auto year = issued_year(item);
  if (!year) return std::nullopt;
  const std::string* author = first_author_name(item);
  if (!author) return std::nullopt;
  std::string a = fold_text(*author);
  if (a.empty()) return std::nullopt;
  // "|" is neither letter nor digit, so folded text cannot contain it and the three parts cannot
  // run into each other.
  return t + "|" + std::to_string(*year) + "|" + a;
}

std::optional<std::string> title_author_key(const ValueMap& item) {
  const std::string* title = get_string(item, "title");
  if (!title) return std::nullopt;
  std::string t = fold_text(*title);
  // Folded words are joined by single spaces, so spaces plus one is the word count. With no year
  // to tell works apart, a title under three words, such as "Deep learning", makes no key.
  std::size_t words = t.empty() ? 0 : 1;
  for (char c : t) words += c == ' ';
  if (words < 3) return std::nullopt;
  const std::string* author = first_author_name(item);
  if (!author) return std::nullopt;
  std::string a = fold_text(*author);
  if (a.empty()) return std::nullopt;
  return t + "|" + a;
}

bool is_preprint_doi(std::string_view text) {
  // Goes through `normalise_doi`, so addresses and "doi:" forms are accepted and the prefixes
  // below need only lower case.
  auto doi = normalise_doi(text);
  if (!doi) return false;
  for (std::string_view p : {"10.48550/", "10.1101/", "10.21203/", "10.31223/", "10.31219/", "10.20944/preprints",
                             "10.2139/ssrn", "10.22541/", "10.5194/egusphere-"})
    if (doi->starts_with(p)) return true;
  // This prefix alone does not decide; the rest must be lower-case letters, a year starting 19 or
  // 20, and digits. "10.5194/acp-2020-123" passes, while "10.5194/acp-20-123-2020" has four pieces
  // and fails.
  if (!doi->starts_with("10.5194/")) return false;
  std::string_view rest = std::string_view(*doi).substr(8);
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    auto dash = rest.find('-', start);
    pieces.push_back(rest.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (pieces.size() != 3 || pieces[0].empty()) return false;
  for (char c : pieces[0])
    if (c < 'a' || c > 'z') return false;
  if (pieces[1].size() != 4 || !(pieces[1].starts_with("19") || pieces[1].starts_with("20"))) return false;
  for (char c : pieces[1])
    if (!is_ascii_digit(c)) return false;
  if (pieces[2].empty()) return false;
  for (char c : pieces[2])
    if (!is_ascii_digit(c)) return false;
  return true;
}

std::vector<Key> identity_keys(const ValueMap& item) {
  std::vector<Key> keys;
  // Each rule stands alone: a field that is absent or refused adds no key and does not stop the
  // later ones.
  if (const std::string* doi = get_string(item, "DOI"))
    if (auto v = normalise_doi(*doi)) keys.push_back({"doi", *v, kKeying});
  const std::string* arxiv_source = get_string(item, "number");
  if (!arxiv_source) arxiv_source = get_string(item, "arxiv");
  if (arxiv_source)
    if (auto v = normalise_arxiv(*arxiv_source)) keys.push_back({"arxiv", *v, kKeying});
  // Either a string or an array; of an array only the first element is looked at.
  const Value* isbn = get(item, "ISBN");
  const std::string* isbn_text = nullptr;
  if (isbn && isbn->is_string()) isbn_text = &isbn->as_string();
  else if (isbn && isbn->is_array() && !isbn->items().empty() && isbn->items()[0].is_string())
    isbn_text = &isbn->items()[0].as_string();
  if (isbn_text)
    if (auto v = normalise_isbn(*isbn_text)) keys.push_back({"isbn", *v, kKeying});
  if (auto v = title_year_author_key(item)) keys.push_back({"title-year-author", *v, kKeying});
  if (auto v = title_author_key(item)) keys.push_back({"title-author", *v, kKeying});
  return keys;
}

}  // namespace quelt::cite
