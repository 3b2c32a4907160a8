/*
 * Splits XML text into events one at a time, without copying it: names and bodies are views into
 * the caller's text, which must outlive them. next() picks a read function by the first one or two
 * bytes, and that function moves pos_ only when its construct is complete. The stack open_ holds
 * the names of open elements, so end tags are matched as they come. The first error sticks, and
 * later calls give only Eof. Attributes are not checked while a tag is read; XmlAttributes splits
 * them on request, and references are resolved by separate functions at the end.
 */
#include "xml/reader.hpp"

#include <array>
#include <cstring>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelt::docx {

namespace {

// Byte classes, one table so the hot loops do one lookup per byte.
enum : std::uint8_t {
  kSpace = 1,      // XML white space
  kNameStart = 2,  // may begin a name
  kName = 4,       // may continue a name
  kRefStop = 8,    // cannot stand inside a reference name
};

// Bytes from 0x80 up count as name bytes, so names in UTF-8 pass without being decoded. Digits,
// "-" and "." may continue a name but not begin one.
constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\r'}) t[c] |= kSpace | kRefStop;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kNameStart | kName;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kNameStart | kName;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kName;
  for (int c = 0x80; c <= 0xFF; ++c) t[c] |= kNameStart | kName;
  t['_'] |= kNameStart | kName;
  t[':'] |= kNameStart | kName;
  t['-'] |= kName;
  t['.'] |= kName;
  for (unsigned char c : {'<', '>', '&', ';', '"', '\''}) t[c] |= kRefStop;
  return t;
}
constexpr auto kClass = make_classes();

// The cast matters where char is signed: a byte such as 0xC3 would otherwise become a negative
// index.
inline bool is(char c, std::uint8_t cls) { return kClass[static_cast<unsigned char>(c)] & cls; }

inline std::size_t find_byte(std::string_view s, char c, std::size_t from) {
  if (from >= s.size()) return std::string_view::npos;
  const void* p = std::memchr(s.data() + from, c, s.size() - from);
  return p ? static_cast<const char*>(p) - s.data() : std::string_view::npos;
}

inline std::size_t find_text(std::string_view s, std::string_view what, std::size_t from) {
  if (from > s.size()) return std::string_view::npos;
  const void* p = memmem(s.data() + from, s.size() - from, what.data(), what.size());
  return p ? static_cast<const char*>(p) - s.data() : std::string_view::npos;
}

// The first byte at or after `i` that is one of the four, or `n`.
template <char A, char B, char C, char D>
inline std::size_t find_any_of(const char* s, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8(A), b = _mm_set1_epi8(B), c = _mm_set1_epi8(C), d = _mm_set1_epi8(D);
  // Runs only while 16 whole bytes remain, so the load cannot read past n; the loop below takes
  // the remaining tail, or the whole text without SSE2.
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, c), _mm_cmpeq_epi8(v, d)));
    // Bit k of the mask stands for byte k, so the lowest set bit is the first match: a hit at byte
    // 5 alone gives mask 0x20 and adds 5 to i.
    if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < n; ++i) {
    const char x = s[i];
    if (x == A || x == B || x == C || x == D) return i;
  }
  return n;
}

// Surrogates, 0xD800 to 0xDFFF, are not characters and have no valid UTF-8 form, so callers test
// this before encoding a number.
inline bool is_scalar(std::uint32_t v) { return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }

// "#" digits or "#x" hex digits; `hex_x` says which x letters introduce hexadecimal,
// `plus` whether one "+" may precede the digits.
std::optional<std::uint32_t> char_ref_value(std::string_view name, bool upper_x, bool plus) {
  // Gives the bare number without judging it: zero, surrogates and the out-of-range mark 0x110000
  // come back as values, and the callers refuse what they do not accept.
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  std::size_t i = 1;
  bool hex = false;
  if (name[i] == 'x' || (upper_x && name[i] == 'X')) {
    hex = true;
    ++i;
  }
  if (plus && i < name.size() && name[i] == '+') ++i;
  if (i >= name.size()) return std::nullopt;
  std::uint32_t v = 0;
  for (; i < name.size(); ++i) {
    char c = name[i];
    std::uint32_t d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * (hex ? 16 : 10) + d;
    // Further digits keep the value at this mark, since 0x110000 times 10 or 16 is larger still.
    // The largest product, 0x110000 * 16 + 15, fits easily in 32 bits.
    if (v > 0x10FFFF) v = 0x110000;  // stays out of range without overflowing
  }
  return v;
}

