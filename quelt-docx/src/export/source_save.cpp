// The save from the source: a document that is as it came goes back as its source parts,
// with the package's properties and root relationships written afresh.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "export/doc_properties.hpp"
#include "export/export.hpp"
#include "export/package.hpp"
#include "export/rels.hpp"
#include "export/source_save.hpp"
#include "keep/keep.hpp"
#include "keep/part_names.hpp"
#include "settings/settings.hpp"
#include "quelt-container/src/ascii.hpp"
#include "quelt-container/src/base64.hpp"
#include "source/source.hpp"
#include "xml/attributes.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace quelt::docx {

namespace {


std::optional<std::string> decoded(const KeptPart& part) {
  std::string bytes;
  if (!container::base64_decode(part.data, bytes)) return std::nullopt;
  return bytes;
}

// The source's content types, each override naming a part the package holds, with the
// package properties written afresh named too. Part names and extensions compare without
// case; of two entries for one (which the package rules forbid), only the later, the one
// the reader takes, is written.
std::optional<std::string> patched_content_types(std::string_view text, const std::unordered_set<std::string>& names,
                                                 std::string_view added) {
  std::unordered_set<std::string> held;
  for (const auto& name : names) held.insert(container::ascii_lower(name));
  // Each entry's key ("/" and the part name, or "." and the extension), lower-cased.
  auto key_of = [](const XmlEvent& e) -> std::optional<std::string> {
    const std::string_view local = source_local_name(e.name);
    if (local == "Override") {
      const auto part = attr_value(e, "PartName");
      if (!part || !part->starts_with('/')) return std::nullopt;
      return container::ascii_lower(*part);
    }
    if (local == "Default") {
      const auto ext = attr_value(e, "Extension");
      if (!ext) return std::nullopt;
      return "." + container::ascii_lower(*ext);
    }
    return std::nullopt;
  };
  std::unordered_map<std::string, std::size_t> last;  // key -> where its last entry begins
  {
    XmlReader reader(text);
    for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next())
      if (e.kind == XmlEventKind::Empty && reader.depth() == 1)
        if (auto key = key_of(e)) last[*key] = e.begin;
  }
  XmlReader reader(text);
  std::string out;
  std::size_t copied = 0;
  std::unordered_set<std::string> named;
  std::optional<std::size_t> close;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if (e.kind == XmlEventKind::End && reader.depth() == 0) close = e.begin;
    if (e.kind != XmlEventKind::Empty || reader.depth() != 1) continue;
    const auto key = key_of(e);
    if (!key) continue;
    const bool override_entry = key->starts_with('/');
    if (override_entry) named.insert(key->substr(1));
    if (last[*key] == e.begin && (!override_entry || held.contains(key->substr(1)))) continue;
    out.append(text.substr(copied, e.begin - copied));
    copied = e.end;
  }
  if (reader.error() != XmlError::None || !close) return std::nullopt;
  out.append(text.substr(copied, *close - copied));
  out += added;
  static constexpr std::pair<std::string_view, std::string_view> kProperties[] = {
      {"docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"},
      {"docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
      {"docProps/custom.xml", "application/vnd.openxmlformats-officedocument.custom-properties+xml"},
  };
  for (const auto& [name, type] : kProperties)
    if (held.contains(container::ascii_lower(name)) && !named.contains(container::ascii_lower(name)))
      XmlWriter(out).empty("Override", {{"PartName", "/" + std::string(name)}, {"ContentType", type}});
  out.append(text.substr(*close));
  return out;
}

}  // namespace


namespace {

// Every relationship inside the package names a part it holds: a source part that did
// not come back (a kept part that failed its check) would leave Word a broken file. A link
// names a place ("#bookmark" within the document, or outside it), never a part.
bool relationships_resolve(const std::vector<PackageEntry>& entries) {
  std::unordered_set<std::string> names;
  for (const auto& e : entries) names.insert(container::ascii_lower(e.name));
  for (const auto& e : entries) {
    if (!e.name.ends_with(".rels")) continue;
    XmlReader reader(e.bytes);
    for (XmlEvent ev = reader.next(); ev.kind != XmlEventKind::Eof; ev = reader.next()) {
      if ((ev.kind != XmlEventKind::Empty && ev.kind != XmlEventKind::Start) || source_local_name(ev.name) != "Relationship")
        continue;
      const auto mode = attr_value(ev, "TargetMode");
      if (mode && *mode == "External") continue;
      const auto type = attr_value(ev, "Type");
      if (type && type->ends_with("/hyperlink")) continue;
      const auto target = attr_value(ev, "Target");
      if (!target || !names.contains(container::ascii_lower(resolve_target(e.name, *target)))) return false;
    }
    if (reader.error() != XmlError::None) return false;
  }
  return true;
}

constexpr std::string_view kPackageRels = "_rels/.rels";

// The source's own package relationships, when each still names a part the package holds
// (`names`, lower case), the main part is the document's and every property part written
// is named: they then go back as they came. None otherwise: they are written afresh.
std::optional<std::string> source_package_rels(std::string text, const std::unordered_set<std::string>& names,
                                               bool custom_written) {
  XmlReader reader(text);
  bool main = false, custom = false;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if ((e.kind != XmlEventKind::Empty && e.kind != XmlEventKind::Start) || source_local_name(e.name) != "Relationship")
      continue;
    // A link out of the package is not the package's own: such a list is written afresh.
    if (attr_value(e, "TargetMode").has_value()) return std::nullopt;
    const auto target = attr_value(e, "Target");
    const auto type = attr_value(e, "Type");
    if (!target || !type) return std::nullopt;
    const std::string name = resolve_target(kPackageRels, *target);
    if (!names.contains(name)) return std::nullopt;
    if (type->ends_with("/officeDocument")) main = main || name == kMainPart;
    if (name == "docprops/custom.xml") custom = true;
  }
  if (reader.error() != XmlError::None || !main || (custom_written && !custom)) return std::nullopt;
  return text;
}

}  // namespace

