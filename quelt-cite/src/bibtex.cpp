/*
 * Turns BibTeX text into CSL items and a list of problems, going on after an error instead of
 * giving up. parse_bibtex finds each @ and drives a Reader, whose position both of them move; it
 * stores @string definitions in the reader and gathers the fields of each entry with their LaTeX
 * still in place. bibtex_to_csl then maps the type and fields, sending names through bibtex_names,
 * identifiers through verbatim_identifier and other text through latex_to_text. LaTeX has to stay
 * until that last step, because the braces decide where names split and which names are literal.
 */
#include "bibtex.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "text.hpp"

namespace quelt::cite {

std::string problem_text(const Problem& p) {
  return "Problem { line: " + std::to_string(p.line) + ", what: " + quote_text(p.what) + " }";
}

// ---------------------------------------------------------------- the reader

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Changes the bytes A to Z and leaves the rest alone, so UTF-8 sequences stay whole. 'A' is 65 and
// 'a' is 97, hence the 32.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// A cursor over the text. The methods leave pos just after what they consumed, and parse_bibtex
// also moves pos itself, so each method states where it expects to start.
class Reader {
 public:
  explicit Reader(std::string_view text) : t(text) {
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i] == '\n') newlines.push_back(i);
  }

  // A view, not a copy: the caller's text must outlive the reader.
  std::string_view t;
  std::size_t pos = 0;
  // Values of @string definitions under their lower-cased names. A definition has to come before
  // its use, since bare words are looked up as they are read.
  std::map<std::string, std::string> macros;
  // Offsets of the line feeds in ascending order, which the binary search in line_of relies on.
  std::vector<std::size_t> newlines;
  bool ran_to_end = false;  // the last value read had no closing quote or brace

  std::uint64_t line_of(std::size_t p) const {
    p = std::min(p, t.size());
    return 1 + static_cast<std::uint64_t>(std::lower_bound(newlines.begin(), newlines.end(), p) - newlines.begin());
  }
  bool at_end() const { return pos >= t.size(); }
  // Gives a NUL at the end of the text, which equals no bracket or comma, so callers can compare
  // without testing for the end first.
  char peek() const { return pos < t.size() ? t[pos] : '\0'; }
  void skip_ws() {
    while (std::size_t n = white_space_at(t, pos)) pos += n;
  }
  bool is_ws_here(std::size_t p) const { return white_space_at(t, p) != 0; }

  // One part of a value: quoted, braced or a bare word.
  std::optional<std::string> part() {
    skip_ws();
    if (at_end()) return std::nullopt;
    const char c = t[pos];
    // A quote inside braces does not end the value: "a {"} b" reads as a {"} b. The inner braces
    // are kept for the later steps.
    if (c == '"') {
      std::size_t i = pos + 1;
      int depth = 0;
      for (; i < t.size(); ++i) {
        char d = t[i];
        // Steps over the escaped character as well, so \" does not end the value and \{ does not
        // change the depth. A backslash as the last character pushes i past the size, which is why
        // the test after the loop is >= and not ==.
        if (d == '\\') {
          ++i;
          continue;
        }
        if (d == '{') ++depth;
        else if (d == '}') --depth;
        else if (d == '"' && depth == 0) break;
      }
      // With no closing quote the rest of the text becomes the value instead of a failure;
      // ran_to_end lets the caller report it.
      if (i >= t.size()) {
        ran_to_end = true;
        std::string v(t.substr(pos + 1));
        pos = t.size();
        return v;
      }
      std::string v(t.substr(pos + 1, i - pos - 1));
      pos = i + 1;
      return v;
    }
    if (c == '{') {
      std::size_t i = pos + 1;
      // The opening brace counts as depth 1, so {a {B} c} gives a {B} c: the outer pair is removed
      // and the inner one stays.
      int depth = 1;
      for (; i < t.size(); ++i) {
        char d = t[i];
        if (d == '\\') {
          ++i;
          continue;
        }
        if (d == '{') ++depth;
        else if (d == '}' && --depth == 0) break;
      }
      if (i >= t.size()) {
        ran_to_end = true;
        std::string v(t.substr(pos + 1));
        pos = t.size();
        return v;
      }
      std::string v(t.substr(pos + 1, i - pos - 1));
      pos = i + 1;
      return v;
    }
    // A bare word ends at white space, #, a comma or a closing bracket. If nothing stands there,
    // as in "year = ,", the part is missing and the field fails.
    std::size_t start = pos;
    while (pos < t.size() && !is_ws_here(pos) && t[pos] != '#' && t[pos] != ',' && t[pos] != ')' && t[pos] != '}')
      ++pos;
    std::string_view word = trim(t.substr(start, pos - start));
    if (word.empty()) return std::nullopt;
    // The lookup ignores case. A word with no definition stands for itself, which is how plain
    // numbers such as 2020 get through, and also month names such as jan, which issued_of
    // understands.
    auto m = macros.find(to_lower(word));
    if (m != macros.end()) return m->second;
    return std::string(word);
  }

  // One field: name, "=", value parts joined by "#".
  std::optional<std::pair<std::string, std::string>> field() {
    // Cleared here so that the flag speaks of this field and not of an earlier one.
    ran_to_end = false;
    skip_ws();
    std::size_t start = pos;
    while (pos < t.size() && !is_ws_here(pos) && t[pos] != '=') ++pos;
    std::string_view name = trim(t.substr(start, pos - start));
    if (name.empty()) return std::nullopt;
    skip_ws();
    // White space may stand between the name and the "=", but a second word may not: "foo bar = 1"
    // fails at the b.
    if (at_end() || t[pos] != '=') return std::nullopt;
    ++pos;
    std::string value;
    // Joined parts get no separator: "Jan" # " 2020" gives Jan 2020. A # with nothing after it
    // fails the whole field.
    for (;;) {
      auto p = part();
      if (!p) return std::nullopt;
      value += *p;
      // On success this leaves pos on the first character after the value that is not white space;
      // parse_bibtex expects a comma or a closing bracket there.
      skip_ws();
      if (!at_end() && t[pos] == '#') {
        ++pos;
        continue;
      }
      break;
    }
    return std::make_pair(std::string(name), std::move(value));
  }

  // Past the bracket that closes the group the position is in (depth 1), or to the end.
  void skip_to_close() {
    // Both kinds of bracket share one depth, and quotes and backslashes have no special meaning
    // here. The caller must already be past the opening bracket.
    int depth = 1;
    for (; pos < t.size(); ++pos) {
      char c = t[pos];
      if (c == '{' || c == '(') ++depth;
      else if ((c == '}' || c == ')') && --depth == 0) {
        ++pos;
        return;
      }
    }
  }

  // Past a group of one kind of bracket only (comments and preambles).
  void skip_group(char open, char close) {
    // Unlike skip_to_close, this starts on the opening bracket, at depth 0, and ignores the other
    // kind, so @comment{ a ) b } ends at the brace.
    int depth = 0;
    for (; pos < t.size(); ++pos) {
      if (t[pos] == open) ++depth;
      else if (t[pos] == close && --depth == 0) {
        ++pos;
        return;
      }
    }
  }
};

}  // namespace

