/*
 * Finds installed fonts, picks the face that fits a CSS-style request and cuts fonts down to
 * subsets answered as base64 data URLs. fontconfig lists the files, FreeType reads their names and
 * styles into a database built on first use, and match_face chooses from it. resolve_system_font
 * stores the chosen font's bytes under a new id, which subset_system_font looks up and
 * release_system_font erases; subset_font_data takes the font from the request instead. Both
 * subset commands go through subset_face. The FontLibrary service holds the database and the
 * resolved faces, each behind its own lock.
 */
#include "font_embed.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-subset.h>
#include <hb.h>
#include <mutex>
#include <unicode/unistr.h>

#include "allowed.hpp"
#include "assets.hpp"
#include "quelt-container/src/base64.hpp"
#include "unicode_text.hpp"

namespace tavlen {

namespace fs = std::filesystem;
using quelt::json::Value;

// ---------------------------------------------------------------- the font file itself

namespace {

// Reads a big-endian number without a bounds check, so the caller must know that four bytes exist
// at the position. Each byte passes through uint8_t first because char may be signed, and a byte
// such as 0xFF would otherwise spread its sign over the higher bits.
std::uint32_t be32(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
std::uint16_t be16(std::string_view b, std::size_t at) {
  return std::uint16_t((std::uint16_t(std::uint8_t(b[at])) << 8) | std::uint8_t(b[at + 1]));
}

// Makes a tag fit for an error message: bytes outside printable ASCII become '?' and the padding
// goes, so "CFF " is shown as "CFF".
std::string printable_tag(std::string_view tag) {
  std::string out(tag);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

// Reads the table directory of one face and checks every position against the file's size before
// reading there. The sums are made in 64 bits, because in 32 bits 0xFFFFFFF0 + 0x20 would wrap to
// 0x10 and pass. Table offsets count from the start of the file, also for a face inside a
// collection.
std::expected<std::vector<SfntTable>, std::string> sfnt_tables(std::string_view bytes, std::uint32_t index) {
  if (bytes.size() > kLargestFont) return std::unexpected(std::string("the font file is larger than 48 MiB"));
  if (bytes.size() < 12) return std::unexpected(std::string("the font file is too short"));
  std::uint32_t offset = 0;
  const std::uint32_t magic = be32(bytes, 0);
  if (magic == 0x74746366) {  // "ttcf"
    std::uint32_t count = be32(bytes, 8);
    if (count == 0) return std::unexpected(std::string("the font collection is empty"));
    if (index >= count) return std::unexpected("face " + std::to_string(index) + " of " + std::to_string(count));
    // The offsets start at byte 12 and take four bytes each: the one for index 2 lies at byte 20,
    // so the file must have at least 24 bytes.
    if (12 + 4 * std::uint64_t(index) + 4 > bytes.size())
      return std::unexpected(std::string("the font collection's offsets run past the end of the file"));
    offset = be32(bytes, 12 + 4 * std::size_t(index));
  } else if (magic == 0x00010000 || magic == 0x4F54544F || magic == 0x74727565 || magic == 0x74797031) {
    // A file that is not a collection holds one face, so index 0 is the only one accepted.
    if (index != 0) return std::unexpected("face " + std::to_string(index) + " of 1");
  } else {
    return std::unexpected(std::string("the file is not a font"));
  }
  if (std::uint64_t(offset) + 12 > bytes.size())
    return std::unexpected(std::string("the font's table directory runs past the end of the file"));
  // For a single font the offset is still 0 and this sees the same number again; for a collection
  // it refuses an entry that does not lead to a font, including one that leads to another
  // collection.
  const std::uint32_t inner = be32(bytes, offset);
  if (inner != 0x00010000 && inner != 0x4F54544F && inner != 0x74727565 && inner != 0x74797031)
    return std::unexpected(std::string("the file is not a font"));
  const std::uint16_t count = be16(bytes, offset + 4);
  if (count == 0) return std::unexpected(std::string("the font has no tables"));
  // The directory is a 12-byte header and 16 bytes for each table, so ten tables need 172 bytes
  // from the offset on.
  if (std::uint64_t(offset) + 12 + 16 * std::uint64_t(count) > bytes.size())
    return std::unexpected(std::string("the font's table directory runs past the end of the file"));
  std::vector<SfntTable> tables;
  tables.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t at = offset + 12 + 16 * std::size_t(i);
    // A record holds tag, checksum, offset and length, four bytes each; the checksum at bytes 4 to
    // 7 is not read.
    SfntTable t{std::string(bytes.substr(at, 4)), be32(bytes, at + 8), be32(bytes, at + 12)};
    if (std::uint64_t(t.offset) + t.length > bytes.size())
      return std::unexpected("the font's " + printable_tag(t.tag) + " table is not inside the file");
    // With repeated tags refused, a tag names one table at most.
    for (const auto& seen : tables)
      if (seen.tag == t.tag) return std::unexpected("the font lists the table " + printable_tag(t.tag) + " twice");
    tables.push_back(std::move(t));
  }
  return tables;
}

bool has_table(const std::vector<SfntTable>& tables, std::string_view tag) {
  // Tags are compared with their padding, so callers must ask for "CFF " with the space.
  return std::any_of(tables.begin(), tables.end(), [&](const SfntTable& t) { return t.tag == tag; });
}

std::string font_data_url(std::string_view mime, std::string_view bytes) {
  std::string out = "data:" + std::string(mime) + ";base64,";
  quelt::container::base64_encode(bytes, out);
  return out;
}

std::expected<std::string, std::string> decode_font_data_url(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::unexpected(std::string("The font is not a data URL"));
  std::string_view head = text.substr(0, comma);
  // The media type between the two ends is not looked at; what the bytes really are is left to the
  // font checks that follow.
  if (!head.starts_with("data:") || !head.ends_with(";base64"))
    return std::unexpected(std::string("The font is not a base64 data URL"));
  std::string_view body = text.substr(comma + 1);
  // Four base64 characters carry three bytes, so the decoded size is estimated from the text and
  // an oversized font is refused before memory is spent on decoding it.
  if (body.size() / 4 * 3 > kLargestFont) return std::unexpected(std::string("The font is larger than 48 MiB"));
  std::string out;
  if (auto ok = quelt::container::base64_decode(body, out); !ok)
    return std::unexpected("The font data is not valid base64: " + ok.error());
  return out;
}

// ---------------------------------------------------------------- FreeType

namespace {

// One FreeType library per process, used under its own lock (FreeType is not thread-safe
// for one library).
struct FreeType {
  std::mutex mutex;
  FT_Library library = nullptr;
  // A failed start leaves the pointer null, which freetype_opens tests for before using it.
  FreeType() { FT_Init_FreeType(&library); }
};
FreeType& freetype() {
  // A function-local static is initialised once even when two threads arrive together, so all
  // callers share the same library and lock.
  static FreeType* ft = new FreeType();  // lives until the process ends
  return *ft;
}

std::string freetype_reason(FT_Error error) {
  // FreeType returns null here when it was built without its error texts; the number is then the
  // message.
  const char* text = FT_Error_String(error);
  return text ? std::string(text) : "FreeType error " + std::to_string(error);
}

// Whether FreeType opens the bytes at the index; the reason when it does not.
[[nodiscard]] std::expected<void, std::string> freetype_opens(std::string_view bytes, std::uint32_t index) {
  FreeType& ft = freetype();
  std::lock_guard lock(ft.mutex);
  if (!ft.library) return std::unexpected(std::string("FreeType could not start"));
  FT_Face face = nullptr;
  // The face reads from the caller's buffer without copying it, so it is opened and closed within
  // this call, and both happen under the lock.
  FT_Error e = FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()),
                                  FT_Long(index), &face);
  if (e) return std::unexpected(freetype_reason(e));
  FT_Done_Face(face);
  return {};
}

// Decodes big-endian UTF-16. An odd last byte is ignored, and a surrogate without its partner
// becomes U+FFFD.
std::string utf16be_to_utf8(const FT_Byte* s, FT_UInt len) {
  std::string out;
  for (FT_UInt i = 0; i + 1 < len; i += 2) {
    char32_t c = char32_t((s[i] << 8) | s[i + 1]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < len) {
      char32_t lo = char32_t((s[i + 2] << 8) | s[i + 3]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // For the pair D83D DE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of
        // two below skips the second half, which the loop would otherwise read as a lone
        // surrogate.
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    append_utf8(out, c);
  }
  return out;
}

// Family names of a face: the typographic family (name 16) where it has one, else the
// family (name 1), Windows Unicode records, American English first.
std::vector<std::string> face_families(FT_Face face) {
  std::vector<std::string> names;
  for (FT_UShort wanted : {FT_UShort(16), FT_UShort(1)}) {
    std::vector<std::pair<int, std::string>> found;
    const FT_UInt n = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < n; ++i) {
      FT_SfntName name;
      // FT_Get_Sfnt_Name returns non-zero on failure, so an unreadable record is passed over like
      // an unwanted one.
      if (FT_Get_Sfnt_Name(face, i, &name) || name.name_id != wanted || name.platform_id != TT_PLATFORM_MICROSOFT) continue;
      if (name.encoding_id != TT_MS_ID_UNICODE_CS && name.encoding_id != TT_MS_ID_UCS_4) continue;
      std::string text = utf16be_to_utf8(name.string, name.string_len);
      if (text.empty()) continue;
      found.emplace_back(name.language_id == 0x409 ? 0 : 1, std::move(text));
    }
    // The sort is stable, so names in other languages keep the font's own order behind the
    // American English ones. The order matters: the first name is the one that list_font_families
    // and resolve_system_font show.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [_, text] : found)
      if (std::find(names.begin(), names.end(), text) == names.end()) names.push_back(std::move(text));
    if (!names.empty()) return names;
  }
  // Reached when no usable Windows record exists. If FreeType has no name either, the list is
  // empty and callers must allow for that.
  if (face->family_name && *face->family_name) names.emplace_back(face->family_name);
  return names;
}

}  // namespace

// ---------------------------------------------------------------- subsetting

std::vector<std::uint32_t> read_repertoire() {
  // A missing or unparsable asset gives an empty list and no error; subset_face then works with
  // the document's characters alone.
  std::vector<std::uint32_t> points;
  auto text = read_asset(embedded_assets(), "/font-repertoire.json");
  if (!text) return points;
  auto parsed = quelt::json::parse(*text);
  if (!parsed) return points;
  const Value* ranges = parsed->find("ranges");
  if (!ranges) return points;
  for (const auto& pair : ranges->items()) {
    const auto& ends = pair.items();
    if (ends.size() != 2) continue;
    // Both ends belong to the range, so 65 and 67 give three code points. The second bound stops
    // at the last Unicode code point, however large the stated end is.
    for (std::uint64_t c = ends[0].as_u64(); c <= ends[1].as_u64() && c <= 0x10FFFF; ++c)
      points.push_back(static_cast<std::uint32_t>(c));
  }
  return points;
}

const std::vector<std::string>& intended_loss() {
  // subset_face drops these tables and font_subset_json reports the same list to the page, so one
  // change here alters both. Each tag must have four characters, padding included, because four
  // are read from it.
  static const std::vector<std::string> tags = {"morx", "mort", "kerx", "kern", "JSTF", "DSIG", "EBDT", "EBLC", "EBSC",
                                                "SVG ", "PCLT", "LTSH", "feat", "Glat", "Gloc", "Silf", "Sill"};
  return tags;
}

namespace {

bool is_cjk(std::uint32_t c) {
  // Both ends count: 0x9FFF is inside and 0xA000 is not. One hit in the requested characters makes
  // subset_face refuse the whole request.
  static constexpr std::pair<std::uint32_t, std::uint32_t> ranges[] = {
      {0x2E80, 0x2FFF}, {0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0x20000, 0x323AF}};
  for (auto [a, b] : ranges)
    if (c >= a && c <= b) return true;
  return false;
}

// Owns the subset input so that each early return of subset_face frees it. The pointer is null
// when the allocation failed and must be tested before use.
struct HbInput {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  ~HbInput() {
    if (input) hb_subset_input_destroy(input);
  }
};

}  // namespace

// Refuses what can be told from the arguments first, then checks the font with sfnt_tables and
// FreeType, cuts it with HarfBuzz and puts the result through the same two readers. The bytes must
// stay alive for the whole call, as HarfBuzz reads them in place.
std::expected<FontSubset, std::string> subset_face(std::string_view bytes, std::uint32_t face_index,
                                                   const std::vector<std::uint32_t>& codepoints) {
  for (std::uint32_t c : codepoints)
    if (is_cjk(c)) return std::unexpected(std::string("CJK selected-font embedding is outside the accepted subset scope"));
  if (codepoints.size() > kMostCodepoints)
    return std::unexpected(std::string("The document names too many distinct characters for one font subset"));
  auto tables = sfnt_tables(bytes, face_index);
  if (!tables) return std::unexpected("The selected font could not be parsed: " + tables.error());
  if (auto opens = freetype_opens(bytes, face_index); !opens)
    return std::unexpected("The selected font could not be parsed: " + opens.error());
  // Tested before the glyf table so that a CFF font, which normally has none, gets the sentence
  // with the real reason.
  if (has_table(*tables, "CFF ") || has_table(*tables, "CFF2"))
    return std::unexpected(std::string("CFF selected fonts are not subsetted because the accepted subsetter drops their outlines"));
  if (!has_table(*tables, "glyf")) return std::unexpected(std::string("The selected font has no TrueType outline table"));

  const std::vector<std::uint32_t> repertoire = read_repertoire();
  HbInput in;
  if (!in.input) return std::unexpected(std::string("The selected font could not be subsetted: out of memory"));
  hb_set_t* unicodes = hb_subset_input_unicode_set(in.input);
  for (std::uint32_t c : repertoire) hb_set_add(unicodes, c);
  // The set ignores duplicates, so comparing its size before and after shows whether the document
  // needed a character outside the repertoire. With 200 in the set and three requested, of which
  // two are already there, it grows to 201 and the subset counts as extended.
  const unsigned before = hb_set_get_population(unicodes);
  for (std::uint32_t c : codepoints) hb_set_add(unicodes, c);
  const bool extended = hb_set_get_population(unicodes) > before;

  hb_set_t* drop = hb_subset_input_set(in.input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  // Clearing HarfBuzz's own default list first makes the dropped tables the ones in intended_loss,
  // so the loss reported to the page matches the request.
  hb_set_clear(drop);
  for (const auto& tag : intended_loss()) hb_set_add(drop, hb_tag_from_string(tag.data(), 4));
  for (auto which : {HB_SUBSET_SETS_LAYOUT_SCRIPT_TAG, HB_SUBSET_SETS_LAYOUT_FEATURE_TAG}) {
    // An emptied and then inverted set contains every value, so all scripts and layout features
    // are kept and not just HarfBuzz's default choice.
    hb_set_t* all = hb_subset_input_set(in.input, which);
    hb_set_clear(all);
    hb_set_invert(all);
  }
  hb_set_t* name_ids = hb_subset_input_set(in.input, HB_SUBSET_SETS_NAME_ID);
  hb_set_clear(name_ids);
  // Name records 0 to 6 are kept, which include the family, style, full and PostScript names; the
  // typographic family, 16, is left out.
  hb_set_add_range(name_ids, 0, 6);
  hb_set_t* languages = hb_subset_input_set(in.input, HB_SUBSET_SETS_NAME_LANG_ID);
  hb_set_clear(languages);
  // 1033 is 0x409, American English, the language that face_families puts first.
  hb_set_add(languages, 1033);
  // Tables the subsetter does not know are kept, so faces carrying one still embed.
  hb_subset_input_set_flags(in.input, HB_SUBSET_FLAGS_PASSTHROUGH_UNRECOGNIZED);

  std::string out;
  try {
    // The blob borrows the caller's bytes and has no destroy callback. The face takes its own
    // reference to the blob, which is why the local one can be released right after the face is
    // made.
    hb_blob_t* blob = hb_blob_create(bytes.data(), unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, face_index);
    hb_blob_destroy(blob);
    hb_face_t* cut = hb_subset_or_fail(face, in.input);
    hb_face_destroy(face);
    if (!cut) return std::unexpected(std::string("The selected font could not be subsetted: the subsetter made no font"));
    hb_blob_t* result = hb_face_reference_blob(cut);
    unsigned length = 0;
    const char* data = hb_blob_get_data(result, &length);
    // The bytes are copied out before the blob that owns them is released. A null pointer gives
    // empty text, which sfnt_tables then refuses as too short.
    out.assign(data ? data : "", data ? length : 0);
    hb_blob_destroy(result);
    hb_face_destroy(cut);
  } catch (...) {
    return std::unexpected(std::string("The font subsetter refused the selected face"));
  }

  // The subset is a single font, so it is read back at index 0 even when the source was a later
  // face of a collection.
  auto back = sfnt_tables(out, 0);
  if (!back) return std::unexpected("The font subset is unreadable: " + back.error());
  if (auto opens = freetype_opens(out, 0); !opens) return std::unexpected("The font subset is unreadable: " + opens.error());
  if (!has_table(*back, "glyf")) return std::unexpected(std::string("The font subset has no outlines and was refused"));
  return FontSubset{font_data_url("font/ttf", out), extended};
}

std::string font_subset_json(const FontSubset& subset) {
  // The answer names the tables asked to be dropped, whether or not this font contained them.
  Value loss = Value::array();
  for (const auto& t : intended_loss()) loss.push(Value(t));
  return quelt::json::to_string(Value::object({{"dataUrl", Value(subset.dataUrl)},
                                               {"repertoire", Value(std::string(kRepertoireId))},
                                               {"extended", Value(subset.extended)},
                                               {"intendedLoss", std::move(loss)}}));
}

// ---------------------------------------------------------------- the system's fonts

namespace {

// Gives the first value of the property, or empty text when there is none. The result is a copy
// because the pattern owns the original and callers destroy the pattern.
std::string fc_string(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  return FcPatternGetString(p, object, 0, &s) == FcResultMatch && s ? reinterpret_cast<const char*>(s) : "";
}

// fontconfig's first installed family for a generic name.
std::string generic_family(FcConfig* config, const char* generic) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(generic));
  if (!p) return {};
  // fontconfig expects both substitutions before a match: the first applies the configured rules,
  // such as those for generic names, and the second fills in the properties still unset.
  FcConfigSubstitute(config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* match = FcFontMatch(config, p, &result);
  FcPatternDestroy(p);
  if (!match) return {};
  std::string family;
  // The match's file decides: its own first family name as FreeType reads it comes later.
  family = fc_string(match, FC_FAMILY);
  FcPatternDestroy(match);
  return family;
}

// The caller must hold the FreeType lock, as load_font_database does. A file FreeType cannot open
// gives nothing and is left out of the database.
std::optional<SystemFace> read_face(FT_Library library, const fs::path& file, std::uint32_t index) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), FT_Long(index), &face)) return std::nullopt;
  SystemFace f;
  f.families = face_families(face);
  f.index = index;
  f.file = file;
  // FreeType marks a missing OS/2 table with version 0xFFFF. Values that make no sense are
  // replaced: weight 0 becomes 400, and a width outside 1 to 9 becomes 5, the normal width.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    f.weight = os2->usWeightClass ? os2->usWeightClass : 400;
    f.width = os2->usWidthClass >= 1 && os2->usWidthClass <= 9 ? os2->usWidthClass : 5;
    // Bit 0 marks italic and bit 9 oblique, with italic winning when both are set. The codes 0
    // upright, 1 italic and 2 oblique are the ones css_match orders by.
    f.style = (os2->fsSelection & 0x0001) ? 1 : (os2->fsSelection & 0x0200) ? 2 : 0;
  } else {
    f.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    f.style = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
  }
  FT_Done_Face(face);
  return f;
}

