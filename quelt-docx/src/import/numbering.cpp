/*
 * Reads Word's numbering definitions in one pass over the XML and answers how a list looks at a
 * given level. NumberingReader fills three tables: abstract definitions with their levels,
 * instances that point to one of these and may override it, and relationship ids of picture
 * bullets. Look-ups go from the instance to its abstract definition, and find_list_level prefers a
 * level the instance defines itself. Above it stand functions that give one short text a level,
 * left empty where the level is as the editor would have it, and list_level_lookup2, which
 * describes heading levels from the abstract levels and the start overrides. picture_bullet
 * follows the ids into the package and returns the image as base64.
 */
#include "import/numbering.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "import/properties.hpp"
#include "import/state.hpp"
#include "keep/keep.hpp"
#include "model/value_texts.hpp"
#include "quelt-container/src/base64.hpp"
#include "quelt-container/src/limits.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

namespace {

bool is_tag(const XmlEvent& e) { return e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty; }

// Gives nothing both for a missing attribute and for text that is not such a number; callers treat
// the two alike.
std::optional<std::uint32_t> u32_attr(const XmlEvent& tag, std::string_view name) {
  const auto v = attr_value(tag, name);
  return v ? parse_u32_owned(*v) : std::nullopt;
}

// Inserts under a new key only while the table has room; an existing key is always
// reachable.
template <class Map>
typename Map::mapped_type* slot_for(Map& map, const std::string& key) {
  auto found = map.find(key);
  if (found != map.end()) return &found->second;
  // Null tells the caller to drop the entry, so a file with endless ids cannot grow the table past
  // the limit.
  if (map.size() >= kMaxNumberingIds) return nullptr;
  return &map[key];
}

// Keeps its place without a stack: a non-empty id or a set optional means that the element it
// belongs to is open. on_tag sets these fields and on_end clears them, so a property finds its
// level, and a level its owner, by which of them are set.
class NumberingReader {
 public:
  NumberingDefs read(std::string_view xml) {
    XmlReader reader(xml);
    for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
      if (is_tag(e)) {
        on_tag(e);
      } else if (e.kind == XmlEventKind::End) {
        on_end(e.name);
      }
    }
    // The tables are moved out, so one reader serves one document; read_numbering makes a new one
    // for each call.
    return std::move(defs_);
  }

 private:
  // Names that give structure are tested first. What remains is taken as a property of a level,
  // and only while one is open, so similar tags elsewhere in the part are ignored.
  void on_tag(const XmlEvent& e) {
    const std::string_view name = e.name;
    if (name == "w:abstractNum") {
      // Without an id the field stays empty, no w:lvl opens a level, and the whole definition is
      // passed over.
      abstract_id_ = attr_value(e, "w:abstractNumId").value_or("");
    } else if (name == "w:lvl") {
      // A level opens either in an abstract definition or in an instance's w:lvlOverride. In the
      // second case its number is the override's, and its own w:ilvl is not read. An empty w:lvl
      // tag in an override opens nothing, so the abstract level stays in force.
      if (!abstract_id_.empty() && num_id_.empty()) {
        level_ = ListLevelDef{};
        // A missing or unreadable number counts as level 0; one of kListLevels or more is still
        // read, but on_end does not store it.
        level_number_ = u32_attr(e, "w:ilvl").value_or(0);
      } else if (!num_id_.empty() && override_level_ && e.kind == XmlEventKind::Start) {
        level_ = ListLevelDef{};
        level_number_ = *override_level_;
      }
      in_run_ = false;
    } else if (name == "w:num") {
      num_id_ = attr_value(e, "w:numId").value_or("");
      abstract_id_.clear();
    } else if (name == "w:abstractNumId") {
      if (!num_id_.empty()) {
        // Assigning a new instance discards the overrides of an earlier one with the same id, so
        // the last definition holds. It also means w:abstractNumId must come before the overrides
        // in its w:num, since those are added only to an instance already in the table.
        if (auto* instance = slot_for(defs_.nums, num_id_)) {
          *instance = NumInstance{attr_value(e, "w:val").value_or(""), {}};
        }
      }
    } else if (name == "w:lvlOverride") {
      // If the level number cannot be read this stays empty, and both the start and the level
      // inside the override are passed over.
      if (!num_id_.empty()) override_level_ = u32_attr(e, "w:ilvl");
    } else if (name == "w:startOverride") {
      read_start_override(e);
    } else if (name == "w:numPicBullet") {
      picture_id_ = attr_value(e, "w:numPicBulletId").value_or("");
    } else if (name == "v:imagedata") {
      // The first image with an r:id is the one kept for a bullet. An image without r:id does not
      // take the place, so a later one can still fill it.
      if (!picture_id_.empty() && !defs_.picture_bullets.contains(picture_id_)) {
        if (auto rel = attr_value(e, "r:id")) {
          if (auto* slot = slot_for(defs_.picture_bullets, picture_id_)) *slot = std::move(*rel);
        }
      }
    } else if (level_) {
      on_level_tag(e);
    }
  }