std::optional<DecodedSource> decoded_source(const Document& doc) {
  if (!doc.sourceUnedited || doc.sourceParts.empty()) return std::nullopt;
  DecodedSource out;
  bool typed = false;
  for (const KeptPart& part : doc.sourceParts) {
    if (part.name != kContentTypes && !is_safe_part_name(part.name)) return std::nullopt;
    auto bytes = decoded(part);
    if (!bytes) return std::nullopt;
    if (part.name == kContentTypes) {
      out.types = std::move(*bytes);
      typed = true;
    } else {
      out.parts.push_back({part.name, std::move(*bytes)});
    }
  }
  const auto main = std::find_if(out.parts.begin(), out.parts.end(), [](const PackageEntry& p) { return p.name == kMainPart; });
  if (!typed || main == out.parts.end()) return std::nullopt;
  out.main = static_cast<std::size_t>(main - out.parts.begin());
  return out;
}

std::optional<std::vector<PackageEntry>> source_package_entries(const Document& doc, std::string_view export_time) {
  auto source = decoded_source(doc);
  if (!source) return std::nullopt;
  const std::string_view main = source->parts[source->main].bytes;
  const auto children = source_body_children(main);
  if (!children) return std::nullopt;
  if (doc.blocks.empty()) {
    // A document that reads as empty is the file's only where the file's body is empty too.
    if (!std::all_of(children->begin(), children->end(), [&](const SourceChild& c) {
          return !c.content || is_bare_paragraph(main.substr(c.begin, c.end - c.begin));
        }))
      return std::nullopt;
  } else if (!blocks_cover_source(doc.blocks, *children)) {
    return std::nullopt;
  }
  return finished_source_package(doc, export_time, std::move(*source), "");
}

namespace {

bool switches_tracking_on(std::string_view item) {
  XmlReader reader(item);
  const XmlEvent e = reader.next();
  const auto val = attr_value(e, "w:val");
  return !val || (*val != "false" && *val != "0" && *val != "off");
}

// The settings part the main part names, if any.
PackageEntry* settings_part(DecodedSource& source) {
  const std::string rels_name = "word/_rels/document.xml.rels";
  const auto rels = std::find_if(source.parts.begin(), source.parts.end(), [&](const PackageEntry& p) { return p.name == rels_name; });
  if (rels == source.parts.end()) return nullptr;
  XmlReader reader(rels->bytes);
  std::string name;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    if ((e.kind != XmlEventKind::Empty && e.kind != XmlEventKind::Start) || source_local_name(e.name) != "Relationship") continue;
    const auto type = attr_value(e, "Type");
    const auto target = attr_value(e, "Target");
    if (type && target && type->ends_with("/settings") && !attr_value(e, "TargetMode")) name = resolve_target(rels_name, *target);
  }
  if (reader.error() != XmlError::None || name.empty()) return nullptr;
  const auto at = std::find_if(source.parts.begin(), source.parts.end(),
                               [&](const PackageEntry& p) { return container::ascii_lower(p.name) == container::ascii_lower(name); });
  return at == source.parts.end() ? nullptr : &*at;
}