// Uses ICU so that letters beyond ASCII are lowered too; the result serves as a sorting key and is
// not shown.
std::string unicode_lower(const std::string& s) {
  std::string out;
  icu::UnicodeString::fromUTF8(s).toLower().toUTF8String(out);
  return out;
}

std::string ascii_lower(std::string_view s) {
  // Bytes above 0x7F are left alone, so UTF-8 text stays intact.
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string generic_default(const FontDatabase& db, std::string_view generic, std::string system_choice) {
  static const std::map<std::string_view, std::string_view> usual = {
      {"serif", "Times New Roman"}, {"sans-serif", "Arial"}, {"cursive", "Comic Sans MS"},
      {"fantasy", "Impact"},        {"monospace", "Courier New"}};
  auto it = usual.find(generic);
  if (it == usual.end()) return system_choice;
  // The usual family is taken only if a loaded face carries exactly that name: "sans-serif" gives
  // Arial where Arial is installed and otherwise the choice passed in.
  for (const auto& f : db.faces)
    if (std::find(f.families.begin(), f.families.end(), it->second) != f.families.end()) return std::string(it->second);
  // A machine without that family: the family the system itself gives the generic.
  return system_choice;
}

FontDatabase load_font_database() {
  FontDatabase db;
  FcConfig* config = FcInitLoadConfigAndFonts();
  // The flag lets resolve_system_font say that the list is unavailable, while list_system_fonts
  // answers an empty list.
  if (!config) {
    db.available = false;
    return db;
  }
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  FcFontSet* set = FcFontList(config, all, objects);
  std::vector<std::pair<std::string, std::uint32_t>> files;
  for (int i = 0; set && i < set->nfont; ++i) {
    std::string file = fc_string(set->fonts[i], FC_FILE);
    int index = 0;
    // The index stays 0 when the pattern names none. fontconfig puts the number of a named
    // instance in the upper 16 bits, so 0x10000 is the first instance of face 0 and is skipped
    // below.
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    // Named instances of a variable face share its file and face: the face is read once.
    if (file.empty() || index < 0 || index > 0xFFFF) continue;
    files.emplace_back(std::move(file), std::uint32_t(index));
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  // Duplicates must be neighbours for unique to remove them. Sorting also gives the database a
  // fixed order, which decides between faces that css_match finds equally good.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  {
    FreeType& ft = freetype();
    // One library serves the process, so the lock is held for the whole scan and checks in
    // freetype_opens wait until it ends.
    std::lock_guard lock(ft.mutex);
    for (const auto& [file, index] : files) {
      struct stat st {};
      // A file above the limit is left out, since read_font_file would refuse it once chosen.
      if (::stat(file.c_str(), &st) != 0 || std::uint64_t(st.st_size) > kLargestFont) continue;
      if (auto face = read_face(ft.library, file, index)) db.faces.push_back(std::move(*face));
    }
  }
  // Runs after the faces are loaded because generic_default searches them for the usual family.
  for (const char* generic : {"serif", "sans-serif", "cursive", "fantasy", "monospace"})
    db.generic[generic] = generic_default(db, generic, generic_family(config, generic));
  FcConfigDestroy(config);
  return db;
}

std::vector<std::string> list_font_families(const FontDatabase& db) {
  std::vector<std::pair<std::string, std::string>> names;  // (lower-case form, name)
  for (const auto& f : db.faces) {
    if (f.families.empty()) continue;
    const std::string& name = f.families.front();
    // A leading dot marks a family as hidden, so it is not offered, though match_face can still
    // find it by name.
    if (name.empty() || name.front() == '.') continue;
    names.emplace_back(unicode_lower(name), name);
  }
  // Sorting by the lower-case form keeps "arial" from landing behind "Zapfino"; names with equal
  // forms stay in database order.
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [_, name] : names)
    if (out.empty() || out.back() != name) out.push_back(std::move(name));
  return out;
}