// Each pass handles one @. The position moves to at least one past that @ before anything else, so
// the loop makes progress however broken the text is. Items and problems come out in the order
// they are met, and an entry with problems in its fields still gives an item.
BibtexResult parse_bibtex(std::string_view text) {
  BibtexResult out;
  Reader r(text);
  auto problem = [&](std::size_t at, std::string what) { out.problems.push_back({r.line_of(at), std::move(what)}); };
  for (;;) {
    // Text between entries is passed over without a problem, since the search goes straight to the
    // next @.
    std::size_t at = text.find('@', r.pos);
    if (at == std::string_view::npos) break;
    r.pos = at + 1;
    std::size_t type_start = r.pos;
    while (r.pos < text.size() && is_ascii_letter(text[r.pos])) ++r.pos;
    std::string type = ascii_lower(text.substr(type_start, r.pos - type_start));
    // Reported, but reading goes on: @{k, title={X}} still gives an item, and its empty type
    // becomes "document" in bibtex_to_csl.
    if (type.empty()) problem(at, "an @ with no entry type after it");
    if (type == "comment" || type == "preamble") {
      r.skip_ws();
      if (r.peek() == '{') r.skip_group('{', '}');
      else if (r.peek() == '(') r.skip_group('(', ')');
      // Without a bracket after the word nothing is skipped, so an @ later on the same line is
      // still looked at.
      continue;
    }
    if (type == "string") {
      r.skip_ws();
      if (r.at_end() || (r.peek() != '{' && r.peek() != '(')) {
        problem(r.pos, "an @string with no body");
        continue;
      }
      // Past the opening bracket, which puts the position at depth 1 as skip_to_close needs.
      ++r.pos;
      auto f = r.field();
      if (!f) {
        problem(r.pos, "an @string that is not a definition");
        continue;
      }
      // A later definition of the same name replaces the earlier one. Macros used inside the value
      // were already expanded by field(), so redefining them afterwards does not change this one.
      r.macros[to_lower(f->first)] = std::move(f->second);
      r.skip_to_close();
      continue;
    }
    // Taken before white space is skipped, so a missing body or key is reported on the line of the
    // entry type and not on the line of whatever follows.
    const std::size_t line_pos = r.pos;
    r.skip_ws();
    if (r.at_end() || (r.peek() != '{' && r.peek() != '(')) {
      problem(line_pos, "@" + type + " with no body");
      continue;
    }
    ++r.pos;
    r.skip_ws();
    std::size_t key_start = r.pos;
    while (r.pos < text.size() && text[r.pos] != ',' && text[r.pos] != ')' && text[r.pos] != '}') ++r.pos;
    BibtexEntry entry;
    entry.entry_type = type;
    entry.key = std::string(trim(text.substr(key_start, r.pos - key_start)));
    // An entry without a key is kept; its item gets an empty id.
    if (entry.key.empty()) problem(line_pos, "@" + type + " with no citation key");
    const std::string where = "@" + type + "{" + entry.key + "}";
    bool unreadable = false;
    // Each round starts on the comma before a field. The check for a closing bracket right after
    // it allows a trailing comma, as in "title = {X},}".
    while (r.peek() == ',') {
      ++r.pos;
      r.skip_ws();
      if (r.peek() == ')' || r.peek() == '}') break;
      std::size_t field_start = r.pos;
      auto f = r.field();
      if (!f) {
        problem(r.pos, "a field in " + where + " that could not be read");
        // The fields read so far are kept. The flag stops the check after the loop from reporting
        // the same spot a second time.
        unreadable = true;
        break;
      }
      // Reported where the field starts, because r.pos is by now at the end of the text and would
      // give a useless line.
      if (r.ran_to_end) problem(field_start, "a value in " + where + " runs to the end of the text");
      // Names are lower-cased, so Title and title are one field, and the last one given wins.
      entry.fields[to_lower(f->first)] = std::move(f->second);
    }
    // Whatever stands after the last value is skipped to the entry's end: say so, since
    // the fields after it are lost.
    if (!unreadable && !r.at_end() && r.peek() != ',' && r.peek() != ')' && r.peek() != '}')
      problem(r.pos, "a field in " + where + " is followed by text that is not a comma, so the rest of the entry was skipped");
    // Moves beyond the entry's closing bracket before the next search, so an @ in the skipped
    // remainder is not taken for a new entry.
    r.skip_to_close();
    out.items.push_back(bibtex_to_csl(entry));
  }
  return out;
}