// Tracking turned on or off in the editor is the one setting a save from the source says
// afresh: the file's switch is put in or taken out, its other settings go back as they came.
bool with_tracking_switch(const Document& doc, DecodedSource& source) {
  if (!doc.settings) return true;
  const auto item = std::find_if(doc.settings->items.begin(), doc.settings->items.end(),
                                 [](const TextPair& kv) { return kv.first == "w:trackRevisions"; });
  const bool want = item != doc.settings->items.end() && switches_tracking_on(item->second);
  PackageEntry* part = settings_part(source);
  if (!part) return !want;
  std::string& text = part->bytes;
  XmlReader reader(text);
  std::string prefix;
  std::optional<std::pair<std::size_t, std::size_t>> own;  // the file's switch
  std::optional<std::size_t> before, close;                 // where a new one goes
  bool own_on = false;
  for (XmlEvent e = reader.next(); e.kind != XmlEventKind::Eof; e = reader.next()) {
    const bool child = (e.kind == XmlEventKind::Start && reader.depth() == 2) || (e.kind == XmlEventKind::Empty && reader.depth() == 1);
    if (e.kind == XmlEventKind::Start && reader.depth() == 1) {
      const auto colon = e.name.find(':');
      if (source_local_name(e.name) != "settings") return false;
      prefix = colon == std::string_view::npos ? "" : std::string(e.name.substr(0, colon + 1));
    } else if (e.kind == XmlEventKind::End && reader.depth() == 0) {
      close = e.begin;
    } else if (child) {
      const std::string_view local = source_local_name(e.name);
      const std::size_t begin = e.begin;
      std::size_t end = e.end;
      if (local == "trackRevisions") own_on = switches_tracking_on(text.substr(e.begin, e.end - e.begin));
      if (e.kind == XmlEventKind::Start) {
        const XmlEvent last = reader.skip_element();
        if (last.kind != XmlEventKind::End) return false;
        end = last.end;
      }
      if (local == "trackRevisions") own = {begin, end};
      const auto position = settings_schema_position("w:" + std::string(local));
      if (!before && position && *position > *settings_schema_position("w:trackRevisions")) before = begin;
    }
  }
  if (reader.error() != XmlError::None || !close) return false;
  if (want == (own && own_on)) return true;
  if (own) text.erase(own->first, own->second - own->first);
  if (want) {
    const std::size_t at = own ? own->first : before ? *before : *close;
    text.insert(at, "<" + prefix + "trackRevisions/>");
  }
  return true;
}

}  // namespace

std::optional<std::vector<PackageEntry>> finished_source_package(const Document& doc, std::string_view export_time,
                                                                 DecodedSource source, std::string_view added_types) {
  if (!with_tracking_switch(doc, source)) return std::nullopt;
  std::vector<PackageEntry>& parts = source.parts;
  std::optional<std::string> own_rels;
  if (const auto at = std::find_if(parts.begin(), parts.end(), [](const PackageEntry& p) { return p.name == kPackageRels; });
      at != parts.end()) {
    own_rels = std::move(at->bytes);
    parts.erase(at);
  }
  KeptPartsOutput kept = write_kept_parts(doc);
  std::optional<std::string> custom;
  if (kept.customProperties) custom = custom_properties_text(false, kept.customProperties, doc.citationStyle, "");
  std::unordered_set<std::string> names;
  for (const auto& p : parts) names.insert(p.name);
  for (const auto& p : kept.parts) names.insert(p.name);
  // The package's own relationships are always written, also where the file names them
  // by an override of their own.
  names.insert(std::string(kPackageRels));
  names.insert("docProps/core.xml");
  names.insert("docProps/app.xml");
  if (custom) names.insert("docProps/custom.xml");
  auto content_types = patched_content_types(source.types, names, added_types);
  if (!content_types) return std::nullopt;

  PackageFacts facts;
  facts.customProperties = custom.has_value();
  std::unordered_set<std::string> ids = {"rId1", "rId2", "rId3", "rId4"};
  for (const KeptRel& rel : kept.rels) {
    if (rel.from != "package" || (custom && rel.target == "docProps/custom.xml")) continue;
    std::string_view bare = rel.id;
    while (bare.starts_with("rId")) bare.remove_prefix(3);
    std::string id = "rIdK" + std::string(bare);
    for (int n = 2; ids.contains(id); ++n) id = "rIdK" + std::string(bare) + "_" + std::to_string(n);
    ids.insert(id);
    XmlWriter(facts.keptPackageRels).empty("Relationship", {{"Id", id}, {"Type", rel.type}, {"Target", rel.target}});
  }

  std::optional<std::string> package_rels;
  if (own_rels) {
    std::unordered_set<std::string> lower;
    for (const auto& name : names) lower.insert(container::ascii_lower(name));
    package_rels = source_package_rels(std::move(*own_rels), lower, custom.has_value());
  }
  std::vector<PackageEntry> entries;
  entries.push_back({std::string(kContentTypes), std::move(*content_types)});
  entries.push_back({std::string(kPackageRels), package_rels ? std::move(*package_rels) : write_package_rels(facts)});
  entries.push_back({"docProps/core.xml", core_properties_text(doc, export_time)});
  entries.push_back({"docProps/app.xml", app_properties_text(doc.generator)});
  if (custom) entries.push_back({"docProps/custom.xml", std::move(*custom)});
  for (auto& p : kept.parts)
    if (p.name != "docProps/custom.xml") entries.push_back({p.name, std::move(p.bytes)});
  for (auto& p : parts) entries.push_back(std::move(p));
  if (!relationships_resolve(entries)) return std::nullopt;
  return entries;
}

}  // namespace quelt::docx