namespace {

// The query family of one CSS name: a generic's installed family, or the name itself.
std::string query_family(const FontDatabase& db, const std::string& requested) {
  // Invalid UTF-8 is repaired before trimming, so the comparison with installed names works on
  // valid text.
  const std::string name = trim_white_space(is_valid_utf8(requested) ? requested : lossy_utf8(requested));
  // Only the generic keywords ignore case. Any other name is returned in its own spelling, because
  // match_face compares families exactly.
  const std::string lower = ascii_lower(name);
  auto generic = [&](const char* g) {
    auto it = db.generic.find(g);
    // A generic without an entry gives empty text, which match_face takes as a sign to try the
    // next requested family.
    return it == db.generic.end() ? std::string() : it->second;
  };
  if (lower == "serif") return generic("serif");
  if (lower == "sans-serif" || lower == "system-ui") return generic("sans-serif");
  if (lower == "cursive") return generic("cursive");
  if (lower == "fantasy") return generic("fantasy");
  if (lower == "monospace" || lower == "ui-monospace") return generic("monospace");
  return name;
}

// Keeps the order of the faces, on which the final pick among equals depends.
template <class Pred>
std::vector<const SystemFace*> keep(const std::vector<const SystemFace*>& faces, Pred pred) {
  std::vector<const SystemFace*> out;
  for (auto* f : faces)
    if (pred(*f)) out.push_back(f);
  return out;
}

// Narrows the faces by width, then style, then weight, each step seeing only what the one before
// left. Width therefore outranks the rest: for bold italic, an upright regular face of normal
// width wins over a condensed bold italic one.
const SystemFace* css_match(std::vector<const SystemFace*> faces, std::uint16_t weight, bool italic) {
  // Width: normal, else the nearest narrower, else the nearest wider.
  int width = -1;
  for (auto* f : faces)
    if (f->width == 5) width = 5;
  // Among widths 3, 4 and 7 this takes 4. Only when nothing is narrower than normal does the next
  // step look at wider faces, where 7 wins over 9.
  if (width < 0)
    for (auto* f : faces)
      if (f->width < 5 && int(f->width) > width) width = f->width;
  if (width < 0) {
    // A start value above the largest width, 9, so the first wider face replaces it.
    width = 100;
    for (auto* f : faces)
      if (f->width > 5 && int(f->width) < width) width = f->width;
  }
  faces = keep(faces, [&](const SystemFace& f) { return f.width == width; });
  // Style.
  const int order_italic[] = {1, 2, 0}, order_normal[] = {0, 2, 1};
  // Stops at the first style that has a face: italic falls back to oblique and then upright, and
  // upright falls back to oblique and then italic.
  for (int style : italic ? order_italic : order_normal) {
    auto kept = keep(faces, [&](const SystemFace& f) { return f.style == style; });
    if (!kept.empty()) {
      faces = std::move(kept);
      break;
    }
  }
  // Weight.
  auto has = [&](int w) { return std::any_of(faces.begin(), faces.end(), [&](auto* f) { return f->weight == w; }); };
  int chosen = -1;
  // An exact weight wins. Otherwise 400 and 500 stand in for each other first: a request for 400
  // with faces at 300 and 500 gives 500, although 300 is equally near.
  if (has(weight)) chosen = weight;
  else if (weight >= 400 && weight <= 449 && has(500)) chosen = 500;
  else if (weight >= 450 && weight <= 500 && has(400)) chosen = 400;
  if (chosen < 0) {
    // Up to 500 the nearest lighter weight is preferred, above it the nearest heavier. With faces
    // at 400 and 700, a request for 300 finds nothing lighter and takes 400, while 600 takes 700.
    int lighter = -1, heavier = 100000;
    for (auto* f : faces) {
      if (f->weight < weight && f->weight > lighter) lighter = f->weight;
      if (f->weight > weight && f->weight < heavier) heavier = f->weight;
    }
    if (weight <= 500) chosen = lighter >= 0 ? lighter : heavier;
    else chosen = heavier < 100000 ? heavier : lighter;
  }
  for (auto* f : faces)
    if (f->weight == chosen) return f;
  return faces.empty() ? nullptr : faces.front();
}

}  // namespace

