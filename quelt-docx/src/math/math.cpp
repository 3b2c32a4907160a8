/*
 * Converts Office Math (OMML) XML into LaTeX strings. read_omml builds a tree of MathNode values,
 * and a Converter then walks it, putting the LaTeX of an element together from that of its
 * children. Neighbouring runs are converted as a group, because where a word or function name ends
 * can depend on the run beside it. One OmmlContext goes along on the walk, to count the places
 * where the LaTeX only comes close and to tell an equation array's row that alignment marks
 * matter. Input nested too deeply is not walked at all and comes out as its characters. Separate
 * functions charge an equation's size to a total owned by the caller.
 */
#include "math/math.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

// One node of an equation: an element (name as written, attributes unescaped,
// children) or a piece of character data.
struct MathNode {
  // Decides which fields count: a text node uses text alone, an element everything but text.
  bool is_text = false;
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<MathNode> children;
  std::string text;
};

struct OmmlContext {
  // Added to by the conversions that lose something, and handed to the caller of read_omml at the
  // end.
  std::uint64_t lossy_count = 0;
  // Set just before the content of an equation array's row is converted, and taken back by the
  // first call of Converter::children, so that nested content does not see it.
  bool eqarr_row = false;
};

// ---- Tables ---------------------------------------------------------------------------

const std::vector<std::string_view> kFunctionNames = {
    "sin", "cos", "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "log", "ln", "lg",
    "exp", "lim", "max", "min", "sup", "inf", "det", "dim", "ker", "deg", "gcd", "arg", "Pr", "mod"};

// Follows LaTeX's letter shapes: U+03B5 is \varepsilon and U+03F5 is \epsilon, and in the same way
// U+03C6 is \varphi and U+03D5 is \phi. A Greek letter missing here, such as omicron, is written
// as itself.
const std::vector<std::pair<char32_t, std::string_view>> kGreek = {
    {0x03B1, "alpha"},   {0x03B2, "beta"},    {0x03B3, "gamma"},   {0x03B4, "delta"},      {0x03B5, "varepsilon"},
    {0x03F5, "epsilon"}, {0x03B6, "zeta"},    {0x03B7, "eta"},     {0x03B8, "theta"},      {0x03D1, "vartheta"},
    {0x03B9, "iota"},    {0x03BA, "kappa"},   {0x03BB, "lambda"},  {0x03BC, "mu"},         {0x03BD, "nu"},
    {0x03BE, "xi"},      {0x03C0, "pi"},      {0x03D6, "varpi"},   {0x03C1, "rho"},        {0x03F1, "varrho"},
    {0x03C3, "sigma"},   {0x03C2, "varsigma"}, {0x03C4, "tau"},    {0x03C5, "upsilon"},    {0x03C6, "varphi"},
    {0x03D5, "phi"},     {0x03C7, "chi"},     {0x03C8, "psi"},     {0x03C9, "omega"},      {0x0393, "Gamma"},
    {0x0394, "Delta"},   {0x0398, "Theta"},   {0x039B, "Lambda"},  {0x039E, "Xi"},         {0x03A0, "Pi"},
    {0x03A3, "Sigma"},   {0x03A5, "Upsilon"}, {0x03A6, "Phi"},     {0x03A8, "Psi"},        {0x03A9, "Omega"}};

bool is_function_name(std::string_view word) {
  for (std::string_view f : kFunctionNames)
    if (f == word) return true;
  return false;
}

// ---- The tree -------------------------------------------------------------------------

MathNode node_from_start(const XmlEvent& tag) {
  MathNode node;
  node.name = utf8_lossy(tag.name);
  XmlAttributes attrs(tag);
  XmlAttribute a;
  for (;;) {
    const auto step = attrs.next(a);
    if (step == XmlAttributes::Step::End) break;
    if (step == XmlAttributes::Step::Malformed) continue;
    node.attributes.emplace_back(utf8_lossy(a.name), xml_unescape(utf8_lossy(a.value)));
  }
  return node;
}

MathNode text_node(std::string text) {
  MathNode node;
  node.is_text = true;
  node.text = std::move(text);
  return node;
}