// ---------------------------------------------------------------- LaTeX to text

namespace {

// Base letters and results, one base byte followed by the UTF-8 of its result.
const std::array<std::pair<char, std::vector<std::pair<char, const char*>>>, 11>& accents() {
  // Built on the first call. The array size must match the rows: with too few rows, the remaining
  // ones would have a NUL command and no pairs.
  static const std::array<std::pair<char, std::vector<std::pair<char, const char*>>>, 11> table = {{
      {'"', {{'a', "ä"}, {'e', "ë"}, {'i', "ï"}, {'o', "ö"}, {'u', "ü"}, {'y', "ÿ"}, {'A', "Ä"}, {'E', "Ë"},
             {'I', "Ï"}, {'O', "Ö"}, {'U', "Ü"}}},
      {'\'', {{'a', "á"}, {'e', "é"}, {'i', "í"}, {'o', "ó"}, {'u', "ú"}, {'y', "ý"}, {'c', "ć"}, {'n', "ń"},
              {'s', "ś"}, {'z', "ź"}, {'A', "Á"}, {'E', "É"}, {'I', "Í"}, {'O', "Ó"}, {'U', "Ú"}, {'C', "Ć"},
              {'N', "Ń"}, {'S', "Ś"}, {'Z', "Ź"}}},
      {'`', {{'a', "à"}, {'e', "è"}, {'i', "ì"}, {'o', "ò"}, {'u', "ù"}, {'A', "À"}, {'E', "È"}, {'I', "Ì"},
             {'O', "Ò"}, {'U', "Ù"}}},
      {'^', {{'a', "â"}, {'e', "ê"}, {'i', "î"}, {'o', "ô"}, {'u', "û"}, {'A', "Â"}, {'E', "Ê"}, {'I', "Î"},
             {'O', "Ô"}, {'U', "Û"}}},
      {'~', {{'a', "ã"}, {'n', "ñ"}, {'o', "õ"}, {'A', "Ã"}, {'N', "Ñ"}, {'O', "Õ"}}},
      {'c', {{'c', "ç"}, {'C', "Ç"}, {'s', "ş"}, {'S', "Ş"}}},
      {'v', {{'c', "č"}, {'s', "š"}, {'z', "ž"}, {'r', "ř"}, {'C', "Č"}, {'S', "Š"}, {'Z', "Ž"}, {'R', "Ř"}}},
      {'=', {{'a', "ā"}, {'e', "ē"}, {'i', "ī"}, {'o', "ō"}, {'u', "ū"}}},
      {'.', {{'z', "ż"}, {'Z', "Ż"}, {'e', "ė"}, {'E', "Ė"}}},
      {'u', {{'a', "ă"}, {'g', "ğ"}, {'A', "Ă"}, {'G', "Ğ"}}},
      {'H', {{'o', "ő"}, {'u', "ű"}, {'O', "Ő"}, {'U', "Ű"}}},
  }};
  return table;
}

// One fixed replacement in latex_to_text. The flag makes a command such as \o match when no
// further letter follows, so it does not fire inside \oe or \omega, whatever the order of the
// rows.
struct Replacement {
  std::string_view text;
  std::string_view becomes;
  bool letters;  // the part after the backslash is all letters
};
constexpr Replacement kReplacements[] = {
    {"\\ss", "ß", true},   {"\\ae", "æ", true},   {"\\AE", "Æ", true},   {"\\oe", "œ", true},
    {"\\OE", "Œ", true},   {"\\o", "ø", true},    {"\\O", "Ø", true},    {"\\aa", "å", true},
    {"\\AA", "Å", true},   {"\\l", "ł", true},    {"\\L", "Ł", true},    {"\\i", "ı", true},
    {"\\&", "&", false},   {"\\%", "%", false},   {"\\$", "$", false},   {"\\#", "#", false},
    {"\\_", "_", false},   {"\\{", "{", false},   {"\\}", "}", false},   {"\\textbackslash{}", "\\", false},
    {"\\textasciitilde{}", "~", false},
};

// Beyond ASCII the character is decoded, so an accented letter after a command also counts as
// continuing it. Past the end the answer is false, which lets a command end the text.
bool letter_at(std::string_view s, std::size_t p) {
  if (p >= s.size()) return false;
  const char c = s[p];
  if (is_ascii_letter(c)) return true;
  if (static_cast<unsigned char>(c) < 0x80) return false;
  std::size_t len;
  return is_alphabetic(decode_at(s, p, len));
}

// Null means the table has no such pair, for example an umlaut on x; latex_to_text then tries the
// other replacements.
const char* accented(char command, char base) {
  for (const auto& [cmd, pairs] : accents())
    if (cmd == command) {
      for (const auto& [b, r] : pairs)
        if (b == base) return r;
      return nullptr;
    }
  return nullptr;
}

bool is_accent_command(char c) {
  for (const auto& [cmd, pairs] : accents())
    if (cmd == c) return true;
  return false;
}

// Runs of white space become one space; the ends are trimmed.
std::string collapse_ws(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // A space is written when the next visible character arrives, not when the white space is seen.
  // A run at the end is therefore never written, and one at the start is ignored because out is
  // still empty.
  bool pending = false;
  for (std::size_t i = 0; i < s.size();) {
    if (std::size_t n = white_space_at(s, i)) {
      pending = !out.empty();
      i += n;
      continue;
    }
    if (pending) out += ' ';
    pending = false;
    out += s[i++];
  }
  return out;
}

}  // namespace

