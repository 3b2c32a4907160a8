// The closing steps of a Word import that keep the parts a save must give back and
// tell what of the package did not come over.
#include "import/package.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "import/rels.hpp"
#include "import/state.hpp"
#include "keep/part_names.hpp"
#include "metadata/metadata.hpp"
#include "ns/ns.hpp"
#include "package/package.hpp"
#include "quelt-container/src/base64.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

constexpr std::size_t kMaxUnreadMedia = 4000;
constexpr std::size_t kMaxQuotedParts = 64;
constexpr std::size_t kMaxQuotedValue = 128;
constexpr std::size_t kMaxNamedParts = 12;

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

std::string join(const std::vector<std::string>& names, std::size_t at_most) {
  std::string out;
  for (std::size_t k = 0; k < names.size() && k < at_most; ++k) {
    if (k > 0) out += ", ";
    out += names[k];
  }
  return out;
}

// The content type of a part: its Override, else the Default of its extension, else XML.
std::string kept_content_type(const ContentTypes& types, std::string_view name) {
  if (auto it = types.overrides.find(ascii_lower(name)); it != types.overrides.end()) return it->second;
  const auto dot = name.rfind('.');
  const std::string ext = ascii_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
  if (auto it = types.defaults.find(ext); it != types.defaults.end()) return it->second;
  return "application/xml";
}

std::optional<std::string> label_content_type(const ContentTypes& types) {
  if (auto it = types.overrides.find(ascii_lower(LABEL_PART)); it != types.overrides.end()) return it->second;
  if (auto it = types.defaults.find("xml"); it != types.defaults.end()) return it->second;
  return std::nullopt;
}

// The add-in parts, each tested, within 24 MiB together; the first failure's reason.
std::optional<std::string> addin_fault(const container::ZipArchive& package, const std::vector<std::string>& names) {
  std::uint64_t sum = 0;
  for (const auto& name : names) {
    if (!name.starts_with(kAddins) || name.ends_with('/')) continue;
    auto bytes = container::read_archive_part(package, name, container::KEPT_PART_LIMITS);
    if (!bytes) return name + ": " + container::describe_limit_error(bytes.error());
    sum += bytes->size();
    if (sum > kKeptBudget) return std::string("the add-in parts together exceed the 24 MB preservation budget");
    if (auto reason = check_addin_part(name, *bytes)) return name + ": " + *reason;
  }
  return std::nullopt;
}

[[nodiscard]] std::expected<KeptRel, std::string> label_fault(const container::ZipArchive& package,
                                               const std::vector<std::string>& names, const ContentTypes& types,
                                               const std::optional<std::string>& rels) {
  using R = std::unexpected<std::string>;
  const auto type = label_content_type(types);
  if (!type) return R("label metadata has no declared content type");
  if (*type != "application/vnd.ms-office.classificationlabels+xml" && *type != "application/xml")
    return R("label metadata has an unsupported content type");
  if (contains(names, "docMetadata/_rels/LabelInfo.xml.rels"))
    return R("label metadata with additional relationships is not supported");
  const auto bytes = read_part_limited(package, LABEL_PART);
  if (!bytes) return R("label metadata could not be read within the package limits");
  if (auto checked = check_label_metadata(*bytes); !checked) return R(checked.error());
  if (!rels) return R("label metadata has no readable package relationships");
  return check_label_relationships(*rels);
}