// The top-level nodes; `too_deep` when the element nesting passed the limit (the
// nodes then hold what was read so far).
std::vector<MathNode> read_tree(std::string_view xml, bool& too_deep) {
  XmlReader reader(xml);
  // The first entry is a nameless root that collects the top-level nodes. The size is therefore
  // one more than the number of open elements, and back() exists at every step.
  std::vector<MathNode> stack(1);
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) break;
    if (e.kind == XmlEventKind::Start) {
      // kMaxMathDepth elements may be open at once; the next start tag ends the reading.
      // Converting and destroying the tree both recurse as deep as it goes, so this also bounds
      // the use of the call stack.
      if (stack.size() > kMaxMathDepth) {
        too_deep = true;
        break;
      }
      stack.push_back(node_from_start(e));
    } else if (e.kind == XmlEventKind::End) {
      // An end tag with nothing open is ignored, which keeps the root on the stack.
      if (stack.size() > 1) {
        MathNode done = std::move(stack.back());
        stack.pop_back();
        stack.back().children.push_back(std::move(done));
      }
    } else if (e.kind == XmlEventKind::Empty) {
      stack.back().children.push_back(node_from_start(e));
    } else if (e.kind == XmlEventKind::Text) {
      stack.back().children.push_back(text_node(utf8_lossy(e.body)));
    } else if (e.kind == XmlEventKind::Reference) {
      stack.back().children.push_back(text_node(xml_reference_text(e.name)));
    }
  }
  // Elements still open when reading stops are closed from the inside out, so their content is
  // kept.
  while (stack.size() > 1) {
    MathNode done = std::move(stack.back());
    stack.pop_back();
    stack.back().children.push_back(std::move(done));
  }
  return std::move(stack.front().children);
}

// First match among the direct children, as a pointer into the tree; deeper levels are not
// searched.
const MathNode* child_named(const MathNode& el, std::string_view name) {
  for (const MathNode& c : el.children)
    if (!c.is_text && c.name == name) return &c;
  return nullptr;
}

const std::string* attribute(const MathNode& el, std::string_view name) {
  for (const auto& [n, v] : el.attributes)
    if (n == name) return &v;
  return nullptr;
}

// Reads the m:val of el/prop/child, for instance m:f, m:fPr, m:type. nullopt means that some step
// of the path is missing, while an m:val that is present but empty comes back as an empty string.
// Delimiters depend on that difference.
std::optional<std::string> prop_val(const MathNode& el, std::string_view prop, std::string_view child) {
  const MathNode* p = child_named(el, prop);
  if (!p) return std::nullopt;
  const MathNode* c = child_named(*p, child);
  if (!c) return std::nullopt;
  const std::string* v = attribute(*c, "m:val");
  if (!v) return std::nullopt;
  return *v;
}

// A flag element without m:val counts as on, so a bare m:degHide hides the degree, while m:val="0"
// does not.
bool prop_on(const MathNode& el, std::string_view prop, std::string_view flag) {
  if (auto v = prop_val(el, prop, flag)) return *v == "1" || *v == "on" || *v == "true";
  const MathNode* p = child_named(el, prop);
  return p && child_named(*p, flag);
}

// Goes by the ending alone, so it covers m:rPr, m:fPr, m:dPr and the like without a list.
bool is_property_element(const MathNode& n) { return !n.is_text && n.name.size() >= 2 && n.name.ends_with("Pr"); }

// ---- Characters and runs --------------------------------------------------------------

std::string char_latex(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_utf8(text, pos);
    bool greek = false;
    for (const auto& [g, name] : kGreek) {
      if (g == c) {
        out += '\\';
        out += name;
        out += ' ';
        greek = true;
        break;
      }
    }
    if (greek) continue;
    switch (c) {
      case '#': case '$': case '%': case '&': case '{': case '}':
        out += '\\';
        out += static_cast<char>(c);
        break;
      case 0x2212:
        out += '-';
        break;
      // These would start a command or change the structure of the formula, so they are dropped.
      case '\\': case '^': case '_': case '~':
        break;
      default:
        out += text.substr(start, pos - start);
    }
  }
  return out;
}

// The result stands right after \left or \right, which must have a delimiter. An empty or unknown
// one therefore becomes ".", LaTeX's invisible delimiter.
std::string delimiter_latex(std::string_view v) {
  if (v.size() == 1 && std::string_view("()/<>[]|").find(v[0]) != std::string_view::npos) return std::string(v);
  if (v == "\\") return "\\backslash";
  if (v == "{") return "\\{";
  if (v == "}") return "\\}";
  if (v == "\u27E8" || v == "\u2329") return "\\langle";
  if (v == "\u27E9" || v == "\u232A") return "\\rangle";
  if (v == "\u2016") return "\\Vert";
  if (v == "\u230A") return "\\lfloor";
  if (v == "\u230B") return "\\rfloor";
  if (v == "\u2308") return "\\lceil";
  if (v == "\u2309") return "\\rceil";
  return ".";
}