std::string latex_to_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\\') {
      // Accents are tried first, in two forms: \'{e} takes 5 bytes and \'e takes 3. If the table
      // has no result for the base letter, control falls through to the fixed replacements.
      if (i + 2 < s.size() && is_accent_command(s[i + 1])) {
        const char cmd = s[i + 1];
        if (s[i + 2] == '{') {
          if (i + 4 < s.size() && s[i + 4] == '}')
            if (const char* r = accented(cmd, s[i + 3])) {
              out += r;
              i += 5;
              continue;
            }
        } else if (const char* r = accented(cmd, s[i + 2])) {
          out += r;
          i += 3;
          continue;
        }
      }
      bool matched = false;
      for (const auto& row : kReplacements) {
        if (!s.substr(i).starts_with(row.text)) continue;
        if (row.letters && letter_at(s, i + row.text.size())) continue;
        out += row.becomes;
        i += row.text.size();
        // One space after a letter command belongs to the command, so "Stra\ss e" becomes
        // "Straße".
        if (row.letters && i < s.size() && s[i] == ' ') ++i;
        matched = true;
        break;
      }
      // An unknown command keeps its backslash and its letters are then copied as ordinary text:
      // \emph{x} becomes \emphx.
      if (!matched) {
        out += '\\';
        ++i;
      }
      continue;
    }
    // Three hyphens must be tested before two, or "---" would become an en dash and a hyphen.
    if (c == '-' && s.substr(i).starts_with("---")) {
      out += "—";
      i += 3;
    } else if (c == '-' && s.substr(i).starts_with("--")) {
      out += "–";
      i += 2;
    } else if (c == '{' || c == '}') {
      // Grouping braces vanish. Escaped ones do not reach this branch, since the backslash branch
      // has already turned them into plain characters.
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  // Collapsing comes last because removed braces can leave spaces side by side, as in "a { b }".
  return collapse_ws(out);
}

