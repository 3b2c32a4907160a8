/*
 * Pins the exact results of the attribute readers, value parsers, filters and short text codecs by
 * comparing them with literal inputs, mostly in tables of cases. Attribute tests turn a tag's text
 * into a parsed event through TagOf and hand that event to the reader under test; the other tests
 * pass plain strings, numbers or lists. The tests share no mutable state, so they can run in any
 * order. Many rows sit just inside or just outside a limit, so a changed bound, trim rule or
 * fallback shows up as one failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/values.hpp"
#include "model/captions.hpp"
#include "model/value_texts.hpp"
#include "xml/attributes.hpp"

using namespace quelt::docx;

namespace {

// One tag read from its text; the text lives as long as the event that points into it.
class TagOf {
 public:
  // The reader runs over the member, not the argument, because the event points into that text
  // after the constructor returns. The reader itself ends here, and just the first event is kept.
  explicit TagOf(std::string xml) : xml_(std::move(xml)) {
    XmlReader r(xml_);
    event_ = r.next();
  }
  // A copied event would still point into the text of the object it came from. Deleting the copy
  // constructor also stops an implicit move, which could leave the event pointing at a short
  // string's old buffer.
  TagOf(const TagOf&) = delete;
  // The reference is into this object. In an expectation the temporary TagOf lives to the end of
  // the full expression, so use the result there and don't keep the reference.
  const XmlEvent& operator*() const { return event_; }

 private:
  // Declared before the event so that it is destroyed after it.
  std::string xml_;
  XmlEvent event_;
};

using Opt = std::optional<std::string>;

}  // namespace

// ---- Attribute and value readers -------------------------------------------------

TEST(AttrValue, FindsTheExactNameAndUnescapesItsValue) {
  struct Case {
    const char* tag;
    const char* name;
    Opt value;
  };
  // An unknown or overlong entity, or the character reference for zero, stays as written:
  // "&#x41;&#0;" gives "A&#0;". Of two equal names the first wins. An attribute with no value or
  // no quotes is passed over and the search goes on. An invalid UTF-8 byte becomes U+FFFD, the
  // bytes EF BF BD.
  const Case cases[] = {
      {"<w:x val=\"1\"/>", "w:val", std::nullopt},
      {"<w:x w:val=\"a&amp;b\"/>", "w:val", "a&b"},
      {"<w:x w:val=\"a&foo;b\"/>", "w:val", "a&foo;b"},
      {"<w:x w:val=\"&#x41;&#0;\"/>", "w:val", "A&#0;"},
      {"<w:x w:val=\"a&bcdefghijkl;\"/>", "w:val", "a&bcdefghijkl;"},
      {"<w:x w:val=\"1\" w:val=\"2\"/>", "w:val", "1"},
      {"<w:x bad w:val=\"2\"/>", "w:val", "2"},
      {"<w:x w:val=1 w:val=\"2\"/>", "w:val", "2"},
      {"<w:x w:val=\" a\tb \"/>", "w:val", " a\tb "},
      {"<w:x w:val='\xFF'/>", "w:val", "\xEF\xBF\xBD"},
      {"<Relationship Id=\"rId1\"/>", "Id", "rId1"},
      {"<w:x/>", "w:val", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(attr_value(*TagOf(c.tag), c.name), c.value) << c.tag;
}

TEST(AttrValue, TypedReaders) {
  // Surrounding spaces are accepted and 31680 is the largest value; 31681 gives no value rather
  // than being clamped.
  EXPECT_EQ(attr_u32(*TagOf("<a v=\" 31680 \"/>"), "v"), 31680u);
  for (const char* v : {"31681", "-1", "1.5", ""}) {
    EXPECT_EQ(attr_u32(*TagOf(std::string("<a v=\"") + v + "\"/>"), "v"), std::nullopt) << v;
  }
  struct I64 {
    const char* tag;
    std::int64_t value;
  };
  // This reader has no "missing" result: an absent or unreadable value is 0, and larger numbers
  // are clamped to 10000000 either way. It doesn't trim, so " 5" is 0 here although attr_u32
  // accepts spaces.
  for (const auto& c : std::vector<I64>{{"<a/>", 0},
                                        {"<a v=\"abc\"/>", 0},
                                        {"<a v=\"20000000\"/>", 10000000},
                                        {"<a v=\"-20000000\"/>", -10000000},
                                        {"<a v=\"+5\"/>", 5},
                                        {"<a v=\" 5\"/>", 0}}) {
    EXPECT_EQ(attr_i64(*TagOf(c.tag), "v"), c.value) << c.tag;
  }
  // 1440 twips are one inch, so 25.4 mm. The fallback of 25.0 covers a missing or unreadable
  // value, while a written 0 stays 0.
  EXPECT_FLOAT_EQ(twips_attr_mm(*TagOf("<a v=\"1440\"/>"), "v"), 25.4f);
  EXPECT_FLOAT_EQ(twips_attr_mm(*TagOf("<a/>"), "v"), 25.0f);
  EXPECT_FLOAT_EQ(twips_attr_mm(*TagOf("<a v=\"1in\"/>"), "v"), 25.0f);
  EXPECT_FLOAT_EQ(twips_attr_mm(*TagOf("<a v=\"0\"/>"), "v"), 0.0f);
  // These texts parse as numbers, so the fallback doesn't apply and the caller receives a
  // non-finite value.
  EXPECT_TRUE(std::isnan(twips_attr_mm(*TagOf("<a v=\"nan\"/>"), "v")));
  EXPECT_TRUE(std::isinf(twips_attr_mm(*TagOf("<a v=\"inf\"/>"), "v")));
  EXPECT_TRUE(attr_is_true(*TagOf("<a v=\"true\"/>"), "v"));
  EXPECT_FALSE(attr_is_true(*TagOf("<a v=\"on\"/>"), "v"));
}

TEST(AttrValue, OnOffPairs) {
  struct Case {
    const char* tag;
    std::optional<bool> result;
  };
  // The first attribute decides when it is present, and "true" does not count as on here, unlike
  // in attr_is_true. The second attribute alone means off; with neither, the result is empty, so
  // "not stated" stays distinct from "off".
  const Case cases[] = {
      {"<w:spacing w:beforeAutospacing=\"1\"/>", true},
      {"<w:spacing w:beforeAutospacing=\"true\"/>", false},
      {"<w:spacing w:before=\"120\"/>", false},
      {"<w:spacing/>", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(attr_on_off_pair(*TagOf(c.tag), "w:beforeAutospacing", "w:before"), c.result) << c.tag;
  }
}

TEST(ValueParsers, IntegersFloatsAndFlags) {
  // 04A0 is 4 * 256 + 10 * 16 = 1184. Spaces are trimmed, but a 0x prefix is refused.
  EXPECT_EQ(parse_hex_u32_owned(" 04A0 "), 1184u);
  EXPECT_EQ(parse_hex_u32_owned("0x4A0"), std::nullopt);
  EXPECT_EQ(parse_u32_owned(" 7"), std::nullopt);
  EXPECT_EQ(parse_u32_owned("+7"), 7u);
  // This is 2^32, one past the largest 32-bit value; overflow gives no value instead of wrapping.
  EXPECT_EQ(parse_u32_owned("4294967296"), std::nullopt);
  EXPECT_EQ(parse_i64_trimmed_owned(" -7 "), -7);
  // The magnitude is one more than INT64_MAX, so reading the digits as a positive number and
  // negating afterwards would overflow.
  EXPECT_EQ(parse_i64_owned("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parse_i32_owned("-"), std::nullopt);
  EXPECT_EQ(parse_i32_owned("+-1"), std::nullopt);
  struct F {
    const char* text;
    std::optional<double> value;
  };
  // Digits on one side of the point are enough, but an exponent needs its own. Too large an
  // exponent gives infinity and too small a one gives zero, not a failure. The finite results are
  // exact in binary, so plain equality holds.
  for (const auto& c : std::vector<F>{{".5", 0.5}, {"5.", 5.0}, {"-1e3", -1000.0}, {"+2.5E-1", 0.25},
                                      {"1e999", INFINITY}, {"1e-999", 0.0}, {"", std::nullopt},
                                      {".", std::nullopt}, {"1e", std::nullopt}, {" 1", std::nullopt},
                                      {"0x10", std::nullopt}, {"Infinity", INFINITY}, {"-INF", -INFINITY}}) {
    EXPECT_EQ(parse_f64_text(c.text), c.value) << c.text;
  }
  // NaN is unequal to itself, so it can't be a row in the table above.
  EXPECT_TRUE(std::isnan(*parse_f64_text("NaN")));
  // The off words are matched by case, so "False" and "OFF" count as on, as do an empty and a
  // missing value.
  for (const char* on : {"False", "OFF", "no", "", "1"}) EXPECT_TRUE(on_off_value(std::string(on))) << on;
  for (const char* off : {"false", "off", "0"}) EXPECT_FALSE(on_off_value(std::string(off))) << off;
  EXPECT_TRUE(on_off_value(std::nullopt));
}

TEST(ValueParsers, CssStyleValues) {
  EXPECT_EQ(css_style_value("width: 12.5pt; height:7pt", "width"), 12.5f);
  EXPECT_EQ(css_style_value("width: 12.5pt; height:7pt", "height"), 7.0f);
  // The unit must be pt and follow the number directly, and the property name is matched by case.
  for (const char* style : {"width:12px", "width:12 pt", "WIDTH:12pt", "width", ""}) {
    EXPECT_EQ(css_style_value(style, "width"), std::nullopt) << style;
  }
  // A declaration whose value can't be read is skipped, and a later one of the same name is used.
  EXPECT_EQ(css_style_value("width:auto;width:3pt", "width"), 3.0f);
}

TEST(ValueParsers, PlainAttributesAndCharacterClasses) {
  // Namespace declarations don't count as plain attributes, but a malformed attribute does.
  EXPECT_FALSE(has_plain_attribute(*TagOf("<w:x xmlns=\"u\" xmlns:w=\"v\"/>")));
  EXPECT_TRUE(has_plain_attribute(*TagOf("<w:x xmlns:w=\"v\" w:a=\"1\"/>")));
  EXPECT_TRUE(has_plain_attribute(*TagOf("<w:x xmlns:w=\"v\" broken/>")));
  EXPECT_TRUE(has_non_digit("12a"));
  // These tests look for an offending character, so empty text passes; emptiness has to be checked
  // separately.
  EXPECT_FALSE(has_non_digit(""));
  EXPECT_FALSE(has_non_hex_digit("09afAF"));
  EXPECT_TRUE(has_non_hex_digit("\xC3\xA9"));
  EXPECT_TRUE(has_tab_or_digit("a\tb"));
  // The bytes encode U+FFFE, which has_control_char counts and has_control_or_c1 does not. C2 85
  // below is U+0085, a C1 control.
  EXPECT_TRUE(has_control_char("\xEF\xBF\xBE"));
  EXPECT_FALSE(has_control_or_c1("\xEF\xBF\xBE"));
  EXPECT_TRUE(has_control_or_c1("\xC2\x85"));
  EXPECT_FALSE(has_control_except_tab("a\tb"));
  EXPECT_TRUE(has_control_except_tab("a\nb"));
}

// ---- Value filters and predicates ------------------------------------------------

TEST(ValueFilters, KeepOnlyTheValuesTheModelCarries) {
  struct Case {
    std::optional<std::string> (*filter)(std::optional<std::string>);
    const char* value;
    bool kept;
  };
  // Matching is by text and case: "0" is dropped but "00" is kept. A colour is exactly six hex
  // digits of either case, without a hash sign. A no-break space (C2 A0) counts as blank.
  const Case cases[] = {
      {keep_line_number_restart, "newPage", true},
      {keep_line_number_restart, "NewPage", false},
      {keep_text_direction, "lrTb", true},
      {keep_cell_text_direction, "lrTb", false},
      {keep_cell_text_direction, "tbRlV", true},
      {keep_hex_colour, "00ff7F", true},
      {keep_hex_colour, "auto", false},
      {keep_hex_colour, "FF00FF00", false},
      {keep_hex_colour, "#00FF7F", false},
      {filter_out_zero, "0", false},
      {filter_out_zero, "00", true},
      {keep_non_blank, " \xC2\xA0\t", false},
      {keep_non_blank, " x ", true},
      {keep_alignment, "left", false},
      {keep_alignment, "justify", true},
      {keep_toc_bookmark, "_Toc1", true},
      {keep_toc_bookmark, "_Toc", false},
      {keep_toc_bookmark, "_Toc-1", false},
      {keep_toc_bookmark, "_toc123", false},
      {filter_out_goback, "_GoBack", false},
      {filter_out_goback, "_GoBack2", true},
  };
  for (const auto& c : cases) {
    auto out = c.filter(std::string(c.value));
    EXPECT_EQ(out.has_value(), c.kept) << c.value;
    // A kept value comes back untouched; " x " keeps its spaces.
    if (out) {
      EXPECT_EQ(*out, c.value);
    }
    EXPECT_FALSE(c.filter(std::nullopt));
  }
  // The limit is 40 characters with the prefix: 4 + 36 passes and 4 + 37 fails.
  EXPECT_TRUE(keep_toc_bookmark("_Toc" + std::string(36, '9')));
  EXPECT_FALSE(keep_toc_bookmark("_Toc" + std::string(37, '9')));
  // Either the flag or the exact text "Body" is enough to keep the value.
  EXPECT_EQ(keep_body_or_flag("3", false, "Body"), "3");
  EXPECT_EQ(keep_body_or_flag("3", true, "Heading1"), "3");
  EXPECT_EQ(keep_body_or_flag("3", false, "body"), std::nullopt);
}

TEST(ValueFilters, SettingsTextTests) {
  struct Case {
    const char* settings;
    bool even_odd;
  };
  const Case cases[] = {
      {"<w:evenAndOddHeaders/>", true},
      {"<w:evenAndOddHeaders w:val=\"true\"/>", true},
      {"<w:evenAndOddHeaders w:val=\"1\"/>", true},
      {"<w:evenAndOddHeaders w:val=\"0\"/>", false},
      // Read as XML with the on/off rule: spaces, single quotes and "on" are the flag too.
      {"<w:evenAndOddHeaders />", true},
      {"<w:evenAndOddHeaders w:val='1'/>", true},
      {"<w:evenAndOddHeaders w:val=\"on\"/>", true},
      {"<w:evenAndOddHeaders w:val=\"off\"/>", false},
      {"<w:zoom/>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_even_odd_headers(std::string(c.settings)), c.even_odd) << c.settings;
  EXPECT_FALSE(settings_even_odd_headers(std::nullopt));
  EXPECT_TRUE(settings_write_protection(std::string("<w:writeProtection w:recommended=\"1\"/>")));
  EXPECT_FALSE(settings_write_protection(std::nullopt));
}

TEST(ValueFilters, IndexOfMaxTakesTheEarliestTie) {
  const std::vector<std::uint64_t> v{3, 7, 7, 2};
  // The first argument limits how many leading elements are looked at. With 4 the two sevens tie
  // and index 1 wins; with 1 only the 3 is seen. A count of 0 gives 0, and 9 stops at the end of
  // the list.
  EXPECT_EQ(index_of_max(4, v), 1u);
  EXPECT_EQ(index_of_max(1, v), 0u);
  EXPECT_EQ(index_of_max(0, v), 0u);
  EXPECT_EQ(index_of_max(9, v), 1u);
}

// ---- Small import helpers ---------------------------------------------------------

TEST(ImportHelpers, CaptionLabels) {
  // The last entry uses a non-breaking hyphen between word and number. Its literal is split
  // because a hex escape has no length limit and would take in the 7.
  for (const char* yes : {"Figure 12", "Fig. 3-1", "Abbildung 4", "Table 2.1", " Eq 5 ", "Fig.\t3",
                          "Tabelle\xE2\x80\x91" "7"}) {
    EXPECT_TRUE(is_caption_label(yes)) << yes;
  }
  for (const char* no : {"Figures 1", "Chart 1", "Abbildung (4)", "12", ""}) {
    EXPECT_FALSE(is_caption_label(no)) << no;
  }
}

TEST(ImportHelpers, CrossReferenceShownText) {
  struct Case {
    const char* shown;
    const char* show;
  };
  // "mix" is made of Roman digits, so it reads as a number. A label must end after its number,
  // which makes "Figure 3 below" plain text.
  const Case cases[] = {
      {"3.2", "number"}, {"1-4", "number"}, {"iv", "number"}, {"XII", "number"}, {"mix", "number"},
      {"Figure 3", "label"}, {"Tab. 2", "label"}, {"eq 5", "label"}, {"Equation 1", "label"},
      {"Figure 3 below", "text"}, {"See 3", "text"}, {"Chapter 2", "text"}, {"", "text"}, {"  ", "text"},
  };
  for (const auto& c : cases) EXPECT_EQ(guess_xref_show(c.shown), c.show) << c.shown;
}

TEST(ImportHelpers, VmlFractionsAndCrops) {
  struct Case {
    const char* tag;
    std::int32_t left;
  };
  // A whole is 100000. The suffix f means 65536ths: 6554 / 65536 is 0.100006, which rounds to
  // 10001. The value 200 is capped at 100, giving 10000000, and NaN becomes 0.
  const Case cases[] = {
      {"<v:imagedata cropleft=\"0.1\"/>", 10000},
      {"<v:imagedata cropleft=\"6554f\"/>", 10001},
      {"<v:imagedata cropleft=\"16384f\"/>", 25000},
      {"<v:imagedata cropleft=\"0.25\"/>", 25000},
      {"<v:imagedata cropleft=\"-0.1\"/>", -10000},
      {"<v:imagedata cropleft=\"200\"/>", 10000000},
      {"<v:imagedata cropleft=\"x\"/>", 0},
      {"<v:imagedata/>", 0},
      {"<v:imagedata cropleft=\" 0.5 \"/>", 50000},
      {"<v:imagedata cropleft=\"nan\"/>", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(vml_fraction(*TagOf(c.tag), "cropleft"), c.left) << c.tag;

  EXPECT_EQ(read_vml_crop(*TagOf("<v:imagedata cropleft=\"0.1\"/>")), (Crop{10000, 0, 0, 0}));
  // A crop of nothing is reported as no crop, the same as one that leaves no picture: 0.6 + 0.4
  // takes the whole width.
  EXPECT_EQ(read_vml_crop(*TagOf("<v:imagedata cropleft=\"0\"/>")), std::nullopt);
  EXPECT_EQ(read_vml_crop(*TagOf("<v:imagedata cropleft=\"0.6\" cropright=\"0.4\"/>")), std::nullopt);
  EXPECT_EQ(read_vml_crop(*TagOf("<v:imagedata cropleft=\"-10.5\"/>")), std::nullopt);
  EXPECT_EQ(read_vml_crop(*TagOf("<v:imagedata cropleft=\"-1.5\"/>")), (Crop{-150000, 0, 0, 0}));
  // The first and third values are opposite sides, and their sum must stay below 99000: 98999
  // passes and 99000 fails.
  EXPECT_TRUE(valid_crop(50000, 0, 48999, 0));
  EXPECT_FALSE(valid_crop(50000, 0, 49000, 0));
  EXPECT_FALSE(valid_crop(0, -1000000, 0, 0));
}

// ---- Shared value texts ----------------------------------------------------------

TEST(ValueTexts, BordersWidthsAndLevelMarks) {
  for (const char* ok : {"nil", "single:4:auto", "dotted:96:1F1f1F", "double:+0:000000"}) {
    EXPECT_TRUE(is_valid_border_spec(ok)) << ok;
  }
  // The size stops at 96, the colour is auto or six hex digits, and a trailing colon counts as a
  // further field.
  for (const char* bad : {"NIL", "nil:", "single:97:auto", "single::auto", "SINGLE:4:auto", "single:4:12345",
                          "single:4:auto:x", "single:4:auto:", "wave:4:auto"}) {
    EXPECT_FALSE(is_valid_border_spec(bad)) << bad;
  }
  // The range is 1 to 10000. A plus sign and leading zeros are accepted, and a number too long to
  // hold gives no value.
  EXPECT_EQ(parse_pct_value("pct:5000"), 5000u);
  EXPECT_EQ(parse_pct_value("pct:+10000"), 10000u);
  EXPECT_EQ(parse_pct_value("pct:0050"), 50u);
  for (const char* bad : {"pct:0", "pct:10001", "pct:-5", "pct:", "pct:+", "pct:99999999999999999999", "5000"}) {
    EXPECT_EQ(parse_pct_value(bad), std::nullopt) << bad;
  }
  // Both colons are required even when the fields are empty; an empty number is distinct from 0.
  // The number stops at 9, so "+09" passes and 10 fails.
  EXPECT_EQ(parse_level_mark("::"), (LevelMark{"", "", std::nullopt}));
  EXPECT_EQ(parse_level_mark("right:space:0"), (LevelMark{"right", "space", 0u}));
  EXPECT_EQ(parse_level_mark("center:nothing:+09"), (LevelMark{"center", "nothing", 9u}));
  for (const char* bad : {"left:tab:10", "justify::", ":::", ":", "left:tab:-1"}) {
    EXPECT_EQ(parse_level_mark(bad), std::nullopt) << bad;
  }
}

TEST(ValueTexts, LevelBullets) {
  // The three bytes encode U+F0B7, written as hex. A font name that is not accepted, such as one
  // with a leading space or an ampersand, is left out while the character is kept.
  EXPECT_EQ(encode_level_bullet("\xEF\x82\xB7", "Symbol"), "F0B7:Symbol");
  EXPECT_EQ(encode_level_bullet("\xEF\x82\xB7", " Symbol"), "F0B7:");
  // Five characters are too many to encode, just as parse_level_bullet refuses five code points.
  EXPECT_EQ(encode_level_bullet("o-o-o", "x"), "");
  EXPECT_EQ(encode_level_bullet("\t", "x"), "");
  EXPECT_EQ(encode_level_bullet("", "x"), "");
  EXPECT_EQ(encode_level_bullet("ab", "Font & Co"), "61,62:");
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(parse_level_bullet("6f:Courier New"), (P{"o", "Courier New"}));
  EXPECT_EQ(parse_level_bullet("41:"), (P{"A", ""}));
  EXPECT_EQ(parse_level_bullet("1F600,41:X"), (P{"\xF0\x9F\x98\x80" "A", "X"}));
  // Refused here are a surrogate, a control character, a value past U+10FFFF, a missing colon and
  // an empty character list.
  for (const char* bad : {"D800:", "1F:", "110000:", "41,42,43,44,45:", "41", ":Symbol", "41:Bad&Font", "1234567:"}) {
    EXPECT_EQ(parse_level_bullet(bad), std::nullopt) << bad;
  }
}

TEST(ValueTexts, TagsIdsDirectionsAndAttributes) {
  for (const char* yes : {"en-US", "de", "zh-Hant-TW", "EN-us"}) EXPECT_TRUE(is_language_tag(yes)) << yes;
  for (const char* no : {"en-", "e", "en-U", "sr-Latn-RS-x", "english", "", "e-US"}) {
    EXPECT_FALSE(is_language_tag(no)) << no;
  }
  for (const char* yes : {"7FFFFFFF", "0000abcd"}) EXPECT_TRUE(is_valid_para_id(yes)) << yes;
  // "+0000abc" has the right length of eight, so a number parser that takes a sign would let it
  // through; each character must be a hex digit. The value must also stay below 80000000.
  for (const char* no : {"80000000", "0000abc", "+0000abc", "0000abcg"}) EXPECT_FALSE(is_valid_para_id(no)) << no;
  EXPECT_TRUE(is_vertical_text_direction("btLr"));
  EXPECT_FALSE(is_vertical_text_direction("lrTb"));
  EXPECT_TRUE(is_valid_float_attribute("tblpX", "-31680"));
  EXPECT_FALSE(is_valid_float_attribute("tblpX", "31681"));
  EXPECT_FALSE(is_valid_float_attribute("tblpX", "+"));
  // The value would be 1, yet the text is refused, so a range check alone is not enough.
  EXPECT_FALSE(is_valid_float_attribute("tblpX", "+000001"));
  // "inline" is a vertical position and not a horizontal one, so each name has its own set of
  // words.
  EXPECT_TRUE(is_valid_float_attribute("tblpYSpec", "inline"));
  EXPECT_FALSE(is_valid_float_attribute("tblpXSpec", "inline"));
  EXPECT_FALSE(is_valid_float_attribute("w:tblpX", "0"));
  EXPECT_TRUE(is_protection_hash_attribute("w:cryptSpinCount", "100000"));
  // An empty value is accepted; otherwise up to 600 characters, without spaces or non-ASCII text.
  EXPECT_TRUE(is_protection_hash_attribute("w:hash", ""));
  EXPECT_TRUE(is_protection_hash_attribute("w:hashValue", std::string(600, 'A')));
  EXPECT_FALSE(is_protection_hash_attribute("w:hashValue", std::string(601, 'A')));
  EXPECT_FALSE(is_protection_hash_attribute("w:hashValue", "a b"));
  EXPECT_FALSE(is_protection_hash_attribute("w:hashValue", "\xC3\xA9"));
  EXPECT_FALSE(is_protection_hash_attribute("w:edit", "readOnly"));
}

TEST(ValueTexts, ContentsRangeAndClipping) {
  // The result is the upper end of the range after \o. An end that is out of range, or a missing
  // switch or argument, gives 0, and the first \o wins when there are two.
  EXPECT_EQ(parse_toc_outline_levels("TOC \\o \"1-3\" \\h \\z \\u"), 3u);
  EXPECT_EQ(parse_toc_outline_levels("TOC \\o \"2-5\""), 5u);
  EXPECT_EQ(parse_toc_outline_levels("TOC \\o \"1-12\""), 0u);
  EXPECT_EQ(parse_toc_outline_levels("TOC \\O \"1-3\""), 0u);
  EXPECT_EQ(parse_toc_outline_levels("TOC \\h"), 0u);
  EXPECT_EQ(parse_toc_outline_levels("TOC \\o"), 0u);
  EXPECT_EQ(parse_toc_outline_levels("TOC \\o 4 \\o 2"), 4u);
  EXPECT_EQ(clip_to_1000_chars("  a  "), "a");
  // The cut after 1000 characters leaves a space at the end, which is trimmed too, so 999 remain.
  // Trimming must therefore also come after the cut.
  std::string long_text = std::string(999, 'x') + " \xC3\xA9" + "tail";
  EXPECT_EQ(clip_to_1000_chars(long_text), std::string(999, 'x'));
  std::string accents;
  for (int i = 0; i < 1001; ++i) accents += "\xC3\xA9";
  // Characters are counted, not bytes: 1000 accented letters of two bytes each make 2000.
  EXPECT_EQ(clip_to_1000_chars(accents).size(), 2000u);
}

TEST(ValueTexts, ContentsMark) {
  // FNV-1a 64 of no bytes is the offset basis.
  EXPECT_EQ(toc_key({}, 0), "cbf29ce484222325");
  const std::vector<HeadingEntry> three{{0, "Zero"}, {1, "One"}, {3, "Three"}};
  std::vector<HeadingEntry> four = three;
  four.push_back({4, "Four"});
  // At limit 0 the level 4 heading is not part of the key, so adding it changes nothing; at limit
  // 4 it is. A limit of 12 adds nothing beyond 4 for this list.
  EXPECT_EQ(toc_key(three, 0), toc_key(four, 0));
  EXPECT_NE(toc_key(three, 0), toc_key(four, 4));
  EXPECT_EQ(toc_key(four, 4), toc_key(four, 12));
  // "1\tA\n" alone, checked against the hash computed by hand.
  std::uint64_t h = 0xcbf29ce484222325ull;
  // Each entry is hashed as level, tab, text and newline. FNV-1a applies the xor before the
  // multiplication, and the unsigned product wraps at 64 bits.
  for (unsigned char b : std::string("1\tA\n")) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  // Sixteen hex digits, padded with zeros, and the terminating null.
  char expect[17];
  std::snprintf(expect, sizeof expect, "%016llx", static_cast<unsigned long long>(h));
  EXPECT_EQ(toc_key(std::vector<HeadingEntry>{{1, "A"}}, 1), expect);
}