// The names are matched by case, so "LT" is not found. All five results are ASCII, which lets
// callers narrow them to one char.
std::optional<char32_t> predefined_entity(std::string_view name) {
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  return std::nullopt;
}

// Tab, line feed and carriage return are let through. xml_unescape leaves a reference to any other
// C0 or C1 control, or to 0x7F, as it was written.
inline bool is_unescape_control(std::uint32_t v) {
  return (v < 0x20 && v != 0x09 && v != 0x0A && v != 0x0D) || (v >= 0x7F && v <= 0x9F);
}

}  // namespace

// ---- The reader ------------------------------------------------------------------

XmlReader::XmlReader(std::string_view text, XmlReaderOptions options)
    : text_(text), options_(options) {}

// pos_ stays where the failed construct began, while error_offset_ may point further in, as for a
// "<" found inside a tag.
XmlEvent XmlReader::fail(XmlError error, std::size_t at) {
  error_ = error;
  error_offset_ = at;
  return XmlEvent{XmlEventKind::Eof, {}, {}, pos_, pos_};
}

// An Eof event alone does not mean success: the caller must also look at the error, because
// failures and the regular end share that kind.
XmlEvent XmlReader::next() {
  if (error_ != XmlError::None) return XmlEvent{XmlEventKind::Eof, {}, {}, pos_, pos_};
  const std::size_t n = text_.size();
  if (pos_ >= n) {
    // Reported at the end of the text, not at the start tag that was left open.
    if (!open_.empty()) return fail(XmlError::UnclosedElement, pos_);
    return XmlEvent{XmlEventKind::Eof, {}, {}, n, n};
  }
  const char c = text_[pos_];
  if (c == '<') return read_markup();
  if (c == '&') return read_reference(pos_);

  const std::size_t start = pos_;
  // Only two bytes matter here, so each is given twice to fill the four places. The text event
  // holds at least one byte, and "a&amp;b" comes out as Text, Reference, Text.
  const std::size_t stop = find_any_of<'<', '&', '<', '&'>(text_.data(), start, n);
  pos_ = stop;
  return XmlEvent{XmlEventKind::Text, {}, text_.substr(start, stop - start), start, stop};
}

// For use right after a Start event, when the element itself is already on the stack. After an
// Empty event nothing was pushed, so the walk would run on through the end tag of the parent.
XmlEvent XmlReader::skip_element() {
  const std::size_t depth = open_.size();
  for (;;) {
    XmlEvent e = next();
    if (e.kind == XmlEventKind::Eof) return e;
    // read_end_tag pops before it returns. With 3 elements open at the call, the matching End
    // leaves 2, while the End of a child leaves 3 or more.
    if (e.kind == XmlEventKind::End && open_.size() + 1 == depth) return e;
  }
}

std::string XmlReader::error_text() const {
  const char* what = "";
  switch (error_) {
    case XmlError::None: return {};
    case XmlError::UnexpectedEnd: what = "the text ends inside markup"; break;
    case XmlError::BadMarkup: what = "markup that is not XML"; break;
    case XmlError::BadName: what = "a name that is not an XML name"; break;
    case XmlError::BadReference: what = "an ampersand that starts no reference"; break;
    case XmlError::EndTagMismatch: what = "an end tag that does not match its start tag"; break;
    case XmlError::UnmatchedEndTag: what = "an end tag without a start tag"; break;
    case XmlError::UnclosedElement: what = "an element that is never closed"; break;
    case XmlError::TooDeep: what = "elements nested too deeply"; break;
    case XmlError::MisplacedDocType: what = "a document type declaration out of place"; break;
  }
  return std::string(what) + " at byte " + std::to_string(error_offset_);
}

// Settles the kind by the byte after "<" and guarantees that this byte exists, which read_tag
// relies on when it looks at its first name byte.
XmlEvent XmlReader::read_markup() {
  const std::size_t start = pos_;
  if (start + 1 >= text_.size()) return fail(XmlError::UnexpectedEnd, start);
  switch (text_[start + 1]) {
    case '/': return read_end_tag(start);
    case '?': return read_instruction(start);
    case '!': return read_bang(start);
    default: return read_tag(start);
  }
}