// Used for identifiers instead of latex_to_text, which would turn "--" into a dash and drop braces
// inside a DOI or URL. Enclosing braces are peeled off, and \_, \% and \& lose their backslash;
// the rest is copied byte for byte.
std::string verbatim_identifier(std::string_view raw) {
  std::string_view t = trim(raw);
  while (t.size() >= 2 && t.front() == '{' && t.back() == '}') t = trim(t.substr(1, t.size() - 2));
  std::string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == '_' || t[i + 1] == '%' || t[i + 1] == '&')) {
      out += t[++i];
      continue;
    }
    out += t[i];
  }
  return out;
}

// ---------------------------------------------------------------- names

namespace {

// The words are views into s, so s must outlive the result. Blank text gives an empty list.
std::vector<std::string_view> words_of(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (std::size_t n = white_space_at(s, i)) i += n;
    if (i >= s.size()) break;
    std::size_t start = i;
    while (i < s.size() && !white_space_at(s, i)) ++i;
    out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Joins the half-open range from..to with single spaces; an empty range gives an empty string.
std::string join(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t k = from; k < to; ++k) {
    if (k > from) out += ' ';
    out += words[k];
  }
  return out;
}

bool starts_lower(std::string_view w) {
  if (w.empty()) return false;
  if (w[0] >= 'a' && w[0] <= 'z') return true;
  if (static_cast<unsigned char>(w[0]) < 0x80) return false;
  std::size_t len;
  return is_lowercase(decode_at(w, 0, len));
}

constexpr std::string_view kParticles[] = {"de",  "di",  "da",  "du",  "la",  "le",  "zu",  "am",
                                           "af",  "av",  "della", "von", "van", "der", "den", "del",
                                           "dos", "ten", "ter", "aus", "zur", "vom", "auf"};

// A lower-case word must be in the list exactly. Of the capitalised forms, Van, Von, Der and Den
// always count, while De counts just after a word ending in a full stop, as in "J. De", since it
// may otherwise be part of a name.
bool is_particle(const std::vector<std::string_view>& words, std::size_t k) {
  std::string_view w = words[k];
  if (starts_lower(w)) return std::find(std::begin(kParticles), std::end(kParticles), w) != std::end(kParticles);
  std::string low = to_lower(w);
  if (low == "van" || low == "von" || low == "der" || low == "den") return true;
  return low == "de" && k > 0 && words[k - 1].ends_with('.');
}

}  // namespace