// The font table, its relationships and its fonts, when they hold together; else none.
std::vector<std::string> font_group(const container::ZipArchive& package, const std::vector<std::string>& names,
                                    const std::optional<std::string>& table) {
  if (!contains(names, "word/fontTable.xml") || !contains(names, "word/_rels/fontTable.xml.rels")) return {};
  if (!table) return {};
  bool embeds = false;
  for (std::string_view mark : {"w:embedRegular", "w:embedBold", "w:embedItalic", "w:embedBoldItalic"})
    embeds = embeds || table->find(mark) != std::string::npos;
  if (!embeds) return {};
  const auto rels_text = read_package_part(package, "word/_rels/fontTable.xml.rels");
  if (!rels_text) return {};
  const auto rels = read_relationship_list(*rels_text);
  if (rels.empty() || rels.size() > 200) return {};
  std::vector<std::string> group = {"word/fontTable.xml", "word/_rels/fontTable.xml.rels"};
  for (const auto& rel : rels) {
    if (rel.external || !rel.type.ends_with("/font")) return {};
    std::string resolved = resolve_part_path("word/", rel.target);
    if (!resolved.starts_with("word/fonts/") || !is_font_part(resolved) || !contains(names, resolved)) return {};
    if (!contains(group, resolved)) group.push_back(std::move(resolved));
  }
  std::uint64_t sum = 0;
  for (const auto& name : group) {
    const auto index = package.find(name);
    const auto info = index && *index ? package.entry(**index) : std::expected<container::ZipEntryInfo, std::string>();
    if (!index || !*index || !info) return {};
    sum += info->size;
    if (sum > kKeptBudget) return {};
  }
  return group;
}

}  // namespace

KeptPackageParts collect_kept_package_parts(const container::ZipArchive& package,
                                            const std::vector<std::string>& entry_names, const ContentTypes& types,
                                            const std::optional<std::string>& font_table) {
  KeptPackageParts out;
  // 1. ActiveX controls and macros never travel.
  for (const auto& name : entry_names)
    if (is_activex_part(name)) out.left_out.push_back(name);
  std::sort(out.left_out.begin(), out.left_out.end());

  // 2. Add-ins: all or none.
  if (auto reason = addin_fault(package, entry_names)) {
    out.notices.push_back("Office add-in parts were not kept: " + *reason + ".");
    for (const auto& name : entry_names) {
      if (!name.starts_with(kAddins) || name.ends_with('/')) continue;
      note_part_read(name);
      out.left_out.push_back(name);
    }
    std::sort(out.left_out.begin(), out.left_out.end());
  }

  // 4. The sensitivity label with its one relationship.
  std::optional<std::string> package_rels;
  bool package_rels_read = false;
  const auto read_package_rels = [&]() -> const std::optional<std::string>& {
    if (!package_rels_read) package_rels = read_package_part(package, "_rels/.rels");
    package_rels_read = true;
    return package_rels;
  };
  std::optional<KeptRel> label_rel;
  if (contains(entry_names, std::string(LABEL_PART))) {
    auto label = label_fault(package, entry_names, types, read_package_rels());
    if (label) {
      label_rel = std::move(*label);
    } else {
      out.left_out.emplace_back(LABEL_PART);
      note_part_read(LABEL_PART);
      out.notices.push_back("Sensitivity-label metadata was not kept: " + label.error() + ".");
    }
  }

  // 5. Candidates, 6. fonts, 7. order.
  std::vector<std::string> candidates;
  for (const auto& name : entry_names) {
    if (!is_kept_part_name(name) || name.ends_with('/') || contains(out.left_out, name)) continue;
    // The import read the theme for its colours; it goes back as it came, unless pictures of
    // its own (a relationships part) would have to travel with it.
    const bool theme = is_theme_part_name(name) &&
                       !contains(entry_names, "word/theme/_rels/" + name.substr(11) + ".rels");
    if (name == LABEL_PART || name == "docProps/custom.xml" || theme || !part_was_read(name)) candidates.push_back(name);
  }
  const std::vector<std::string> fonts = font_group(package, entry_names, font_table);
  for (const auto& name : entry_names)
    if (contains(fonts, name) && !contains(candidates, name)) candidates.push_back(name);
  std::sort(candidates.begin(), candidates.end(), [&](const std::string& a, const std::string& b) {
    const bool fa = contains(fonts, a), fb = contains(fonts, b);
    return fa != fb ? fa : a < b;
  });

  // 8. Keep, within 24 MiB in all.
  std::vector<KeptPartBytes> kept;
  std::uint64_t total = 0;
  for (const auto& name : candidates) {
    auto bytes = read_part_limited(package, name);
    if (!bytes) continue;
    total += bytes->size();
    if (total > kKeptBudget) {
      forget_part_read(name);
      continue;
    }
    kept.push_back({name, kept_content_type(types, name), std::move(*bytes), true});
  }
  if (kept.empty()) return out;

  // 9. Relationships that point at kept parts, 10. the label's own.
  std::unordered_set<std::string> kept_names;
  for (const auto& p : kept) kept_names.insert(p.name);
  std::vector<KeptRel> rels;
  for (const auto& [from, part, base] : {std::tuple<std::string_view, std::string_view, std::string_view>{
                                             "package", "_rels/.rels", ""},
                                         {"document", "word/_rels/document.xml.rels", "word/"}}) {
    const auto text = from == "package" ? read_package_rels() : read_package_part(package, part);
    if (!text) continue;
    for (auto& rel : read_relationship_list(*text))
      if (!rel.external && kept_names.contains(resolve_part_path(base, rel.target)))
        rels.push_back({std::string(from), std::move(rel.id), std::move(rel.type), std::move(rel.target)});
  }
  drop_label_relationships(rels);
  if (kept_names.contains(std::string(LABEL_PART)) && label_rel) rels.push_back(*label_rel);

  // What a save would refuse is refused now, by the same tests, and named.
  std::vector<std::string> before;
  for (const auto& p : kept) before.push_back(p.name);
  KeptPartsChecked checked = check_kept_parts(std::move(kept), rels);
  std::vector<std::string> refused;
  for (const auto& name : before)
    if (std::none_of(checked.parts.begin(), checked.parts.end(), [&](const KeptPartBytes& p) { return p.name == name; }))
      refused.push_back(name);
  if (!refused.empty())
    out.notices.push_back((refused.size() == 1 ? std::string("1 part") : std::to_string(refused.size()) + " parts") +
                          " of the file could not be kept for a Word save and " +
                          (refused.size() == 1 ? "was" : "were") + " left out: " + join(refused, refused.size()) + ".");
  for (auto& p : checked.parts) {
    KeptPart part{std::move(p.name), std::move(p.contentType), {}};
    container::base64_encode(p.bytes, part.data);
    out.parts.push_back(std::move(part));
  }
  out.rels = std::move(checked.rels);
  return out;
}