// The first requested family with an installed face decides, even if its weight or style fits
// badly; later families are not compared. The pointer returned leads into the database, so it is
// valid only while that stays unchanged.
const SystemFace* match_face(const FontDatabase& db, const std::vector<std::string>& families, std::uint16_t weight,
                             bool italic) {
  // Brings the weight into the CSS range, so 0 is treated as 1.
  weight = std::clamp<std::uint16_t>(weight, 1, 1000);
  for (const auto& requested : families) {
    const std::string family = query_family(db, requested);
    if (family.empty()) continue;
    std::vector<const SystemFace*> candidates;
    for (const auto& f : db.faces)
      if (std::find(f.families.begin(), f.families.end(), family) != f.families.end()) candidates.push_back(&f);
    if (!candidates.empty()) return css_match(std::move(candidates), weight, italic);
  }
  return nullptr;
}

// ---------------------------------------------------------------- the commands

namespace {

[[nodiscard]] std::expected<std::string, std::string> read_font_file(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  struct stat st {};
  // The checks use the open descriptor, so they describe the file that is then read, even if the
  // path is replaced meanwhile. Folders and devices are refused.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > kLargestFont) {
    ::close(fd);
    return std::unexpected(std::string("not a font file of at most 48 MiB"));
  }
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  // One read may return less than asked, so the loop goes on until the buffer is full. An
  // interrupted read is tried again; an early end or an error stops the loop, and the shorter text
  // is returned for sfnt_tables to judge.
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(done);
  return out;
}