// Moves particles from the end of the given name into their own variable. For family "Berg" and
// given "Jan van den", cut goes from 3 to 1, leaving given "Jan" and particle "van den". The cut
// never goes below 1, so the first word stays a given name even if it looks like a particle.
Value split_particles(const std::string& family, const std::string& given) {
  auto words = words_of(given);
  std::size_t cut = words.size();
  while (cut >= 2 && is_particle(words, cut - 1)) --cut;
  if (cut == words.size())
    return Value::object({{"family", Value(family)}, {"given", Value(given)}});
  return Value::object({{"family", Value(family)},
                        {"given", Value(join(words, 0, cut))},
                        {"non-dropping-particle", Value(join(words, cut, words.size()))}});
}

// Expects a trimmed, non-empty name with its braces intact. The order of the tests matters: a
// fully braced name is literal, so a comma inside {Smith, Jones Ltd} must not split it.
Value bibtex_name(std::string_view name) {
  if (ascii_lower(name) == "others") return Value::object({{"literal", Value("others")}});
  if (name.size() > 1 && name.front() == '{' && name.back() == '}')
    return Value::object({{"literal", Value(latex_to_text(name.substr(1, name.size() - 2)))}});
  // Family before the first comma, given after it. "van den Berg, Jan" keeps "van den Berg" as the
  // family, while "Berg, Jan van den" gets its particle from split_particles.
  if (auto comma = name.find(','); comma != std::string_view::npos)
    return split_particles(latex_to_text(trim(name.substr(0, comma))), latex_to_text(trim(name.substr(comma + 1))));
  auto words = words_of(name);
  if (words.size() <= 1) return Value::object({{"family", Value(latex_to_text(name))}});
  // Without a comma the last word is the family, extended backwards over lower-case words but
  // never over the first word. "Ludwig van Beethoven" gives family "van Beethoven"; in "Jan Van
  // Berg" the capital stops the walk, and split_particles takes "Van" from the given part.
  std::size_t family_start = words.size() - 1;
  while (family_start > 1 && starts_lower(words[family_start - 1])) --family_start;
  return split_particles(latex_to_text(join(words, family_start, words.size())),
                         latex_to_text(join(words, 0, family_start)));
}