XmlEvent XmlReader::read_tag(std::size_t start) {
  const std::size_t n = text_.size();
  std::size_t i = start + 1;
  if (!is(text_[i], kNameStart)) return fail(XmlError::BadMarkup, start);
  while (i < n && is(text_[i], kName)) ++i;
  if (i >= n) return fail(XmlError::UnexpectedEnd, start);
  const char after = text_[i];
  // Catches a name broken off by a byte that no name may hold, as in "<a$b>".
  if (!is(after, kSpace) && after != '/' && after != '>') return fail(XmlError::BadName, start);
  const std::size_t name_end = i;

  // The tag ends at the first ">" outside quotes.
  for (;;) {
    i = find_any_of<'>', '"', '\'', '<'>(text_.data(), i, n);
    if (i >= n) return fail(XmlError::UnexpectedEnd, start);
    const char b = text_[i];
    if (b == '>') break;
    // A "<" within quotes is jumped over here and passes; XmlAttributes::next reports it later as
    // LessThan.
    if (b == '<') return fail(XmlError::BadMarkup, i);
    const std::size_t close = find_byte(text_, b, i + 1);
    if (close == std::string_view::npos) return fail(XmlError::UnexpectedEnd, start);
    // Going on behind the closing quote keeps a ">" in a value from ending the tag, as in <a
    // b="x>y">.
    i = close + 1;
  }
  // A "/" right before ">" stands outside quotes: a closing quote would be there instead.
  const bool empty = i > name_end && text_[i - 1] == '/';
  const std::string_view name = text_.substr(start + 1, name_end - start - 1);
  // The body keeps its leading white space and loses the closing "/": <a b="c"/> gives the name
  // "a" and a body of one space and b="c".
  const std::size_t body_end = empty ? i - 1 : i;
  const std::string_view body = text_.substr(name_end, body_end - name_end);
  if (!empty) {
    // Tested before the push, so exactly max_depth elements may be open at once. Empty elements
    // are never pushed and pass at any depth.
    if (open_.size() >= options_.max_depth) return fail(XmlError::TooDeep, start);
    open_.push_back(name);
  }
  // From here on a DOCTYPE is refused as misplaced.
  seen_element_ = true;
  pos_ = i + 1;
  return XmlEvent{empty ? XmlEventKind::Empty : XmlEventKind::Start, name, body, start, pos_};
}

// White space may follow the name but not precede it. The name must equal the innermost open one
// byte for byte, prefix included, since namespaces are not resolved here.
XmlEvent XmlReader::read_end_tag(std::size_t start) {
  const std::size_t n = text_.size();
  std::size_t i = start + 2;
  if (i >= n) return fail(XmlError::UnexpectedEnd, start);
  if (!is(text_[i], kNameStart)) return fail(XmlError::BadName, start);
  while (i < n && is(text_[i], kName)) ++i;
  const std::string_view name = text_.substr(start + 2, i - start - 2);
  while (i < n && is(text_[i], kSpace)) ++i;
  if (i >= n) return fail(XmlError::UnexpectedEnd, start);
  if (text_[i] != '>') return fail(XmlError::BadName, start);
  if (open_.empty()) return fail(XmlError::UnmatchedEndTag, start);
  if (open_.back() != name) return fail(XmlError::EndTagMismatch, start);
  open_.pop_back();
  pos_ = i + 1;
  return XmlEvent{XmlEventKind::End, name, {}, start, pos_};
}

XmlEvent XmlReader::read_instruction(std::size_t start) {
  const std::size_t n = text_.size();
  std::size_t i = start + 2;
  if (i >= n) return fail(XmlError::UnexpectedEnd, start);
  if (!is(text_[i], kNameStart)) return fail(XmlError::BadName, start);
  while (i < n && is(text_[i], kName)) ++i;
  if (i >= n) return fail(XmlError::UnexpectedEnd, start);
  if (!is(text_[i], kSpace) && text_[i] != '?') return fail(XmlError::BadName, start);
  const std::string_view target = text_.substr(start + 2, i - start - 2);
  // The search starts at the byte after the target, which may itself be the "?" of the end, so
  // "<?a?>" reads with an empty body.
  const std::size_t close = find_text(text_, "?>", i);
  if (close == std::string_view::npos) return fail(XmlError::UnexpectedEnd, start);
  pos_ = close + 2;
  // Only the exact lower-case target makes a declaration; "XML" gives an ordinary instruction.
  const auto kind = target == "xml" ? XmlEventKind::Declaration : XmlEventKind::Instruction;
  return XmlEvent{kind, target, text_.substr(i, close - i), start, pos_};
}