  // Changes where counting starts and nothing else of the level. If the abstract level starts at 1
  // and the override says 5, level_look gives 5, while find_list_level still returns the level
  // with its 1.
  void read_start_override(const XmlEvent& e) {
    if (!override_level_ || *override_level_ >= kListLevels) return;
    const auto val = attr_value(e, "w:val");
    const auto n = val ? parse_i64_owned(*val) : std::nullopt;
    // Looked up, not inserted: an instance that slot_for refused must not come in here past the
    // limit.
    auto found = defs_.nums.find(num_id_);
    if (n && found != defs_.nums.end()) found->second.start_overrides[*override_level_] = *n;
  }

  void on_level_tag(const XmlEvent& e) {
    ListLevelDef& level = *level_;
    const std::string_view name = e.name;
    if (name == "w:numFmt") {
      // A custom format stands in a w14 choice with a plain format as its fallback:
      // the fallback is what is kept, the custom one what numbers show.
      const std::string val = attr_value(e, "w:val").value_or("");
      // Returns before num_fmt is touched, so the custom format and its plain fallback are both
      // kept, whichever of the two is read first.
      if (val == "custom") {
        level.custom_format = attr_value(e, "w:format").value_or("");
        return;
      }
      level.num_fmt = val;
    } else if (name == "w:lvlText") {
      level.lvl_text = attr_value(e, "w:val").value_or("");
    } else if (name == "w:start") {
      const auto val = attr_value(e, "w:val");
      // A w:start without a readable number counts as 1.
      level.start = (val ? parse_i64_owned(*val) : std::nullopt).value_or(1);
    } else if (name == "w:lvlJc") {
      const std::string val = attr_value(e, "w:val").value_or("");
      // Other values become empty, which level_marks and level_look treat the same as "left".
      level.lvl_jc = val == "left" || val == "center" || val == "right" ? val : "";
    } else if (name == "w:suff") {
      const std::string val = attr_value(e, "w:val").value_or("");
      // Likewise empty for an unknown value, which later stands for "tab".
      level.suff = val == "tab" || val == "space" || val == "nothing" ? val : "";
    } else if (name == "w:isLgl") {
      level.is_lgl = on_off_value_owned(attr_value(e, "w:val"));
    } else if (name == "w:lvlRestart") {
      const auto n = u32_attr(e, "w:val");
      // Values 0 to 9 are kept, 0 included; a larger or unreadable one leaves the restart unset.
      level.restart = n && *n < 10 ? n : std::nullopt;
    } else if (name == "w:lvlPicBulletId") {
      level.pic_bullet_id = attr_value(e, "w:val").value_or("");
    } else if (name == "w:ind") {
      const auto hanging = twips_value(attr_value(e, "w:hanging"));
      // Twips are twentieths of a point, so 360 becomes 18 pt. The left indent below stays in
      // twips.
      level.hanging_pt = hanging ? std::optional<float>(*hanging / 20.0f) : std::nullopt;
      auto left = attr_value(e, "w:left");
      // The left indent may be written under either name; w:left wins when both are there.
      if (!left) left = attr_value(e, "w:start");
      level.left_twips = twips_value(left);
    } else if (name == "w:tab") {
      read_tab_stop(level.para, e);
    } else if (name == "w:rPr") {
      in_run_ = true;
    } else if (name == "w:rFonts") {
      // Counts only inside w:rPr, where it is the font of the marker. w:ascii is preferred to
      // w:hAnsi, and with neither the font is empty.
      if (!in_run_) return;
      auto font = attr_value(e, "w:ascii");
      if (!font) font = attr_value(e, "w:hAnsi");
      level.font = font.value_or("");
    } else if (name == "w:vanish") {
      level.vanish = on_off_value_owned(attr_value(e, "w:val"));
    } else if (in_run_) {
      // Run properties without a field of their own are gathered here and later joined into one
      // text by join_kept. Outside w:rPr an unknown tag is dropped.
      read_kept_properties(e, KeptPlace::Run, level.kept);
    }
  }