// Splits at the word "and", in any case, when it stands outside braces with white space on both
// sides. "{Barnes and Noble} and Smith" is two names, and "Anderson" is not cut.
std::vector<Value> bibtex_names(std::string_view raw) {
  std::vector<std::string_view> names;
  int depth = 0;
  std::size_t start = 0, i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '{') ++depth;
    else if (c == '}') --depth;
    if (depth == 0) {
      if (std::size_t n = white_space_at(raw, i)) {
        std::size_t a = i + n;
        if (a + 3 <= raw.size() && ascii_lower(raw.substr(a, 3)) == "and" && white_space_at(raw, a + 3)) {
          names.push_back(raw.substr(start, i - start));
          start = a + 3;
          // Stops on the white space after "and" instead of passing it, so "A and and B" finds the
          // second "and" too. The empty name between them is dropped below.
          i = a + 3;
          continue;
        }
        i += n;
        continue;
      }
    }
    ++i;
  }
  names.push_back(raw.substr(start));
  std::vector<Value> out;
  for (auto n : names) {
    std::string_view t = trim(n);
    if (!t.empty()) out.push_back(bibtex_name(t));
  }
  return out;
}

// ---------------------------------------------------------------- entry to CSL item

namespace {

constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    {"article", "article-journal"}, {"book", "book"},          {"booklet", "pamphlet"},
    {"conference", "paper-conference"}, {"inbook", "chapter"}, {"incollection", "chapter"},
    {"inproceedings", "paper-conference"}, {"manual", "report"}, {"mastersthesis", "thesis"},
    {"misc", "document"},           {"phdthesis", "thesis"},   {"proceedings", "book"},
    {"techreport", "report"},       {"unpublished", "manuscript"},
};

// Several fields share one CSL variable; bibtex_to_csl decides which gets it. Note that BibTeX's
// number is the CSL issue, and eprint takes the CSL number.
constexpr std::pair<std::string_view, std::string_view> kFieldMap[] = {
    {"title", "title"},          {"journal", "container-title"}, {"journaltitle", "container-title"},
    {"booktitle", "container-title"}, {"volume", "volume"},     {"number", "issue"},
    {"eprint", "number"},        {"pages", "page"},             {"publisher", "publisher"},
    {"school", "publisher"},     {"institution", "publisher"},  {"organization", "publisher"},
    {"address", "publisher-place"}, {"location", "publisher-place"}, {"edition", "edition"},
    {"chapter", "chapter-number"}, {"series", "collection-title"}, {"doi", "DOI"},
    {"url", "URL"},              {"isbn", "ISBN"},              {"issn", "ISSN"},
    {"note", "note"},            {"language", "language"},      {"abstract", "abstract"},
};

bool is_identifier_field(std::string_view f) {
  return f == "doi" || f == "url" || f == "isbn" || f == "issn" || f == "eprint";
}

// The whole trimmed text must be one integer: "+7" gives 7, while "2020a" and "" give nothing.
std::optional<std::int64_t> read_int(std::string_view s) {
  s = trim(s);
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // The wider type lets the magnitude reach 2^63, which is valid with a minus sign. The check
  // after each digit keeps v from overflowing on long input; a positive 2^63 is refused after the
  // loop.
  unsigned __int128 v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > (static_cast<unsigned __int128>(1) << 63)) return std::nullopt;
  }
  if (!neg && v > static_cast<unsigned __int128>(INT64_MAX)) return std::nullopt;
  return neg ? static_cast<std::int64_t>(-static_cast<__int128>(v)) : static_cast<std::int64_t>(v);
}