XmlEvent XmlReader::read_bang(std::size_t start) {
  const std::string_view rest = text_.substr(start);
  constexpr std::string_view kComment = "<!--", kCData = "<![CDATA[", kDocType = "<!DOCTYPE";
  if (rest.starts_with(kComment)) {
    // Starting after the opener keeps its own dashes from serving as the end, so "<!-->" alone is
    // not a complete comment.
    const std::size_t close = find_text(text_, "-->", start + kComment.size());
    if (close == std::string_view::npos) return fail(XmlError::UnexpectedEnd, start);
    pos_ = close + 3;
    const std::size_t from = start + kComment.size();
    return XmlEvent{XmlEventKind::Comment, {}, text_.substr(from, close - from), start, pos_};
  }
  if (rest.starts_with(kCData)) {
    const std::size_t close = find_text(text_, "]]>", start + kCData.size());
    if (close == std::string_view::npos) return fail(XmlError::UnexpectedEnd, start);
    pos_ = close + 3;
    const std::size_t from = start + kCData.size();
    return XmlEvent{XmlEventKind::CData, {}, text_.substr(from, close - from), start, pos_};
  }
  if (rest.starts_with(kDocType)) return read_doctype(start);
  // Tells a cut-off text from wrong markup: when the text stops at "<!DOC" the end is unexpected,
  // while "<!ELEMENT" begins none of the three and is bad markup.
  for (std::string_view opener : {kComment, kCData, kDocType}) {
    if (opener.starts_with(rest)) return fail(XmlError::UnexpectedEnd, start);
  }
  return fail(XmlError::BadMarkup, start);
}

// The DOCTYPE is stepped over as a whole: quoted literals, an internal subset in
// brackets and the comments and instructions inside it are skipped without being
// read, so nothing it declares ever takes effect.
XmlEvent XmlReader::read_doctype(std::size_t start) {
  // Allows one declaration at most, and only before the first element.
  if (seen_element_ || seen_doctype_) return fail(XmlError::MisplacedDocType, start);
  const std::size_t n = text_.size();
  std::size_t i = start + 9;
  if (i >= n) return fail(XmlError::UnexpectedEnd, start);
  if (!is(text_[i], kSpace)) return fail(XmlError::BadMarkup, start);
  bool in_subset = false;
  for (;;) {
    if (i >= n) return fail(XmlError::UnexpectedEnd, start);
    const char b = text_[i];
    // Quoted literals are passed whole, so a ">" or a bracket inside one has no effect.
    if (b == '"' || b == '\'') {
      const std::size_t close = find_byte(text_, b, i + 1);
      if (close == std::string_view::npos) return fail(XmlError::UnexpectedEnd, start);
      i = close + 1;
      continue;
    }
    if (in_subset) {
      const std::string_view here = text_.substr(i);
      // Comments must be recognised before their content is scanned, or the apostrophe in a word
      // like "don't" would be taken for an opening quote.
      if (here.starts_with("<!--") || here.starts_with("<?")) {
        const bool comment = here.starts_with("<!--");
        const std::size_t close = find_text(text_, comment ? "-->" : "?>", i + (comment ? 4 : 2));
        if (close == std::string_view::npos) return fail(XmlError::UnexpectedEnd, start);
        i = close + (comment ? 3 : 2);
        continue;
      }
      // Inside the subset only "]" changes the state, so the ">" that closes an inner declaration
      // does not end the DOCTYPE. In <!DOCTYPE a [<!ENTITY b "c">]> the last ">" is the one that
      // counts.
      if (b == ']') in_subset = false;
    } else if (b == '[') {
      in_subset = true;
    } else if (b == '>') {
      break;
    }
    ++i;
  }
  seen_doctype_ = true;
  pos_ = i + 1;
  return XmlEvent{XmlEventKind::DocType, {}, text_.substr(start + 9, i - start - 9), start, pos_};
}

XmlEvent XmlReader::read_reference(std::size_t start) {
  const std::size_t n = text_.size();
  std::size_t i = start + 1;
  while (i < n && !is(text_[i], kRefStop)) ++i;
  // The name runs to the first byte that cannot stand in it, and that byte must be ";". Thus "a &
  // b" and "&;" are bad references. Whether the name means anything is left to xml_reference_text.
  if (i >= n) return fail(XmlError::UnexpectedEnd, start);
  if (text_[i] != ';' || i == start + 1) return fail(XmlError::BadReference, start);
  pos_ = i + 1;
  return XmlEvent{XmlEventKind::Reference, text_.substr(start + 1, i - start - 1), {}, start, pos_};
}