  void on_end(std::string_view name) {
    if (name == "w:lvl") {
      // A level is stored at its end tag, so one cut off by the end of the input is left out. An
      // open instance takes it as an override; otherwise it belongs to the abstract definition.
      if (level_ && level_number_ < kListLevels && !num_id_.empty()) {
        auto found = defs_.nums.find(num_id_);
        if (found != defs_.nums.end()) found->second.level_overrides[level_number_] = std::move(*level_);
      } else if (level_ && level_number_ < kListLevels) {
        if (auto* levels = slot_for(defs_.abstracts, abstract_id_)) (*levels)[level_number_] = std::move(*level_);
      }
      // Moving the level out leaves the optional set, so it has to be reset, or the tags that
      // follow would still be read as properties of this level.
      level_.reset();
      in_run_ = false;
    } else if (name == "w:abstractNum") {
      abstract_id_.clear();
    } else if (name == "w:num") {
      num_id_.clear();
    } else if (name == "w:lvlOverride") {
      override_level_.reset();
    } else if (name == "w:numPicBullet") {
      picture_id_.clear();
    } else if (name == "w:rPr") {
      in_run_ = false;
    }
  }

  NumberingDefs defs_;
  std::string abstract_id_;
  std::string num_id_;
  std::string picture_id_;
  std::optional<ListLevelDef> level_;
  std::uint32_t level_number_ = 0;
  // An optional and not a plain number, because 0 is a valid level and cannot stand for "no
  // override open".
  std::optional<std::uint32_t> override_level_;
  bool in_run_ = false;
};

// Null when the instance is unknown or names an abstract definition that is not in the table.
// `instance_out` is written only on success, so callers test the result before using it.
const AbstractLevels* abstract_of(const NumberingDefs& defs, std::string_view num_id,
                                  const NumInstance** instance_out = nullptr) {
  auto instance = defs.nums.find(std::string(num_id));
  if (instance == defs.nums.end()) return nullptr;
  auto levels = defs.abstracts.find(instance->second.abstract_id);
  if (levels == defs.abstracts.end()) return nullptr;
  if (instance_out) *instance_out = &instance->second;
  return &levels->second;
}

// The entries of levels 0..8, trailing empty ones dropped.
template <class Entry>
std::vector<std::string> per_level(const NumberingDefs& defs, std::string_view num_id, Entry&& entry) {
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < kListLevels; ++i) {
    const ListLevelDef* level = find_list_level(defs, num_id, i);
    // A missing level gives an empty entry instead of none, so that entry i stays level i. Only
    // the tail is trimmed: "a", "", "b", "" becomes "a", "", "b".
    out.push_back(level ? entry(*level, i) : std::string());
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// The editor's bullet for a level: it repeats every three levels.
char32_t own_bullet(std::uint32_t level) {
  // level_bullets leaves out a bullet that equals this one, so changing a character here also
  // changes which bullets are written out.
  static constexpr char32_t kBullets[3] = {0x2022, 0x25E6, 0x25AA};
  return kBullets[level % 3];
}

// Rounded half away from zero into the signed 32-bit range; NaN counts as 0.
std::int32_t round_i32(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  // The bounds are tested on the double, since converting a value outside the target range is
  // undefined behaviour.
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// Judges by the leading bytes, not by the part's name. For other formats the answer is nothing,
// and picture_bullet then gives no picture.
std::optional<std::string_view> picture_kind(std::string_view bytes) {
  if (bytes.size() >= 8 && bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.size() >= 3 && bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.size() >= 6 && (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))) return "image/gif";
  return std::nullopt;
}

}  // namespace

NumberingDefs new_numbering_defs() { return NumberingDefs{}; }

NumberingDefs read_numbering(std::string_view xml) { return NumberingReader().read(xml); }

// A level the instance defines replaces the abstract one whole: what it leaves unsaid is not
// filled in from there. Start overrides are not applied. The pointer leads into `defs` and is good
// only while that stays unchanged.
const ListLevelDef* find_list_level(const NumberingDefs& defs, std::string_view num_id, std::uint32_t level) {
  const NumInstance* instance = nullptr;
  const AbstractLevels* levels = abstract_of(defs, num_id, &instance);
  if (!levels) return nullptr;
  if (auto own = instance->level_overrides.find(level); own != instance->level_overrides.end()) return &own->second;
  auto found = levels->find(level);
  return found == levels->end() ? nullptr : &found->second;
}