// A date with at least one readable number wins over year and month. "2020-05-17" gives the parts
// 2020, 5, 17; pieces that are not integers are left out.
std::optional<Value> issued_of(const std::map<std::string, std::string>& fields) {
  std::vector<Value> parts;
  if (auto d = fields.find("date"); d != fields.end()) {
    std::string_view raw = d->second;
    std::size_t start = 0;
    for (int piece = 0; piece < 3; ++piece) {
      std::size_t cut = raw.find_first_of("-/", start);
      std::string_view p = raw.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
      if (auto n = read_int(p)) parts.emplace_back(*n);
      if (cut == std::string_view::npos) break;
      start = cut + 1;
    }
  }
  if (parts.empty()) {
    // A month means nothing without a year, so a missing or unreadable year gives no date at all.
    auto y = fields.find("year");
    if (y == fields.end()) return std::nullopt;
    auto year = read_int(y->second);
    if (!year) return std::nullopt;
    parts.emplace_back(*year);
    if (auto m = fields.find("month"); m != fields.end()) {
      std::string month = to_lower(trim(m->second));
      // A numeric month outside 1 to 12 is dropped and the year kept. Otherwise the first three
      // letters decide, so "sep" and "September" both give 9.
      if (auto n = read_int(month)) {
        if (*n >= 1 && *n <= 12) parts.emplace_back(*n);
      } else if (month.size() > 2) {
        static constexpr std::string_view names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};
        for (int k = 0; k < 12; ++k)
          if (month.compare(0, 3, names[k]) == 0) {
            parts.emplace_back(static_cast<std::int64_t>(k + 1));
            break;
          }
      }
    }
  }
  // The outer array holds one date, itself an array of one to three numbers.
  return Value::object({{"date-parts", Value::array({Value::array(std::move(parts))})}});
}

}  // namespace

// Builds one item from the raw fields. Type names not in the table become "document".
ValueMap bibtex_to_csl(const BibtexEntry& entry) {
  ValueMap item;
  item["id"] = Value(entry.key);
  std::string_view type = "document";
  for (const auto& [b, c] : kTypes)
    if (b == entry.entry_type) type = c;
  item["type"] = Value(type);
  for (const auto& [name, raw] : entry.fields) {
    // Year, date and month make one variable together, so issued_of reads them after the loop.
    if (name == "year" || name == "date" || name == "month") continue;
    if (name == "author" || name == "editor") {
      auto names = bibtex_names(raw);
      if (!names.empty()) item[name] = Value::array(std::move(names));
      continue;
    }
    if (name == "keywords") {
      std::vector<Value> words;
      std::size_t start = 0;
      for (;;) {
        // Commas and semicolons both separate keywords, and empty pieces are dropped: "a, b;;c"
        // gives a, b and c.
        std::size_t cut = raw.find_first_of(",;", start);
        std::string piece = latex_to_text(trim(std::string_view(raw).substr(
            start, cut == std::string::npos ? std::string::npos : cut - start)));
        if (!piece.empty()) words.emplace_back(std::move(piece));
        if (cut == std::string::npos) break;
        start = cut + 1;
      }
      if (!words.empty()) item["keyword"] = Value::array(std::move(words));
      continue;
    }
    if (name == "crossref") {
      // Kept as a plain value; no fields are taken over from the entry it names.
      item["crossref"] = Value(latex_to_text(raw));
      continue;
    }
    const std::string_view* variable = nullptr;
    for (const auto& [b, c] : kFieldMap)
      if (b == name) variable = &c;
    std::string value = is_identifier_field(name) ? verbatim_identifier(raw) : latex_to_text(raw);
    // The map yields fields in alphabetical order, so the first name in that order takes a shared
    // variable. With both institution and publisher present, institution becomes "publisher" and
    // the other is kept as "bibtex-publisher". Fields the table does not know get the same prefix,
    // so their text is not lost.
    if (variable && !item.count(std::string(*variable))) item[std::string(*variable)] = Value(std::move(value));
    else item["bibtex-" + name] = Value(std::move(value));
  }
  if (auto issued = issued_of(entry.fields)) item["issued"] = std::move(*issued);
  return item;
}

}  // namespace quelt::cite