// ---- Attributes ------------------------------------------------------------------

XmlAttributes::XmlAttributes(std::string_view raw, bool check_repeats)
    : raw_(raw), check_repeats_(check_repeats) {}

// A handful of names is searched in a list; a tag with many attributes moves to a
// hash set so that a crafted tag cannot make the check quadratic.
bool XmlAttributes::seen_before(std::string_view name) {
  // insert reports whether the name was new, so a failed insert means a repeat. The set holds
  // views into the raw text, not copies.
  if (seen_many_) return !seen_many_->insert(name).second;
  for (std::size_t k = 0; k < seen_count_; ++k) {
    if (seen_[k].size == name.size() && std::memcmp(seen_[k].data, name.data(), name.size()) == 0) return true;
  }
  if (seen_count_ < std::size(seen_)) {
    seen_[seen_count_++] = Seen{name.data(), name.size()};
    return false;
  }
  // Reached when the list is full and the name is not in it. The listed names move over as well,
  // so that a later repeat of an early name is still found.
  seen_many_ = std::make_unique<std::unordered_set<std::string_view>>();
  for (const Seen& s : seen_) seen_many_->emplace(s.data, s.size);
  seen_many_->insert(name);
  return false;
}

// Reads one attribute and leaves its value raw, references included. A malformed attribute does
// not end the walk: pos_ moves past it, and the caller may go on with the next. When several
// things are wrong, the first one found is reported.
XmlAttributes::Step XmlAttributes::next(XmlAttribute& out) {
  const std::size_t n = raw_.size();
  std::size_t p = pos_;
  const std::size_t before = p;
  while (p < n && is(raw_[p], kSpace)) ++p;
  if (p >= n) {
    pos_ = p;
    return Step::End;
  }
  XmlAttrError err = XmlAttrError::None;
  // In a="1"b="2" the second attribute starts right where the first ended. It is still read to its
  // closing quote, then returned as malformed with its name and value filled in.
  if (need_space_ && p == before) err = XmlAttrError::NoSpace;
  need_space_ = true;

  const std::size_t name_start = p;
  // A digit fails this test although the loop below accepts it. A stray "=" gives an empty name,
  // which is bad as well.
  bool name_ok = is(raw_[p], kNameStart);
  while (p < n && is(raw_[p], kName)) ++p;
  if (p < n && !is(raw_[p], kSpace) && raw_[p] != '=') {
    name_ok = false;  // a byte no name may hold: the bad name runs on to "=" or white space
    while (p < n && !is(raw_[p], kSpace) && raw_[p] != '=') ++p;
  }
  // Filled in before the remaining checks, so a malformed attribute also carries its name.
  out = XmlAttribute{raw_.substr(name_start, p - name_start), {}, '"'};
  if (err == XmlAttrError::None && !name_ok) err = XmlAttrError::BadName;

  // Every failure leaves through here, with the place to resume; an error noted earlier takes
  // precedence over the one passed in.
  auto malformed = [&](XmlAttrError why, std::size_t resume) {
    pos_ = resume;
    error_ = err != XmlAttrError::None ? err : why;
    return Step::Malformed;
  };

  while (p < n && is(raw_[p], kSpace)) ++p;
  if (p >= n || raw_[p] != '=') {
    need_space_ = false;  // the white space before the next name is behind us
    return malformed(XmlAttrError::NoEquals, p);
  }
  ++p;
  while (p < n && is(raw_[p], kSpace)) ++p;
  if (p >= n) return malformed(XmlAttrError::NoValue, p);
  const char q = raw_[p];
  // An unquoted value is passed over up to the next white space, and out.value stays empty.
  if (q != '"' && q != '\'') {
    while (p < n && !is(raw_[p], kSpace)) ++p;
    return malformed(XmlAttrError::Unquoted, p);
  }
  const std::size_t close = find_byte(raw_, q, p + 1);
  // No later quote can close the value, so the rest of the text is given up and the following call
  // returns End.
  if (close == std::string_view::npos) return malformed(XmlAttrError::Unterminated, n);
  out.value = raw_.substr(p + 1, close - p - 1);
  out.quote = q;
  p = close + 1;

  if (err == XmlAttrError::None && out.value.find('<') != std::string_view::npos) {
    err = XmlAttrError::LessThan;
  }
  // The order of the tests matters: seen_before also records the name, so it must run even when
  // NoSpace or LessThan is already noted. Bad names are not recorded, and a repeat is reported
  // only if nothing else was wrong.
  if (check_repeats_ && err != XmlAttrError::BadName && seen_before(out.name) &&
      err == XmlAttrError::None) {
    err = XmlAttrError::Repeated;
  }
  if (err != XmlAttrError::None) return malformed(err, p);
  pos_ = p;
  error_ = XmlAttrError::None;
  return Step::Attribute;
}