// The same answer as a copy, which stays valid when `defs` changes or goes.
std::optional<ListLevelDef> lookup_list_level(const NumberingDefs& defs, std::string_view num_id, std::uint32_t level) {
  if (const ListLevelDef* found = find_list_level(defs, num_id, level)) return *found;
  return std::nullopt;
}

// Judged by level 0 alone. An empty format counts as numbered, in line with level_numbers and
// level_look, which take it for decimal.
bool is_numbered_level(const NumberingDefs& defs, std::string_view num_id) {
  const ListLevelDef* level = find_list_level(defs, num_id, 0);
  return level && level->num_fmt != "none" && level->num_fmt != "bullet";
}

// ---- What list blocks carry per level -------------------------------------------------

std::vector<std::string> level_marks(const NumberingDefs& defs, std::string_view num_id) {
  // An entry is "alignment:suffix:restart" with usual values left blank, and empty when nothing
  // differs. A centred level gives "center::".
  return per_level(defs, num_id, [](const ListLevelDef& level, std::uint32_t i) {
    const std::string jc = level.lvl_jc == "left" ? "" : level.lvl_jc;
    const std::string suff = level.suff == "tab" ? "" : level.suff;
    // On level i a restart value of i is taken as the usual one and left out: level 2 with 2 says
    // nothing, with 1 it gives "::1".
    const std::string restart = level.restart && *level.restart != i ? std::to_string(*level.restart) : "";
    if (jc.empty() && suff.empty() && restart.empty()) return std::string();
    return jc + ":" + suff + ":" + restart;
  });
}

std::vector<std::string> level_kept_texts(const NumberingDefs& defs, std::string_view num_id) {
  return per_level(defs, num_id, [](const ListLevelDef& level, std::uint32_t) { return join_kept(level.kept); });
}

std::vector<std::string> level_bullets(const NumberingDefs& defs, std::string_view num_id) {
  return per_level(defs, num_id, [](const ListLevelDef& level, std::uint32_t i) {
    if (level.num_fmt != "bullet") return std::string();
    // A named font rules out the short cut, because in a symbol font the same character can show a
    // different sign.
    if (level.font.empty() && !level.lvl_text.empty()) {
      std::size_t at = 0;
      const char32_t c = next_utf8(level.lvl_text, at);
      // The whole text must be that one character; a bullet with something after it is encoded.
      if (at == level.lvl_text.size() && c == own_bullet(i)) return std::string();
    }
    return encode_level_bullet(level.lvl_text, level.font);
  });
}

std::vector<std::string> level_numbers(const NumberingDefs& defs, std::string_view num_id, bool ordered) {
  // Entries are "format:text", so "%1)" in decimal on level 0 gives "decimal:%1)". In an unordered
  // list a bullet level says nothing here, as level_bullets tells it; in an ordered list it is
  // written as "bullet:" and its text.
  return per_level(defs, num_id, [ordered](const ListLevelDef& level, std::uint32_t i) {
    static constexpr std::string_view kOwn[3] = {"decimal", "lowerLetter", "lowerRoman"};
    const bool bullet = level.num_fmt == "bullet";
    std::string format = level.custom_format.empty() ? level.num_fmt : "custom=" + level.custom_format;
    if (format.empty()) format = "decimal";
    // The colon parts format from text, so a format that holds one would make the entry ambiguous.
    // Such a level, or one with an overlong format or text, gets an empty entry, the same as a
    // level that needs no telling.
    if (format.size() > 64 || format.find(':') != std::string::npos || level.lvl_text.size() > 256)
      return std::string();
    if (!ordered && bullet) return std::string();
    if (ordered && !bullet && level.lvl_text == "%" + std::to_string(i + 1) + ".") {
      // The list's own format stands for level 0; the editor cycles the others.
      if (i == 0 && (format == "decimal" || format == "lowerLetter" || format == "upperLetter" ||
                     format == "lowerRoman" || format == "upperRoman"))
        return std::string();
      // Level 1 is expected in lowerLetter, level 2 in lowerRoman and level 3 in decimal again. So
      // "%2." in lowerLetter on level 1 is left out, while in decimal it is written as
      // "decimal:%2.".
      if (i > 0 && format == kOwn[i % 3]) return std::string();
    }
    return format + ":" + level.lvl_text;
  });
}