// Keeps a command at the end of out from swallowing the next letter: "\right\rangle" followed by
// "x" gets a space between them. The walk back over the letters finds the backslash; if there is
// none, as after "ab", nothing is inserted.
void push_str(std::string& out, std::string_view piece) {
  if (!piece.empty() && is_ascii_letter(piece.front())) {
    std::size_t k = out.size();
    while (k > 0 && is_ascii_letter(out[k - 1])) --k;
    if (k < out.size() && k > 0 && out[k - 1] == '\\') out += ' ';
  }
  out += piece;
}

// Takes only text directly inside m:t or w:t, so white space between the tags of a run does not
// count.
std::string text_of(const MathNode& run) {
  std::string t;
  for (const MathNode& c : run.children) {
    if (c.is_text || (c.name != "m:t" && c.name != "w:t")) continue;
    for (const MathNode& x : c.children)
      if (x.is_text) t += x.text;
  }
  return t;
}

// m:nor marks a run as ordinary text and counts as set unless its m:val is "0".
bool is_normal_text(const MathNode& run) {
  const MathNode* pr = child_named(run, "m:rPr");
  if (!pr) return false;
  const MathNode* nor = child_named(*pr, "m:nor");
  if (!nor) return false;
  const std::string* v = attribute(*nor, "m:val");
  return !(v && *v == "0");
}

// Only the m:sty values "p" and "b" are upright. A run that says nothing is not, as math letters
// are italic by default.
bool is_upright(const MathNode& run) {
  const MathNode* pr = child_named(run, "m:rPr");
  if (!pr) return false;
  const MathNode* sty = child_named(*pr, "m:sty");
  if (!sty) return false;
  const std::string* v = attribute(*sty, "m:val");
  return v && (*v == "p" || *v == "b");
}

// A function name becomes a command whatever its style. Otherwise an upright word of two letters
// or more gets \mathrm, so "kg" gives "\mathrm{kg}", and a single letter stays bare.
std::string word_latex(bool upright, std::string_view word) {
  if (is_function_name(word)) return "\\" + std::string(word) + " ";
  if (upright && word.size() >= 2) return "\\mathrm{" + std::string(word) + "}";
  return std::string(word);
}

// Gathers ASCII letters into words and sends every other code point through char_latex. An upright
// "2kg" gives "2\mathrm{kg}".
std::string run_latex(const MathNode& run) {
  const std::string t = text_of(run);
  if (t.empty()) return {};
  if (is_normal_text(run)) {
    std::string inner;
    // Going byte by byte is sound here: the bytes of a multi-byte UTF-8 character are never equal
    // to an ASCII one.
    for (char c : t)
      if (c != '\\' && c != '{' && c != '}') inner += c;
    return "\\text{" + inner + "}";
  }
  const bool upright = is_upright(run);
  std::string out, word;
  std::size_t pos = 0;
  while (pos < t.size()) {
    if (is_ascii_letter(t[pos])) {
      word += t[pos++];
      continue;
    }
    if (!word.empty()) out += word_latex(upright, std::exchange(word, {}));
    const std::size_t start = pos;
    next_utf8(t, pos);
    out += char_latex(t.substr(start, pos - start));
  }
  if (!word.empty()) out += word_latex(upright, word);
  return out;
}

