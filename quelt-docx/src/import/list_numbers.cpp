#include "import/list_numbers.hpp"

#include <limits>
#include <utility>
#include <vector>

#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

constexpr std::int64_t kMaxRoman = 100000;
constexpr std::uint64_t kMaxLetters = 2600;

std::int64_t minus_one(std::int64_t v) { return v == std::numeric_limits<std::int64_t>::min() ? v : v - 1; }
std::int64_t plus_one(std::int64_t v) { return v == std::numeric_limits<std::int64_t>::max() ? v : v + 1; }

// The text cut to at most `limit` bytes, at a character boundary.
std::string_view cut_at_char(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
    out.append(text, at, hit - at);
    out += to;
    at = hit + from.size();
  }
  out.append(text, at, std::string::npos);
  text = std::move(out);
}

std::string letters(std::uint64_t n, char first) {
  if (n == 0) return {};
  if (n > kMaxLetters) return std::to_string(n);
  return std::string(static_cast<std::size_t>((n - 1) / 26 + 1), static_cast<char>(first + (n - 1) % 26));
}


constexpr std::uint64_t kMaxWords = 999999;
constexpr std::uint64_t kMaxChinese = 99999;

std::string ordinal_suffix(std::uint64_t n) {
  if (n % 100 >= 11 && n % 100 <= 13) return "th";
  switch (n % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

// "one hundred twenty-three", lower case, below a million.
std::string english_words(std::uint64_t n) {
  static constexpr std::string_view kOnes[] = {"",        "one",     "two",       "three",    "four",
                                               "five",    "six",     "seven",     "eight",    "nine",
                                               "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                               "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  static constexpr std::string_view kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy",
                                               "eighty", "ninety"};
  auto below_thousand = [&](std::uint64_t v) {
    std::string out;
    if (v >= 100) {
      out += kOnes[v / 100];
      out += " hundred";
      v %= 100;
      if (v) out += ' ';
    }
    if (v >= 20) {
      out += kTens[v / 10];
      if (v % 10) {
        out += '-';
        out += kOnes[v % 10];
      }
    } else if (v) {
      out += kOnes[v];
    }
    return out;
  };
  std::string out;
  if (n >= 1000) {
    out = below_thousand(n / 1000) + " thousand";
    if (n % 1000) out += ' ';
  }
  return out + below_thousand(n % 1000);
}

// The last word of a number in words made ordinal: "twenty-one" gives "twenty-first".
std::string ordinal_words(std::string words) {
  static constexpr std::pair<std::string_view, std::string_view> kIrregular[] = {
      {"one", "first"}, {"two", "second"}, {"three", "third"}, {"five", "fifth"},
      {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"}};
  for (const auto& [plain, ordinal] : kIrregular) {
    if (words.ends_with(plain)) return words.substr(0, words.size() - plain.size()) + std::string(ordinal);
  }
  if (words.ends_with('y')) return words.substr(0, words.size() - 1) + "ieth";
  return words + "th";
}

// ---- numbers in words in the languages Word spells them (below a million, lower case)

using Words = std::string (*)(std::uint64_t);

bool ends_with(const std::string& s, std::string_view end) { return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0; }
std::string drop(std::string s, std::size_t n) { s.resize(s.size() >= n ? s.size() - n : 0); return s; }
std::string joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

constexpr std::string_view kFrOnes[] = {"", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix",
                                        "onze", "douze", "treize", "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
constexpr std::string_view kFrTens[] = {"", "", "vingt", "trente", "quarante", "cinquante", "soixante", "soixante",
                                        "quatre-vingt", "quatre-vingt"};

// 1..99; "quatre-vingts" and "cents" take their s only at the end of the number.
std::string fr_below_hundred(std::uint64_t v, bool last) {
  if (v < 20) return std::string(kFrOnes[v]);
  const std::uint64_t t = v / 10, u = v % 10;
  if (t == 7 || t == 9) return std::string(kFrTens[t]) + (t == 7 && u == 1 ? " et " : "-") + std::string(kFrOnes[10 + u]);
  if (u == 0) return std::string(kFrTens[t]) + (t == 8 && last ? "s" : "");
  return std::string(kFrTens[t]) + (u == 1 && t != 8 ? " et " : "-") + std::string(kFrOnes[u]);
}
std::string fr_below_thousand(std::uint64_t v, bool last) {
  const std::uint64_t h = v / 100, r = v % 100;
  std::string out;
  if (h) out = (h > 1 ? std::string(kFrOnes[h]) + " " : std::string()) + "cent" + (h > 1 && !r && last ? "s" : "");
  if (r) out += (out.empty() ? "" : " ") + fr_below_hundred(r, last);
  return out;
}
std::string french_words(std::uint64_t n) {
  const std::uint64_t k = n / 1000, r = n % 1000;
  std::string out;
  if (k) out = (k > 1 ? fr_below_thousand(k, false) + " " : std::string()) + "mille";
  if (r) out += (out.empty() ? "" : " ") + fr_below_thousand(r, true);
  return out;
}
std::string french_ordinal(std::uint64_t n) {
  if (n == 1) return "premier";
  std::string w = french_words(n);
  if (ends_with(w, "cinq")) return w + "uième";
  if (ends_with(w, "neuf")) return drop(w, 1) + "vième";
  if (ends_with(w, "vingts") || ends_with(w, "cents")) w = drop(w, 1);
  if (ends_with(w, "e")) w = drop(w, 1);
  return w + "ième";
}

constexpr std::string_view kDeOnes[] = {"", "ein", "zwei", "drei", "vier", "fünf", "sechs", "sieben", "acht", "neun", "zehn",
                                        "elf", "zwölf", "dreizehn", "vierzehn", "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
constexpr std::string_view kDeTens[] = {"", "", "zwanzig", "dreißig", "vierzig", "fünfzig", "sechzig", "siebzig", "achtzig", "neunzig"};

std::string de_below_thousand(std::uint64_t v) {
  const std::uint64_t h = v / 100, r = v % 100;
  std::string out = h ? std::string(kDeOnes[h]) + "hundert" : std::string();
  if (r >= 20) out += (r % 10 ? std::string(kDeOnes[r % 10]) + "und" : std::string()) + std::string(kDeTens[r / 10]);
  else if (r) out += kDeOnes[r];
  return out;
}
std::string german_words(std::uint64_t n) {
  const std::uint64_t k = n / 1000, r = n % 1000;
  std::string out = (k ? de_below_thousand(k) + "tausend" : std::string()) + de_below_thousand(r);
  // "eins" standing alone at the end; "ein" inside a number.
  return r % 100 == 1 ? out + "s" : out;
}
std::string german_ordinal(std::uint64_t n) {
  const std::string w = german_words(n);
  const std::uint64_t r = n % 100;
  if (ends_with(w, "eins")) return drop(w, 4) + "erste";
  if (r == 3) return drop(w, 4) + "dritte";
  if (r == 7) return drop(w, 6) + "siebte";
  if (r == 8) return w + "e";
  return w + (r >= 1 && r < 20 ? "te" : "ste");
}

constexpr std::string_view kEsOnes[] = {"", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez",
                                        "once", "doce", "trece", "catorce", "quince", "dieciséis", "diecisiete", "dieciocho",
                                        "diecinueve", "veinte", "veintiuno", "veintidós", "veintitrés", "veinticuatro",
                                        "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve"};
constexpr std::string_view kEsTens[] = {"", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
constexpr std::string_view kEsHundreds[] = {"", "ciento", "doscientos", "trescientos", "cuatrocientos", "quinientos",
                                            "seiscientos", "setecientos", "ochocientos", "novecientos"};

std::string es_below_thousand(std::uint64_t v) {
  if (v == 100) return "cien";
  const std::uint64_t h = v / 100, r = v % 100;
  std::string tail;
  if (r >= 30) tail = std::string(kEsTens[r / 10]) + (r % 10 ? " y " + std::string(kEsOnes[r % 10]) : std::string());
  else if (r) tail = std::string(kEsOnes[r]);
  return joined({std::string(kEsHundreds[h]), tail});
}
std::string spanish_words(std::uint64_t n) {
  const std::uint64_t k = n / 1000, r = n % 1000;
  std::string thousands;
  if (k == 1) {
    thousands = "mil";
  } else if (k) {
    // "uno" before "mil" is "un": veintiún mil, treinta y un mil.
    std::string w = es_below_thousand(k);
    if (w == "uno" || ends_with(w, " uno")) w = drop(w, 3) + "un";
    else if (ends_with(w, "uno")) w = drop(w, 3) + "ún";
    thousands = w + " mil";
  }
  return joined({thousands, r ? es_below_thousand(r) : std::string()});
}
constexpr std::string_view kEsOrdOnes[] = {"", "primero", "segundo", "tercero", "cuarto", "quinto", "sexto", "séptimo", "octavo", "noveno"};
constexpr std::string_view kEsOrdTens[] = {"", "décimo", "vigésimo", "trigésimo", "cuadragésimo", "quincuagésimo",
                                           "sexagésimo", "septuagésimo", "octogésimo", "nonagésimo"};
constexpr std::string_view kEsOrdHundreds[] = {"", "centésimo", "ducentésimo", "tricentésimo", "cuadringentésimo",
                                               "quingentésimo", "sexcentésimo", "septingentésimo", "octingentésimo",
                                               "noningentésimo"};
std::string es_ordinal_below_thousand(std::uint64_t v) {
  const std::uint64_t h = v / 100, t = (v % 100) / 10, u = v % 10;
  if (t == 1 && u == 1) return joined({std::string(kEsOrdHundreds[h]), "undécimo"});
  if (t == 1 && u == 2) return joined({std::string(kEsOrdHundreds[h]), "duodécimo"});
  if (t == 1 && u) return joined({std::string(kEsOrdHundreds[h]), "decimo" + std::string(kEsOrdOnes[u])});
  return joined({std::string(kEsOrdHundreds[h]), std::string(kEsOrdTens[t]), std::string(kEsOrdOnes[u])});
}
std::string spanish_ordinal(std::uint64_t n) {
  const std::uint64_t k = n / 1000, r = n % 1000;
  std::string thousands;
  if (k == 1) thousands = "milésimo";
  else if (k) thousands = drop(spanish_words(k * 1000), 4) + " milésimo";
  return joined({thousands, r ? es_ordinal_below_thousand(r) : std::string()});
}

constexpr std::string_view kItOnes[] = {"", "uno", "due", "tre", "quattro", "cinque", "sei", "sette", "otto", "nove", "dieci",
                                        "undici", "dodici", "tredici", "quattordici", "quindici", "sedici", "diciassette",
                                        "diciotto", "diciannove"};
constexpr std::string_view kItTens[] = {"", "", "venti", "trenta", "quaranta", "cinquanta", "sessanta", "settanta", "ottanta", "novanta"};

std::string it_below_thousand(std::uint64_t v) {
  const std::uint64_t h = v / 100, r = v % 100;
  std::string out = h ? (h > 1 ? std::string(kItOnes[h]) : std::string()) + "cento" : std::string();
  if (r >= 20) {
    const std::uint64_t u = r % 10;
    std::string tens(kItTens[r / 10]);
    // The tens lose their vowel before "uno" and "otto"; a final "tre" takes its accent.
    if (u == 1 || u == 8) tens = drop(tens, 1);
    out += tens + (u == 3 ? std::string("tré") : std::string(kItOnes[u]));
  } else if (r) {
    out += kItOnes[r];
  }
  return out;
}
std::string italian_words(std::uint64_t n) {
  const std::uint64_t k = n / 1000, r = n % 1000;
  const std::string thousands = k == 1 ? std::string("mille") : k ? it_below_thousand(k) + "mila" : std::string();
  return thousands + (k && r == 3 ? std::string("tre") : it_below_thousand(r));
}
std::string italian_ordinal(std::uint64_t n) {
  static constexpr std::string_view kOrd[] = {"", "primo", "secondo", "terzo", "quarto", "quinto", "sesto", "settimo", "ottavo", "nono", "decimo"};
  if (n <= 10) return std::string(kOrd[n]);
  const std::string w = italian_words(n);
  if (ends_with(w, "tré")) return drop(w, 2) + "eesimo";
  if (ends_with(w, "sei")) return w + "esimo";
  return drop(w, 1) + "esimo";
}

struct LanguageWords {
  std::string_view tag;
  Words cardinal;
  Words ordinal;
  std::string_view short_one, short_other;  // after the digits: "1er", "2e"
};
constexpr LanguageWords kLanguages[] = {
    {"fr", french_words, french_ordinal, "er", "e"},
    {"de", german_words, german_ordinal, ".", "."},
    {"es", spanish_words, spanish_ordinal, "º", "º"},
    {"it", italian_words, italian_ordinal, "°", "°"},
};

// The words of a language tag's primary language ("fr-CA": French); none for English and
// for a language not spelt here.
const LanguageWords* language_words(std::string_view tag) {
  const std::string base = ascii_lower(std::string(tag.substr(0, tag.find('-'))));
  for (const auto& l : kLanguages)
    if (l.tag == base) return &l;
  return nullptr;
}

// Chinese counting numerals below 100,000: 十一, 二十, 一百零一, 一万.
std::string chinese_counting(std::uint64_t n) {
  static constexpr std::string_view kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  static constexpr std::string_view kUnits[] = {"", "十", "百", "千", "万"};
  if (n >= 10 && n < 20) return std::string("十") + (n > 10 ? std::string(kDigits[n - 10]) : std::string());
  std::string digits = std::to_string(n);
  std::string out;
  bool zero_pending = false;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[i] - '0';
    const std::size_t unit = digits.size() - 1 - i;
    if (d == 0) {
      zero_pending = true;
      continue;
    }
    if (zero_pending && !out.empty()) out += kDigits[0];
    zero_pending = false;
    out += kDigits[d];
    out += kUnits[unit];
  }
  return out;
}

// Japanese counting numerals below 100,000: no 一 before 十, 百 or 千 and no 零 for a
// missing place, as Word writes them (十一, 百一, 千十, 一万).
std::string japanese_counting(std::uint64_t n) {
  static constexpr std::string_view kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  static constexpr std::string_view kUnits[] = {"", "十", "百", "千", "万"};
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[i] - '0';
    const std::size_t unit = digits.size() - 1 - i;
    if (d == 0) continue;
    if (d != 1 || unit == 0 || unit == 4) out += kDigits[d];
    out += kUnits[unit];
  }
  return out;
}

// The formats that count through a fixed run of signs (circled numbers, the celestial stems,
// Korean syllables); empty for another format. Past its last sign Word writes decimals.
std::vector<std::string_view> sign_run(std::string_view format) {
  if (format == "decimalEnclosedCircle" || format == "decimalEnclosedCircleChinese")
    return {"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩", "⑪", "⑫", "⑬", "⑭", "⑮", "⑯", "⑰", "⑱", "⑲", "⑳"};
  if (format == "ideographTraditional") return {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
  if (format == "ideographZodiac") return {"子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};
  if (format == "ganada") return {"가", "나", "다", "라", "마", "바", "사", "아", "자", "차", "카", "타", "파", "하"};
  if (format == "chosung") return {"ㄱ", "ㄴ", "ㄷ", "ㄹ", "ㅁ", "ㅂ", "ㅅ", "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"};
  return {};
}

// Decimal digits in their full-width forms (０ to ９).
std::string full_width_digits(std::uint64_t n) {
  std::string out;
  for (const char c : std::to_string(n)) {
    const unsigned cp = 0xFF10u + static_cast<unsigned>(c - '0');
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

std::optional<std::string> custom_list_number(std::uint64_t n, std::string_view format) {
  // Only the zero-padded decimals ("01", "001", "0001", ...) are known here; any other
  // custom format shows the level's plain format.
  const std::string_view first = format.substr(0, format.find(','));
  if (first.size() < 2 || first.size() > 16 || first.find_first_not_of("0123456789") != std::string_view::npos ||
      first.front() != '0') {
    return std::nullopt;
  }
  std::string digits = std::to_string(n);
  if (digits.size() < first.size()) digits.insert(0, first.size() - digits.size(), '0');
  return digits;
}

std::int64_t level_start(const std::unordered_map<std::uint32_t, std::int64_t>& overrides, const AbstractLevels& levels,
                         std::uint32_t level) {
  if (auto o = overrides.find(level); o != overrides.end()) return o->second;
  if (auto l = levels.find(level); l != levels.end()) return l->second.start;
  return 1;
}

std::string paragraph_number_language(const std::vector<Run>& runs, std::string_view document) {
  std::optional<std::string_view> shared;
  for (const Run& r : runs) {
    if (r.text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    const std::string_view own = r.lang.empty() ? document : std::string_view(r.lang);
    if (shared && *shared != own) return std::string(document);
    shared = own;
  }
  return std::string(shared.value_or(document));
}

std::optional<ListNumber> list_number_text(NumberingDefs& defs, std::uint32_t level, std::string_view num_id,
                                           std::string_view lang) {
  const std::uint32_t t = std::min<std::uint32_t>(level, kListLevels - 1);
  auto instance_it = defs.nums.find(std::string(num_id));
  if (instance_it == defs.nums.end()) return std::nullopt;
  const NumInstance& instance = instance_it->second;
  auto levels_it = defs.abstracts.find(instance.abstract_id);
  if (levels_it == defs.abstracts.end()) return std::nullopt;
  // The instance's own levels stand in for the abstract definition's.
  AbstractLevels merged;
  if (!instance.level_overrides.empty()) {
    merged = levels_it->second;
    for (const auto& [i, def] : instance.level_overrides) merged[i] = def;
  }
  const AbstractLevels& levels = instance.level_overrides.empty() ? levels_it->second : merged;
  const auto& overrides = instance.start_overrides;
  auto start = [&](std::uint32_t i) { return level_start(overrides, levels, i); };

  auto [counter_it, fresh] = defs.counters.try_emplace(instance.abstract_id);
  auto& counter = counter_it->second;
  if (fresh) {
    for (std::uint32_t i = 0; i < kListLevels; ++i) counter[i] = minus_one(start(i));
  }
  if (!overrides.empty() && defs.restarted.insert(std::string(num_id)).second) {
    for (const auto& [i, value] : overrides) {
      if (i < kListLevels) counter[i] = minus_one(value);
    }
  }
  for (std::uint32_t j = 0; j < t; ++j) {
    if (counter[j] == minus_one(start(j))) counter[j] = start(j);
  }
  counter[t] = plus_one(counter[t]);
  for (std::uint32_t i = t + 1; i < kListLevels; ++i) {
    auto l = levels.find(i);
    const bool keeps = l != levels.end() && l->second.restart && t >= *l->second.restart;
    if (!keeps) counter[i] = minus_one(start(i));
  }

  ListLevelDef stand_in;
  stand_in.num_fmt.clear();
  stand_in.start = 0;
  auto own = levels.find(t);
  const ListLevelDef& def = own != levels.end() ? own->second : stand_in;

  std::string text(cut_at_char(def.lvl_text, kMaxNumberTextBytes));
  for (std::uint32_t r = 9; r >= 1; --r) {
    const std::string placeholder = "%" + std::to_string(r);
    if (text.find(placeholder) == std::string::npos) continue;
    std::string format = "decimal";
    std::string_view custom;
    if (auto above = levels.find(r - 1); above != levels.end()) {
      // A legal-style number shows every level in Arabic numerals, zero-padded where the
      // level pads them.
      if (!def.is_lgl || above->second.num_fmt == "decimalZero") format = above->second.num_fmt;
      custom = above->second.custom_format;
      if (def.is_lgl && custom_list_number(1, custom) == std::nullopt) custom = {};
    }
    const std::int64_t value = counter[r - 1] < 1 ? 0 : counter[r - 1];
    std::string shown = custom_list_number(static_cast<std::uint64_t>(value), custom)
                            .value_or(format_list_number(static_cast<std::uint64_t>(value), format, lang));
    replace_all(text, placeholder, shown);
  }
  if (def.num_fmt == "none" || def.num_fmt == "bullet") {
    text.clear();
  } else {
    text = std::string(cut_at_char(trim_white_space(text), kMaxNumberTextBytes));
  }
  return ListNumber{std::move(text), def.num_fmt};
}

std::optional<std::int64_t> counted_number(const NumberingDefs& defs, std::string_view num_id, std::uint32_t level) {
  auto instance = defs.nums.find(std::string(num_id));
  if (instance == defs.nums.end()) return std::nullopt;
  auto counter = defs.counters.find(instance->second.abstract_id);
  if (counter == defs.counters.end()) return std::nullopt;
  return counter->second[std::min<std::uint32_t>(level, kListLevels - 1)];
}

std::vector<std::int64_t> continued_level_starts(const NumberingDefs& defs, std::string_view num_id,
                                                 std::uint32_t level) {
  std::vector<std::int64_t> out;
  if (level == 0) return out;
  auto instance = defs.nums.find(std::string(num_id));
  if (instance == defs.nums.end()) return out;
  auto counter = defs.counters.find(instance->second.abstract_id);
  if (counter == defs.counters.end()) return out;
  for (std::uint32_t i = 0; i <= std::min<std::uint32_t>(level, kListLevels - 1); ++i)
    out.push_back(counter->second[i] >= 2 ? counter->second[i] : 0);
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

std::string format_list_number(std::uint64_t n, std::string_view format, std::string_view lang) {
  if (format == "none" || format == "bullet") return {};
  const LanguageWords* own = language_words(lang);
  if (format == "lowerRoman" || format == "upperRoman") {
    if (n > static_cast<std::uint64_t>(kMaxRoman)) return std::to_string(n);
    std::string roman = roman_numeral(static_cast<std::int64_t>(n));
    return format == "upperRoman" ? ascii_upper(roman) : roman;
  }
  if (format == "lowerLetter") return letters(n, 'a');
  if (format == "ordinal") {
    if (own && n) return std::to_string(n) + std::string(n == 1 ? own->short_one : own->short_other);
    return std::to_string(n) + ordinal_suffix(n);
  }
  if (format == "cardinalText" || format == "ordinalText") {
    if (n == 0 || n > kMaxWords) return std::to_string(n);
    std::string words;
    if (own) words = format == "ordinalText" ? own->ordinal(n) : own->cardinal(n);
    else words = format == "ordinalText" ? ordinal_words(english_words(n)) : english_words(n);
    words[0] = static_cast<char>(words[0] - 'a' + 'A');
    return words;
  }
  if (format == "chineseCounting" && n > 0 && n <= kMaxChinese) return chinese_counting(n);
  if (format == "japaneseCounting" && n > 0 && n <= kMaxChinese) return japanese_counting(n);
  if (format == "decimalFullWidth" || format == "decimalFullWidth2") return full_width_digits(n);
  if (const auto run = sign_run(format); !run.empty() && n > 0 && n <= run.size()) return std::string(run[n - 1]);
  if (format == "upperLetter") return letters(n, 'A');
  std::string digits = std::to_string(n);
  if (format == "decimalZero" && digits.size() < 2) digits.insert(0, "0");
  return digits;
}

std::string roman_numeral(std::int64_t n) {
  static constexpr std::pair<std::int64_t, std::string_view> kPairs[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  if (n > kMaxRoman) return std::to_string(n);
  for (const auto& [value, letters] : kPairs) {
    while (n >= value) {
      out += letters;
      n -= value;
    }
  }
  return out;
}

}  // namespace quelt::docx