// ---- Unread parts ------------------------------------------------------------------

namespace {

std::unordered_set<std::string> quoted_values(std::string_view text) {
  std::unordered_set<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char q = text[i];
    if (q != '"' && q != '\'') {
      ++i;
      continue;
    }
    const auto close = text.find(q, i + 1);
    if (close == std::string_view::npos) break;
    if (close - i - 1 <= kMaxQuotedValue) out.emplace(text.substr(i + 1, close - i - 1));
    i = close + 1;
  }
  return out;
}

std::string cut_marks(std::string_view text, std::vector<std::pair<std::uint64_t, std::uint64_t>> marks) {
  std::sort(marks.begin(), marks.end());
  const auto inside_char = [&](std::uint64_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  std::string out;
  std::uint64_t pos = 0;
  for (const auto& [start, end] : marks) {
    if (start < pos || start > end || end > text.size() || inside_char(start) || inside_char(end)) continue;
    out.append(text.substr(pos, start - pos));
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

std::optional<std::string> read_text_quietly(const container::ZipArchive& package, std::string_view name) {
  auto text = container::read_archive_part_text(package, name, IMPORT_LIMITS);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// An XML part's text with canonical prefixes: the import's own reading where it has one,
// else read again into `storage` without a trace in the import's records.
std::optional<std::string_view> canonical_text(const container::ZipArchive& package, std::string_view name,
                                               const ReadTexts& read_texts, std::string& storage) {
  for (const auto& [known, text] : read_texts)
    if (known == name && text) return std::string_view(*text);
  auto text = read_text_quietly(package, name);
  if (!text) return std::nullopt;
  auto canonical = canonicalise_namespaces(*text);
  storage = canonical ? std::move(*canonical) : std::move(*text);
  return std::string_view(storage);
}

}  // namespace

std::vector<std::string> used_picture_bullet_rels(const container::ZipArchive& package,
                                                  const std::vector<std::string>& entry_names,
                                                  const ReadTexts& read_texts) {
  std::string numbering_storage;
  const auto numbering = canonical_text(package, "word/numbering.xml", read_texts, numbering_storage);
  if (!numbering) return {};
  std::string num, abstract, picture;
  bool style_links = false;
  std::unordered_map<std::string, std::string> instances;
  std::map<std::string, std::vector<std::string>> pictures;
  std::unordered_map<std::string, std::string> picture_rels;
  std::unordered_set<std::string> style_defs;
  XmlReader reader(*numbering);
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::End) {
      if (e.name == "w:num") num.clear();
      else if (e.name == "w:abstractNum") abstract.clear();
      else if (e.name == "w:numPicBullet") picture.clear();
      continue;
    }
    if (e.kind != XmlEventKind::Start && e.kind != XmlEventKind::Empty) continue;
    if (e.name == "w:num") num = attr_value(e, "w:numId").value_or("");
    else if (e.name == "w:abstractNum") abstract = attr_value(e, "w:abstractNumId").value_or("");
    else if (e.name == "w:numPicBullet") picture = attr_value(e, "w:numPicBulletId").value_or("");
    else if (e.name == "w:abstractNumId" && !num.empty()) instances[num] = attr_value(e, "w:val").value_or("");
    else if (e.name == "w:lvlPicBulletId") {
      if (auto v = attr_value(e, "w:val")) pictures[abstract].push_back(std::move(*v));
    } else if (e.name == "v:imagedata" && !picture.empty()) {
      if (auto id = attr_value(e, "r:id")) picture_rels.emplace(picture, std::move(*id));
    } else if (e.name == "w:styleLink") style_defs.insert(abstract);
    else if (e.name == "w:numStyleLink") style_links = true;
  }
  const auto all_rels = [&] {
    std::vector<std::string> out;
    for (const auto& [_, rel] : picture_rels) out.push_back(rel);
    return out;
  };
  std::unordered_set<std::string> in_use;
  std::size_t scanned = 0;
  for (const auto& name : entry_names) {
    if (scanned == kMaxQuotedParts) break;
    const bool content = name.ends_with(".xml") &&
                         (name == "word/document.xml" || name == "word/styles.xml" || name == "word/footnotes.xml" ||
                          name == "word/endnotes.xml" || name == "word/comments.xml" ||
                          (name.size() >= 11 && (name.starts_with("word/header") || name.starts_with("word/footer"))));
    if (!content) continue;
    ++scanned;
    std::string storage;
    const auto text = canonical_text(package, name, read_texts, storage);
    if (!text) return all_rels();
    XmlReader scan(*text);
    for (XmlEvent e = scan.next(); e.kind != XmlEventKind::Eof; e = scan.next())
      if ((e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) && e.name == "w:numId")
        if (auto v = attr_value(e, "w:val")) in_use.insert(std::move(*v));
  }
  std::unordered_set<std::string> abstracts;
  for (const auto& [inst, abs] : instances)
    if (in_use.contains(inst)) abstracts.insert(abs);
  std::vector<std::string> out;
  for (const auto& [abs, ids] : pictures) {
    if (!abstracts.contains(abs) && !(style_links && style_defs.contains(abs))) continue;
    for (const auto& id : ids)
      if (auto it = picture_rels.find(id); it != picture_rels.end()) out.push_back(it->second);
  }
  return out;
}

std::vector<std::string> find_unneeded_media(const container::ZipArchive& package,
                                             const std::vector<std::string>& entry_names,
                                             const ReadTexts& read_texts) {
  std::vector<std::string> unread;
  for (const auto& name : entry_names)
    if (name.size() >= 11 && name.starts_with("word/media/") && !name.ends_with('/') && !part_was_read(name))
      unread.push_back(name);
  if (unread.empty()) return {};
  std::sort(unread.begin(), unread.end());
  if (unread.size() > kMaxUnreadMedia) unread.resize(kMaxUnreadMedia);
  const std::set<std::string> media(unread.begin(), unread.end());

  struct Reference {
    std::optional<std::string> source;
    std::string id;
  };
  std::map<std::string, std::vector<Reference>> refs;
  bool numbering_source = false;
  for (const auto& name : entry_names) {
    if (!name.ends_with(".rels")) continue;
    auto text = read_text_quietly(package, name);
    if (!text) return {};  // every unread media part is then listed
    const auto at = name.find("/_rels/");
    std::string base;
    std::optional<std::string> source;
    if (at != std::string::npos) {
      base = name.substr(0, at);
      const std::string file = name.substr(at + 7, name.size() - at - 7 - 5);
      if (!file.empty()) source = base.empty() ? file : base + "/" + file;
    }
    for (const auto& [id, target] : read_relationships(*text)) {
      const std::string resolved = resolve_part_path(base, target);
      if (!media.contains(resolved)) continue;
      refs[resolved].push_back({source, id});
      numbering_source = numbering_source || source == "word/numbering.xml";
    }
  }
  std::vector<std::string> bullets;
  if (numbering_source) bullets = used_picture_bullet_rels(package, entry_names, read_texts);

  std::unordered_map<std::string, std::optional<std::unordered_set<std::string>>> cache;
  std::vector<std::string> out;
  for (const auto& name : unread) {
    bool needed = false;
    for (const auto& ref : refs[name]) {
      if (!ref.source || !part_was_read(*ref.source)) {
        needed = true;
        break;
      }
      auto it = cache.find(*ref.source);
      if (it == cache.end()) {
        if (cache.size() >= kMaxQuotedParts) {
          needed = true;
          break;
        }
        std::optional<std::unordered_set<std::string>> values;
        std::string storage;
        if (const auto text = canonical_text(package, *ref.source, read_texts, storage)) {
          values = quoted_values(cut_marks(*text, *ref.source == "word/document.xml" ? copy_fallback_marks()
                                                                                     : copy_part_skip_marks(*ref.source)));
        }
        it = cache.emplace(*ref.source, std::move(values)).first;
      }
      if (!it->second) {
        needed = true;
        break;
      }
      if (it->second->contains(ref.id) &&
          (*ref.source != "word/numbering.xml" || contains(bullets, ref.id))) {
        needed = true;
        break;
      }
    }
    if (!needed) out.push_back(name);
  }
  return out;
}

std::optional<std::string> unread_parts_notice(const container::ZipArchive& package,
                                               const std::vector<std::string>& entry_names,
                                               const ReadTexts& read_texts) {
  static const std::set<std::string_view> kKnown = {
      "[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml", "docProps/thumbnail.jpeg",
      "docProps/thumbnail.png", "word/fontTable.xml", "word/settings.xml", "word/stylesWithEffects.xml",
      "word/webSettings.xml"};
  const std::vector<std::string> unneeded = find_unneeded_media(package, entry_names, read_texts);
  std::vector<std::string> names;
  for (const auto& name : entry_names) {
    if (name.ends_with('/') || kKnown.contains(name) || name.ends_with(".rels") || is_activex_part(name) ||
        part_was_read(name) || contains(unneeded, name))
      continue;
    names.push_back(name);
  }
  if (names.empty()) return std::nullopt;
  std::sort(names.begin(), names.end());
  const std::size_t n = names.size();
  std::string out = n == 1 ? std::string("1 part") : std::to_string(n) + " parts";
  out += " of the file ";
  out += n == 1 ? "was" : "were";
  out += " not read, so ";
  out += n == 1 ? "it is" : "they are";
  out += " not in the saved file: " + join(names, kMaxNamedParts);
  if (n > kMaxNamedParts) out += ", and " + std::to_string(n - kMaxNamedParts) + " more";
  return out;
}

}  // namespace quelt::docx