// The views point into t, which has to outlive them and stay unchanged.
std::vector<std::string_view> ascii_words(std::string_view t) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < t.size()) {
    if (!is_ascii_letter(t[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < t.size() && is_ascii_letter(t[j])) ++j;
    words.push_back(t.substr(i, j - i));
    i = j;
  }
  return words;
}

enum class SegKind { Word, Space, Other };
struct Segment {
  SegKind kind;
  std::string_view text;
};

// Cuts t into views that cover it without gaps: letters and spaces in the longest stretches,
// anything else one code point at a time. Two Space segments are therefore never neighbours, and
// neither are two Word segments.
std::vector<Segment> segments_of(std::string_view t) {
  std::vector<Segment> out;
  std::size_t i = 0;
  auto space_at = [&](std::size_t at, std::size_t& len) {
    if (t[at] == ' ') {
      len = 1;
      return true;
    }
    // The no-break space takes two bytes in UTF-8, hence the length handed back to the caller.
    if (t.substr(at, 2) == "\u00A0") {
      len = 2;
      return true;
    }
    return false;
  };
  while (i < t.size()) {
    std::size_t len = 0;
    if (is_ascii_letter(t[i])) {
      std::size_t j = i;
      while (j < t.size() && is_ascii_letter(t[j])) ++j;
      out.push_back({SegKind::Word, t.substr(i, j - i)});
      i = j;
    } else if (space_at(i, len)) {
      std::size_t j = i;
      while (j < t.size() && space_at(j, len)) j += len;
      out.push_back({SegKind::Space, t.substr(i, j - i)});
      i = j;
    } else {
      std::size_t j = i;
      next_utf8(t, j);
      out.push_back({SegKind::Other, t.substr(i, j - i)});
      i = j;
    }
  }
  return out;
}

std::string runs_latex(const std::vector<const MathNode*>& runs) {
  // An upright function name followed by a run that is not upright is the function and
  // its argument, not one word: "sin" then "x" reads "\sin x", not "\text{sinx}".
  std::string upright_text;
  for (std::size_t k = 1; k < runs.size(); ++k) {
    const bool upright_before = is_upright(*runs[k - 1]);
    // Holds the text of the unbroken stretch of upright runs before k, so a name spread over
    // several runs, "arc" and "sin", is still recognised.
    upright_text = upright_before ? upright_text + text_of(*runs[k - 1]) : std::string();
    if (!upright_before || is_upright(*runs[k])) continue;
    const auto words = ascii_words(upright_text);
    // The name has to be the very end of the upright text. After "sin(" there is no split.
    if (words.empty() || !is_function_name(words.back()) || !upright_text.ends_with(words.back())) continue;
    const std::vector<const MathNode*> head(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(k));
    const std::vector<const MathNode*> tail(runs.begin() + static_cast<std::ptrdiff_t>(k), runs.end());
    // Both parts are shorter than runs, so the recursion ends.
    return runs_latex(head) + runs_latex(tail);
  }
  // A lone run is converted directly unless it has several words, or one word of four letters or
  // more that is no function name. "x+1" goes this way, while "rate" goes on to the phrase test.
  if (runs.size() == 1) {
    const std::string t = text_of(*runs[0]);
    const auto words = ascii_words(t);
    if (words.empty() || (words.size() == 1 && (words[0].size() <= 3 || is_function_name(words[0]))))
      return run_latex(*runs[0]);
  }
  std::string t;
  bool upright = true;
  for (const MathNode* r : runs) {
    t += text_of(*r);
    // One run that is not upright makes the whole group so, and its words then get no \mathrm.
    upright = upright && is_upright(*r);
  }
  // The segments point into t, so t must not change while they are in use.
  const auto seg = segments_of(t);
  std::string out;
  std::size_t idx = 0;
  while (idx < seg.size()) {
    const Segment& s = seg[idx];
    if (s.kind == SegKind::Other) {
      out += char_latex(s.text);
      ++idx;
      continue;
    }
    if (s.kind == SegKind::Space) {
      ++idx;
      continue;
    }
    std::size_t last = idx, count = 1, longest = s.text.size();
    // Extends over words parted only by spaces. Any other character ends the stretch.
    while (last + 2 < seg.size() && seg[last + 1].kind == SegKind::Space && seg[last + 2].kind == SegKind::Word) {
      last += 2;
      ++count;
      longest = std::max(longest, seg[last].text.size());
    }
    // Tells prose from variables. "if x" has two words, one of them with two letters, and becomes
    // \text{if x}; "a b" stays two variables. A single word needs four letters, so "rate" is text
    // and "abc" is not.
    const bool phrase = (count >= 2 && longest >= 2) || (count == 1 && s.text.size() > 3 && !is_function_name(s.text));
    if (phrase) {
      std::string p;
      // Math mode ignores spaces, so those around a phrase have to go inside \text: "2 if n" gives
      // "2\text{ if n}". None is added at the start or end of the output.
      if (idx > 0 && seg[idx - 1].kind == SegKind::Space && !out.empty()) p += ' ';
      for (std::size_t k = idx; k <= last; ++k) p += seg[k].text;
      if (last + 2 < seg.size() && seg[last + 1].kind == SegKind::Space) p += ' ';
      out += "\\text{" + p + "}";
      idx = last + 1;
    } else {
      out += word_latex(upright, s.text);
      ++idx;
    }
  }
  return out;
}

// ---- Elements -------------------------------------------------------------------------

class Converter {
 public:
  explicit Converter(OmmlContext& ctx) : ctx_(ctx) {}

  // Converts siblings in order. Runs of math collect in group until another kind of node, an
  // alignment mark or the end flushes them, so the flush must come before anything else is
  // appended to out.
  std::string children(const std::vector<MathNode>& nodes) {
    // Takes the flag and clears it in one go: the marks count for this row's own runs, not for
    // those in a fraction inside it.
    const bool row = std::exchange(ctx_.eqarr_row, false);
    std::string out;
    std::vector<const MathNode*> group;
    auto flush = [&] {
      if (group.empty()) return;
      push_str(out, runs_latex(group));
      group.clear();
    };
    for (const MathNode& n : nodes) {
      const bool run = !n.is_text && n.name == "m:r";
      if (row && run) {
        const MathNode* pr = child_named(n, "m:rPr");
        // m:aln sits on the run that starts after the alignment point, so the "&" goes in before
        // that run joins a new group.
        if (pr && child_named(*pr, "m:aln")) {
          flush();
          push_str(out, " & ");
        }
      }
      // Ordinary text is kept out of the group because it goes into \text whole, without being
      // searched for words.
      if (run && !is_normal_text(n)) {
        group.push_back(&n);
        continue;
      }
      flush();
      push_str(out, element(n));
    }
    flush();
    return out;
  }

 private:
  // A missing part still gives "{}", so a command such as \frac keeps its number of arguments.
  std::string arg(const MathNode* x) { return x ? "{" + children(x->children) + "}" : std::string("{}"); }
  std::string arg(const MathNode& el, std::string_view name) { return arg(child_named(el, name)); }

  std::string eqarr_rows(const MathNode& el) {
    std::string out;
    bool first = true;
    for (const MathNode& c : el.children) {
      if (c.is_text || c.name != "m:e") continue;
      if (!first) out += " \\\\ ";
      first = false;
      // Has to be set again for every row, since children clears it.
      ctx_.eqarr_row = true;
      out += children(c.children);
    }
    ctx_.eqarr_row = false;
    return out;
  }

  std::string matrix(const MathNode& el) {
    std::string rows;
    bool first_row = true;
    for (const MathNode& r : el.children) {
      if (r.is_text || r.name != "m:mr") continue;
      if (!first_row) rows += " \\\\ ";
      first_row = false;
      bool first_cell = true;
      for (const MathNode& c : r.children) {
        if (c.is_text || c.name != "m:e") continue;
        if (!first_cell) rows += " & ";
        first_cell = false;
        rows += children(c.children);
      }
    }
    return "\\begin{matrix} " + rows + " \\end{matrix}";
  }

  std::string fraction(const MathNode& el) {
    const std::string n = arg(el, "m:num"), d = arg(el, "m:den");
    const auto type = prop_val(el, "m:fPr", "m:type");
    // Linear and skewed fractions both become "{a}/{b}", and the skew is not counted as a loss.
    if (type && (*type == "lin" || *type == "skw")) return n + "/" + d;
    // A fraction without a bar is approximated by a bracketed \frac and counted. Inside plain
    // round brackets delimiter catches it earlier and writes \binom, which loses nothing.
    if (type && *type == "noBar") {
      ++ctx_.lossy_count;
      return "\\left( \\frac" + n + d + " \\right)";
    }
    return "\\frac" + n + d;
  }

  // Environments that bring their own delimiters. A null result tells the caller to write \left
  // and \right itself.
  static const char* environment(std::string_view b, std::string_view e) {
    if (b == "(" && e == ")") return "pmatrix";
    if (b == "[" && e == "]") return "bmatrix";
    if (b == "{" && e.empty()) return "cases";
    if (b == "{" && e == "}") return "Bmatrix";
    if (b == "|" && e == "|") return "vmatrix";
    if (b == "\u2016" && e == "\u2016") return "Vmatrix";
    return nullptr;
  }

  std::string delimiter(const MathNode& el) {
    // Only a missing property falls back to a round bracket. One that is present but empty stays
    // empty and means that side shows nothing.
    const std::string b = prop_val(el, "m:dPr", "m:begChr").value_or("(");
    const std::string e = prop_val(el, "m:dPr", "m:endChr").value_or(")");
    std::vector<const MathNode*> bases;
    for (const MathNode& c : el.children)
      if (!c.is_text && c.name == "m:e") bases.push_back(&c);
    if (bases.size() == 1) {
      const MathNode& base = *bases[0];
      // counted includes text nodes and elements does not. \binom asks for the fraction to be the
      // sole content, while the cases below ignore stray text beside the element.
      std::vector<const MathNode*> counted, elements;
      for (const MathNode& c : base.children) {
        if (is_property_element(c)) continue;
        counted.push_back(&c);
        if (!c.is_text) elements.push_back(&c);
      }
      if (b == "(" && e == ")" && counted.size() == 1 && !counted[0]->is_text && counted[0]->name == "m:f" &&
          prop_val(*counted[0], "m:fPr", "m:type") == std::optional<std::string>("noBar")) {
        return "\\binom" + arg(*counted[0], "m:num") + arg(*counted[0], "m:den");
      }
      if (elements.size() == 1) {
        const MathNode& inner = *elements[0];
        if (inner.name == "m:eqArr") {
          const std::string w = eqarr_rows(inner);
          if (const char* env = environment(b, e))
            return std::string("\\begin{") + env + "} " + w + " \\end{" + env + "}";
          return "\\left" + delimiter_latex(b) + " \\begin{matrix} " + w + " \\end{matrix} \\right" +
                 delimiter_latex(e);
        }
        // A matrix open on the right after "{" is a case distinction. The 14 characters of
        // "\begin{matrix}" and the 12 of "\end{matrix}" are cut off, 26 together, and the rows go
        // into cases; a change to the wrapper in matrix has to be followed here.
        if (inner.name == "m:m" && b == "{" && e.empty()) {
          const std::string m = matrix(inner);
          if (m.starts_with("\\begin{matrix}") && m.size() >= 26 && m.ends_with("\\end{matrix}"))
            return "\\begin{cases}" + m.substr(14, m.size() - 26) + "\\end{cases}";
        }
      }
    }
    // Several m:e parts are joined by the separator, "|" unless another is given, so two parts
    // give "\left( a | b \right)".
    const std::string sep = " " + char_latex(prop_val(el, "m:dPr", "m:sepChr").value_or("|")) + " ";
    std::string body;
    for (std::size_t k = 0; k < bases.size(); ++k) {
      if (k) body += sep;
      body += children(bases[k]->children);
    }
    return "\\left" + delimiter_latex(b) + " " + body + " \\right" + delimiter_latex(e);
  }

  // Without m:chr the accent is a hat. The combining and the spacing form of a character lead to
  // the same command.
  std::string accent(const MathNode& el) {
    const auto chr = prop_val(el, "m:accPr", "m:chr");
    std::string cmd;
    if (!chr || *chr == "^" || *chr == "\u0302") cmd = "\\hat";
    else if (*chr == "~" || *chr == "\u0303") cmd = "\\tilde";
    else if (*chr == "\u0304" || *chr == "\u0305" || *chr == "\u00AF" || *chr == "\u203E") cmd = "\\bar";  // U+203E: the overline other writers use
    else if (*chr == "\u0307" || *chr == "\u02D9") cmd = "\\dot";
    else if (*chr == "\u0308" || *chr == "\u00A8") cmd = "\\ddot";
    else if (*chr == "\u20D7" || *chr == "\u2192") cmd = "\\vec";
    else {
      // An unknown accent also becomes a hat, but is counted as an approximation.
      cmd = "\\hat";
      ++ctx_.lossy_count;
    }
    return cmd + arg(el, "m:e");
  }

  // Without m:chr the operator is an integral. An unknown character becomes \sum and is counted.
  std::string nary(const MathNode& el) {
    const auto chr = prop_val(el, "m:naryPr", "m:chr");
    std::string out;
    if (!chr || *chr == "\u222B") out = "\\int";
    else if (*chr == "\u2211") out = "\\sum";
    else if (*chr == "\u220F") out = "\\prod";
    else if (*chr == "\u2210") out = "\\coprod";
    else if (*chr == "\u222C") out = "\\iint";
    else if (*chr == "\u222D") out = "\\iiint";
    else if (*chr == "\u222E") out = "\\oint";
    else if (*chr == "\u22C3") out = "\\bigcup";
    else if (*chr == "\u22C2") out = "\\bigcap";
    else {
      out = "\\sum";
      ++ctx_.lossy_count;
    }
    if (!prop_on(el, "m:naryPr", "m:subHide")) {
      const std::string s = arg(el, "m:sub");
      // A limit that is missing or empty comes back as "{}", and then no "_" is written at all;
      // the upper limit works the same way with "^".
      if (s != "{}") out += "_" + s;
    }
    if (!prop_on(el, "m:naryPr", "m:supHide")) {
      const std::string s = arg(el, "m:sup");
      if (s != "{}") out += "^" + s;
    }
    return out + " " + arg(el, "m:e");
  }

  // Dispatches on the element's name. Text outside a run gives nothing, since the characters of a
  // formula are read from runs by text_of.
  std::string element(const MathNode& n) {
    if (n.is_text) return {};
    const std::string& name = n.name;
    if (name == "m:r") return run_latex(n);
    if (name == "m:f") return fraction(n);
    if (name == "m:d") return delimiter(n);
    if (name == "m:m") return matrix(n);
    if (name == "m:eqArr") return "\\begin{aligned} " + eqarr_rows(n) + " \\end{aligned}";
    if (name == "m:rad") {
      const MathNode* deg = child_named(n, "m:deg");
      const std::string g = deg ? children(deg->children) : std::string();
      // The degree is written only when it is neither hidden nor blank: "\sqrt[3]{x}", otherwise
      // "\sqrt{x}".
      if (!prop_on(n, "m:radPr", "m:degHide") && !is_blank(g)) return "\\sqrt[" + g + "]" + arg(n, "m:e");
      return "\\sqrt" + arg(n, "m:e");
    }
    if (name == "m:acc") return accent(n);
    if (name == "m:bar") {
      // A bar below is left out, keeping the content, and is counted as lossy.
      if (prop_val(n, "m:barPr", "m:pos") == std::optional<std::string>("bot")) {
        ++ctx_.lossy_count;
        return arg(n, "m:e");
      }
      return "\\overline" + arg(n, "m:e");
    }
    // Boxes, phantoms and group characters are reduced to what they contain, without being
    // counted.
    if (name == "m:box" || name == "m:phant" || name == "m:groupChr" || name == "m:borderBox") return arg(n, "m:e");
    if (name == "m:sSup") return arg(n, "m:e") + "^" + arg(n, "m:sup");
    if (name == "m:sSub") return arg(n, "m:e") + "_" + arg(n, "m:sub");
    if (name == "m:sSubSup") return arg(n, "m:e") + "_" + arg(n, "m:sub") + "^" + arg(n, "m:sup");
    // The empty group in front gives the scripts something to attach to, so they stand before the
    // base.
    if (name == "m:sPre") return "{}_" + arg(n, "m:sub") + "^" + arg(n, "m:sup") + arg(n, "m:e");
    if (name == "m:limLow") return arg(n, "m:e") + "_" + arg(n, "m:lim");
    if (name == "m:limUpp") return arg(n, "m:e") + "^" + arg(n, "m:lim");
    if (name == "m:nary") return nary(n);
    if (name == "m:func") {
      // The name is not put in braces, so an upright "sin" arrives as \sin, followed by its
      // argument in braces.
      const MathNode* f = child_named(n, "m:fName");
      return (f ? children(f->children) : std::string()) + " " + arg(n, "m:e");
    }
    // Has to come before the fallback, which converts the content of any element it does not know
    // and would also go through property elements.
    if (is_property_element(n)) return {};
    return children(n.children);
  }

  OmmlContext& ctx_;
};

// White space of any kind becomes one space; none at the ends.
std::string even_spaces(std::string_view text) {
  std::string out;
  for (std::string_view piece : split_white_space(text)) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

// The characters of an equation's m:t and w:t runs, in order, with nothing between them.
std::string run_text(std::string_view xml) {
  XmlReader reader(xml);
  std::string t;
  // Counts open text elements while streaming. No tree is built, so this also works for input that
  // read_tree gives up on.
  int in_t = 0;
  for (;;) {
    const XmlEvent e = reader.next();
    if (e.kind == XmlEventKind::Eof) break;
    if (e.kind == XmlEventKind::Start && (e.name == "m:t" || e.name == "w:t")) ++in_t;
    else if (e.kind == XmlEventKind::End && (e.name == "m:t" || e.name == "w:t")) --in_t;
    else if (in_t > 0 && e.kind == XmlEventKind::Text) t += utf8_lossy(e.body);
    else if (in_t > 0 && e.kind == XmlEventKind::Reference) t += xml_reference_text(e.name);
  }
  return t;
}

// An equation too deep to convert: its text, as one stretch of ordinary math.
std::string flat_text(std::string_view xml) { return char_latex(run_text(xml)); }

}  // namespace

// Charges bytes to used only on acceptance, so a refused equation uses up nothing. With 10 bytes
// left of the total, 10 are accepted and 11 refused. The min keeps the unsigned subtraction from
// wrapping when used is already past the limit.
bool equation_converts(std::uint64_t& used, std::size_t bytes) {
  if (bytes > kMaxMathBytes || bytes > kMaxMathBytesInAll - std::min<std::uint64_t>(used, kMaxMathBytesInAll)) return false;
  used += bytes;
  return true;
}

// Works like equation_converts, but against a different total and without a limit for a single
// equation.
bool equation_kept(std::uint64_t& used, std::size_t bytes) {
  if (bytes > kMaxKeptMathBytesInAll - std::min<std::uint64_t>(used, kMaxKeptMathBytesInAll)) return false;
  used += bytes;
  return true;
}

// Gives the characters as one \text group, with braces escaped, and next to them the markup as it
// stands.
EquationAsText equation_as_text(std::string_view xml) {
  const std::string text = run_text(xml);
  EquationAsText out;
  out.tex.reserve(text.size() + 8);
  out.tex = "\\text{";
  for (char c : even_spaces(text)) {
    if (c == '{' || c == '}') out.tex += '\\';
    if (c == '\\') out.tex += "\xE2\x88\x96";  // set minus: a backslash would start a command
    else out.tex += c;
  }
  out.tex += '}';
  // Takes everything from the first opening tag to the end of the last closing one, whose 10
  // characters are added to the length. The opening tag must have no attributes; if either tag is
  // not found, omml stays empty.
  const std::size_t first = xml.find("<m:oMath>");
  const std::size_t last = xml.rfind("</m:oMath>");
  if (first != std::string_view::npos && last != std::string_view::npos && last > first)
    out.omml = std::string(xml.substr(first, last + 10 - first));
  return out;
}

// Hands out the converter's own table, as the next function does. Both are built during static
// initialization, so they must not be used from the initializer of a global in another source
// file.
const std::vector<std::string_view>& math_function_names() { return kFunctionNames; }
const std::vector<std::pair<char32_t, std::string_view>>& greek_latex() { return kGreek; }

// With display set, each m:oMath gives one string; otherwise the whole input gives at most one.
// Equations that come out blank are left out, so the result can be empty. approximations is added
// to, not reset.
std::vector<std::string> read_omml(std::string_view xml, bool display, std::uint64_t& approximations) {
  std::vector<std::string> out;
  bool too_deep = false;
  std::vector<MathNode> top = read_tree(xml, too_deep);
  // The partial tree is dropped and xml is read again for its characters, so nothing after the
  // depth limit is lost. The result counts as a single approximation.
  if (too_deep) {
    std::string text = even_spaces(flat_text(xml));
    if (!text.empty()) {
      ++approximations;
      out.push_back(std::move(text));
    }
    return out;
  }
  // The element itself may be handed in, or only its content.
  const std::string_view outer = display ? "m:oMathPara" : "m:oMath";
  std::size_t elements = 0;
  const MathNode* only = nullptr;
  for (const MathNode& n : top) {
    if (n.is_text) continue;
    ++elements;
    only = &n;
  }
  // Unwraps only when the wrapper is the sole element at the top. `only` points into the old
  // contents of top and must not be used after this assignment.
  if (elements == 1 && only->name == outer) top = std::move(const_cast<MathNode*>(only)->children);

  OmmlContext ctx;
  Converter convert(ctx);
  auto entry = [&](const std::vector<MathNode>& nodes) {
    // Evening out here lets the converter be generous with spaces around commands and operators.
    std::string text = even_spaces(convert.children(nodes));
    if (!text.empty()) out.push_back(std::move(text));
  };
  if (display) {
    // Anything beside the m:oMath elements, such as the paragraph's properties, is passed over.
    for (const MathNode& n : top)
      if (!n.is_text && n.name == "m:oMath") entry(n.children);
  } else {
    entry(top);
  }
  approximations += ctx.lossy_count;
  return out;
}

}  // namespace quelt::docx