// ---- Names and references --------------------------------------------------------

bool is_xml_name(std::string_view name) {
  // Works on byte classes, so "a1" and "w:p" pass while "1a" and an empty text do not.
  if (name.empty() || !is(name[0], kNameStart)) return false;
  for (char c : name) {
    if (!is(c, kName)) return false;
  }
  return true;
}

// The strict reading: only a lower-case "x" and no "+", unlike xml_unescape, which takes "#X41"
// and "#+65" too. Zero and surrogates give nothing.
std::optional<char32_t> resolve_char_ref(std::string_view name) {
  auto v = char_ref_value(name, /*upper_x=*/false, /*plus=*/false);
  if (!v || *v == 0 || !is_scalar(*v)) return std::nullopt;
  return static_cast<char32_t>(*v);
}

// Judges form, not meaning: any XML name passes, so "nbsp" is well formed although
// xml_reference_text gives an empty text for it.
bool is_well_formed_reference(std::string_view name) {
  if (is_xml_name(name)) return true;
  auto v = resolve_char_ref(name);
  if (!v) return false;
  const char32_t c = *v;
  // Narrower than resolve_char_ref, since XML permits no control characters here but tab, line
  // feed and carriage return, and neither U+FFFE nor U+FFFF. So "#1" resolves to a character but
  // is not well formed.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xFFFD && (c < 0xD800 || c > 0xDFFF)) ||
         c >= 0x10000;
}

// Takes the name without "&" and ";": "#38" and "amp" both give "&". An unknown name gives an
// empty text, which a caller must tell apart if it matters.
std::string xml_reference_text(std::string_view name) {
  std::string out;
  if (auto c = resolve_char_ref(name)) {
    append_utf8(out, *c);
  } else if (auto p = predefined_entity(name)) {
    out.push_back(static_cast<char>(*p));
  }
  return out;
}

// What cannot be resolved stays as written, so this never fails. The output is not read again:
// "&amp;lt;" becomes "&lt;" and not "<".
std::string xml_unescape(std::string_view text) {
  std::size_t amp = find_byte(text, '&', 0);
  if (amp == std::string_view::npos) return std::string(text);
  std::string out;
  // Enough for the whole result, because a reference is always longer than the UTF-8 bytes it
  // turns into.
  out.reserve(text.size());
  std::size_t i = 0;
  while (amp != std::string_view::npos) {
    out.append(text.substr(i, amp - i));
    // The ";" must stand within 10 bytes of the "&"; looking no further keeps a text
    // full of ampersands linear.
    const std::string_view window = text.substr(amp + 1, 10);
    // With the ";" inside the window, a name has at most 9 bytes: "#x0000041" is resolved, while
    // one more zero leaves the reference untouched.
    const std::size_t semi = window.find(';');
    bool done = false;
    if (semi != std::string_view::npos) {
      const std::string_view name = window.substr(0, semi);
      if (auto p = predefined_entity(name)) {
        out.push_back(static_cast<char>(*p));
        done = true;
      } else if (auto v = char_ref_value(name, /*upper_x=*/true, /*plus=*/true);
                 v && is_scalar(*v) && !is_unescape_control(*v)) {
        append_utf8(out, static_cast<char32_t>(*v));
        done = true;
      }
    }
    if (done) {
      // semi counts from the byte after "&". In "a&lt;b" amp is 1 and semi is 2, so copying
      // resumes at 5, the "b".
      i = amp + 1 + semi + 1;
    } else {
      out.push_back('&');
      // Steps over the "&" alone, so a reference starting within the window is still found:
      // "&&lt;" gives "&<".
      i = amp + 1;
    }
    amp = find_byte(text, '&', i);
  }
  out.append(text.substr(i));
  return out;
}

std::string xml_unescape_b(std::string_view text) { return xml_unescape(text); }

}  // namespace quelt::docx