[[nodiscard]] std::expected<FontLibrary*, std::string> library_of(CallContext& ctx) { return ctx.service<FontLibrary>("library"); }

// The database, built on first use (the lock is held by the caller).
const FontDatabase& database(std::optional<FontDatabase>& slot) {
  // A filled slot is returned as it is, so fonts installed after the first use do not appear, and
  // a failed load is kept as well.
  if (!slot) slot = load_font_database();
  return *slot;
}

[[nodiscard]] Reply list_system_fonts(const Args&, CallContext& ctx) {
  auto library = library_of(ctx);
  if (!library) return std::unexpected(library.error());
  auto db = (*library)->database.lock();
  if (!db) return std::unexpected(std::string(kPoisonedLock));
  Value out = Value::array();
  for (auto& name : list_font_families(database(**db))) out.push(Value(std::move(name)));
  return reply_value(out);
}

[[nodiscard]] Reply resolve_system_font(const Args& args, CallContext& ctx) {
  const auto families = args.text_list("families");
  if (families.empty()) return std::unexpected(std::string("The selected text has no font family"));
  auto library = library_of(ctx);
  if (!library) return std::unexpected(library.error());
  // Held until the command returns, because the matched face is a pointer into the database.
  auto db = (*library)->database.lock();
  if (!db) return std::unexpected(std::string(kPoisonedLock));
  const FontDatabase& fonts = database(**db);
  if (!fonts.available) return std::unexpected(std::string("The system font list is unavailable"));
  const SystemFace* face = match_face(fonts, families, std::uint16_t(args.unsigned_int("weight")), args.boolean("italic"));
  if (!face) return std::unexpected(std::string("No installed face matches the selected font"));
  // The list was read once; a file removed since then is gone, not unreadable.
  std::error_code gone;
  // exists leaves the error code empty when the file is simply absent. With any other failure the
  // command goes on and the read below reports it.
  if (!fs::exists(face->file, gone) && !gone) return std::unexpected(std::string("The resolved font disappeared"));
  if (face->families.empty() || face->families.front().empty())
    return std::unexpected(std::string("The resolved font has no family name"));
  auto bytes = read_font_file(face->file);
  if (!bytes) return std::unexpected(std::string("The resolved font file could not be read"));
  auto tables = sfnt_tables(*bytes, face->index);
  if (!tables) return std::unexpected("The resolved font could not be parsed: " + tables.error());
  if (auto opens = freetype_opens(*bytes, face->index); !opens)
    return std::unexpected("The resolved font could not be parsed: " + opens.error());
  std::string format = "truetype", mime = "font/ttf";
  // The collection test comes first because its faces may have CFF outlines too, while the type
  // must describe the whole file being sent. The page gets the face index along with it.
  if (bytes->starts_with("ttcf")) {
    format = "collection";
    mime = "font/collection";
  } else if (has_table(*tables, "CFF ") || has_table(*tables, "CFF2")) {
    format = "opentype";
    mime = "font/otf";
  }
  const std::string id = new_file_id();
  // Encoded before the bytes are moved into the map below, after which they are no longer
  // available here.
  std::string url = font_data_url(mime, *bytes);
  {
    // Taken while the database lock is still held. Code that needs both must take them in this
    // order, or two commands could wait for each other.
    auto ids = (*library)->resolved.lock();
    if (!ids) return std::unexpected(std::string(kPoisonedLock));
    (**ids)[id] = ResolvedFace{std::move(*bytes), face->index};
  }
  return reply_value(Value::object({{"id", Value(id)},
                                    {"family", Value(face->families.empty() ? std::string() : face->families.front())},
                                    {"faceIndex", Value(std::uint64_t(face->index))},
                                    {"format", Value(format)},
                                    {"sourceDataUrl", Value(std::move(url))}}));
}