std::optional<ListHeadingLevels> list_level_lookup2(const NumberingDefs& defs, std::string_view num_id) {
  const NumInstance* instance = nullptr;
  const AbstractLevels* levels = abstract_of(defs, num_id, &instance);
  if (!levels) return std::nullopt;
  ListHeadingLevels out;
  out.abstract_id = instance->abstract_id;
  // Levels that are not defined are included too, as level_look describes them, so the result has
  // six entries.
  for (std::uint32_t i = 0; i < 6; ++i) out.levels.push_back(level_look(*levels, instance->start_overrides, i));
  return out;
}

HeadingLevel level_look(const AbstractLevels& levels, const std::unordered_map<std::uint32_t, std::int64_t>& overrides,
                        std::uint32_t i) {
  // Stands in for a level that is not defined. Setting the format and start here keeps the result
  // free of the struct's own defaults: such a level comes out as "decimal", starting at 0 unless
  // an override gives a start.
  ListLevelDef missing;
  missing.num_fmt.clear();
  missing.start = 0;
  auto found = levels.find(i);
  const ListLevelDef& l = found != levels.end() ? found->second : missing;

  HeadingLevel out;
  out.fmt = l.num_fmt.empty() ? "decimal" : l.num_fmt;
  out.text = l.lvl_text;
  auto override_start = overrides.find(i);
  out.start = override_start != overrides.end() ? override_start->second : l.start;
  out.legal = l.is_lgl;
  out.left = l.left_twips ? round_i32(*l.left_twips) : 0;
  // Back from points to twips: 18 pt gives 360. Rounding takes away what the division into a float
  // may have lost.
  out.hanging = l.hanging_pt ? round_i32(static_cast<double>(*l.hanging_pt) * 20.0) : 0;
  out.jc = l.lvl_jc == "left" ? "" : l.lvl_jc;
  const std::string suffix = l.suff.empty() ? "tab" : l.suff;
  // The usual suffix depends on the hang, so `hanging` has to be set first. With a hang of 360 a
  // "tab" is usual and left blank; with no hang it is written out, and "space" is the blank one.
  const std::string usual = out.hanging > 0 ? "tab" : "space";
  out.suff = suffix == usual ? "" : suffix;
  out.restart = l.restart;
  out.kept = join_kept(l.kept);
  return out;
}

// ---- Picture bullets ------------------------------------------------------------------

std::optional<BulletPicture> picture_bullet(const NumberingDefs& defs, const container::ZipArchive& package,
                                            const RelTargets& numbering_rels, std::string_view num_id) {
  // The bullet of level 0 stands for the whole list. From there one id leads to the next: picture
  // bullet, relationship, target, part. A break anywhere in the chain means no picture, not an
  // error.
  const ListLevelDef* level = find_list_level(defs, num_id, 0);
  if (!level || level->num_fmt != "bullet" || level->pic_bullet_id.empty()) return std::nullopt;
  auto rel = defs.picture_bullets.find(level->pic_bullet_id);
  if (rel == defs.picture_bullets.end()) return std::nullopt;
  auto target = numbering_rels.find(rel->second);
  if (target == numbering_rels.end()) return std::nullopt;
  const std::string part = resolve_part_path("word", target->second);

  // The declared size is checked before anything is unpacked.
  const auto index = package.find(part);
  // Two tests, since the search itself can fail or can succeed without finding the part.
  if (!index || !*index) return std::nullopt;
  const auto entry = package.entry(**index);
  if (!entry || entry->size > kMaxBulletPictureBytes) return std::nullopt;
  const auto bytes = container::read_archive_part(package, part, IMPORT_LIMITS);
  // Measured again on the unpacked bytes, because the size checked before is only what the archive
  // declares.
  if (!bytes || bytes->size() > kMaxBulletPictureBytes) return std::nullopt;
  const auto mime = picture_kind(*bytes);
  if (!mime) return std::nullopt;

  // Reached only when the picture is accepted, so a part turned down above is not noted as read
  // here.
  note_part_read(part);
  BulletPicture out;
  out.mime = std::string(*mime);
  container::base64_encode(*bytes, out.data);
  return out;
}

}  // namespace quelt::docx