[[nodiscard]] Reply subset_system_font(const Args& args, CallContext& ctx) {
  auto library = library_of(ctx);
  if (!library) return std::unexpected(library.error());
  ResolvedFace face;
  {
    auto ids = (*library)->resolved.lock();
    if (!ids) return std::unexpected(std::string(kPoisonedLock));
    auto it = (*ids)->find(args.text("id"));
    if (it == (*ids)->end()) return std::unexpected(std::string("That resolved font is no longer available"));
    // The face is copied so that the lock ends with this block: the slow cutting does not hold up
    // other commands, and a release in the meantime cannot take the bytes away.
    face = it->second;
  }
  auto subset = subset_face(face.bytes, face.index, args.u32_list("codepoints"));
  if (!subset) return std::unexpected(subset.error());
  return font_subset_json(*subset);
}

[[nodiscard]] Reply release_system_font(const Args& args, CallContext& ctx) {
  auto library = library_of(ctx);
  if (!library) return std::unexpected(library.error());
  auto ids = (*library)->resolved.lock();
  if (!ids) return std::unexpected(std::string(kPoisonedLock));
  (*ids)->erase(args.text("id"));
  // Erasing an unknown id does nothing, so releasing a font twice is answered like the first time.
  return reply_null();
}

// Needs neither the library nor a resolved id, because the font travels with the request;
// subset_face then applies the same checks as for an installed font.
[[nodiscard]] Reply subset_font_data(const Args& args, CallContext&) {
  auto bytes = decode_font_data_url(args.text("sourceDataUrl"));
  if (!bytes) return std::unexpected(bytes.error());
  auto subset = subset_face(*bytes, std::uint32_t(args.unsigned_int("faceIndex")), args.u32_list("codepoints"));
  if (!subset) return std::unexpected(subset.error());
  return font_subset_json(*subset);
}

}  // namespace

void register_font_commands() {
  // The bodies have internal linkage, so other code reaches them only through the names given
  // here.
  register_body("list_system_fonts", list_system_fonts);
  register_body("resolve_system_font", resolve_system_font);
  register_body("subset_system_font", subset_system_font);
  register_body("release_system_font", release_system_font);
  register_body("subset_font_data", subset_font_data);
}

// Scans no fonts yet; the first command that needs the database pays for that.
void install_font_services(Services& services) { services.put(std::make_shared<FontLibrary>()); }

}  // namespace tavlen
