#include "import/import.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unordered_map>
#include <unistd.h>

#include "import/body.hpp"
#include "import/citations.hpp"
#include "import/contents.hpp"
#include "import/fields.hpp"
#include "import/furniture.hpp"
#include "import/headings.hpp"
#include "import/notes.hpp"
#include "import/notices.hpp"
#include "import/package.hpp"
#include "import/review.hpp"
#include "import/sections.hpp"
#include "import/settings.hpp"
#include "import/state.hpp"
#include "import/styles.hpp"
#include "import/theme.hpp"
#include "keep/keep.hpp"
#include "metadata/metadata.hpp"
#include "model/line_factor.hpp"
#include "model/notice_words.hpp"
#include "model/style_ids.hpp"
#include "ns/ns.hpp"
#include "preview/preview.hpp"
#include "quelt-container/src/limits.hpp"
#include "quelt-container/src/zip_end.hpp"
#include "shape/kept.hpp"
#include "shape/shape.hpp"
#include "source/source.hpp"
#include "xml/attributes.hpp"

namespace quelt::docx {

namespace {

// The compound-file signature of Word 97-2003 files and of encrypted Word files.
constexpr std::array<unsigned char, 8> kCompoundFileSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool starts_with_compound_file_signature(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<unsigned char, 8> head{};
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == head.size() && head == kCompoundFileSignature;
}

std::string not_a_docx(const std::string& path, const std::string& zip_error) {
  if (starts_with_compound_file_signature(path)) {
    return "not a .docx: this is an older Word file or one protected with a password, and Tavlen cannot open those (" +
           zip_error + ")";
  }
  return "not a .docx: " + zip_error;
}

std::vector<std::string> table_style_ids(const std::vector<KeptTableStyle>& styles) {
  std::vector<std::string> ids;
  ids.reserve(styles.size());
  for (const KeptTableStyle& style : styles) ids.push_back(style.id);
  return ids;
}

// Trailing empty paragraphs of the body go; the block before them takes their source, so
// that it gives them back when it is saved as it came. Answers the end of their source when
// no block was there to take it (every paragraph was empty).
std::uint32_t drop_trailing_empty_paragraphs(std::vector<Block>& blocks) {
  std::uint32_t end = 0;
  while (!blocks.empty() && blocks.back().kind == "p" && blocks.back().runs.empty() && blocks.back().id.empty()) {
    end = std::max(end, blocks.back().sourceTo);
    blocks.pop_back();
  }
  if (blocks.empty() || blocks.back().sourceTo == 0) return end;
  if (end > blocks.back().sourceTo) blocks.back().sourceTo = end;
  return 0;
}

}  // namespace

std::expected<Document, std::string> read_docx(const std::string& path) {
  auto opened = open_docx_package(path);
  if (!opened) return std::unexpected(opened.error());
  const container::ZipArchive& zip = opened->zip;
  PackageTexts texts = reset_import_state(zip);

  // The main part is the one the package's root relationships name; Word Online, for
  // one, writes word/document2.xml.
  const auto root_rels = container::read_archive_part_text(zip, "_rels/.rels", IMPORT_LIMITS);
  const std::string main_name =
      main_part_name(root_rels ? std::optional<std::string_view>(*root_rels) : std::nullopt, opened->entry_names);
  const std::string main_rels_name = part_rels_name(main_name);
  const auto main_text = read_main_part(zip, main_name, path);
  if (!main_text) return std::unexpected(main_text.error());

  LookupParts parts = read_lookup_parts(zip, texts, main_rels_name);
  // What the drawing reader is handed: the relationships with their types, the root
  // namespaces and the theme colours.
  auto drawing = std::make_shared<DrawingContext>();
  if (texts.main_rels) drawing->rels = read_shape_rels(*texts.main_rels);
  drawing->root_ns = root_namespaces(*main_text);
  drawing->theme = read_theme_colours(parts.theme);
  // Every property reader after this point works theme colours out through it.
  set_import_theme(word_theme_of(drawing->theme, parts.theme.has_value(),
                                 texts.settings ? std::optional<std::string_view>(*texts.settings) : std::nullopt));

  // word/styles.xml serves the style sheet, the kept table styles and the language.
  const StyleSheet sheet = read_styles(texts.styles, parts.theme);
  std::vector<KeptTableStyle> kept_table_styles;
  if (texts.styles) kept_table_styles = read_kept_table_styles(*texts.styles);
  std::erase_if(kept_table_styles, [](const KeptTableStyle& style) { return is_builtin_style_id(style.id); });
  const std::vector<std::string> kept_style_ids = table_style_ids(kept_table_styles);

  // Every question the document as a whole asks of the sheet, asked here at once.
  DocumentStyles styles = document_styles(*main_text, sheet);
  const BodyLook& body = styles.body;
  ImportCounts counts;
  // Citations in notes take their works' ids from the same reading as the body's.
  std::shared_ptr<CitationReading> citations = start_citation_reading();
  NoteTable notes = read_note_table(zip, sheet, citations.get(), &counts);

  Document doc = new_document();
  doc.lang = document_language();
  doc.widowDefault = styles.widow_default;
  doc.bodyFont = body.font;
  doc.bodySizePt = body.size_pt;
  doc.looks = std::move(styles.looks);
  apply_settings(texts.settings, doc);
  doc.fontClasses = texts.fonts;

  BodyInputs inputs;
  inputs.path = path;
  inputs.package = &zip;
  inputs.main_part = main_name;
  inputs.sheet = &sheet;
  inputs.numbering = &parts.numbering;
  inputs.document_rels = &parts.document_rels;
  inputs.numbering_rels = &parts.numbering_rels;
  inputs.chosen_styles = &styles.chosen;
  inputs.body = BodyDefaults{body.font, body.size_pt};
  inputs.table = styles.table.text;
  if (styles.table.line_spacing) inputs.table_line_spacing = *styles.table.line_spacing;
  inputs.body_line_spacing = body.line_spacing;
  inputs.notes = &notes;
  inputs.citations = citations;
  inputs.kept_table_style_ids = &kept_style_ids;
  inputs.content_types = &parts.content_types;
  inputs.drawing = drawing;
  auto read = read_body(*main_text, inputs, counts);
  if (!read) return std::unexpected(read.error());
  BodyResult& result = *read;
  place_relative_drawings(result, doc.page);

  // After the body.
  const std::uint32_t unclaimed_source = drop_trailing_empty_paragraphs(result.blocks);
  if (result.cut_short) {
    doc.importNotes.push_back("The document was too large to come in whole: it came in up to the point where it "
                              "reached the 2 GiB Tavlen gives one document, and the rest was left out");
  }
  resolve_cross_references(result, counts);
  finish_citations(result, zip, doc);
  refine_contents_looks_from_body(contents_reading(result), doc.looks, sheet, body);
  doc.title = import_title(result.blocks, path);
  append_drawing_notices(counts, doc.importNotes);
  finish_heading_numbering(result, doc, counts);
  append_body_notices(counts, doc.importNotes);
  finish_first_section(result, doc);
  finish_furniture(result, zip, doc, counts, drawing->theme);
  append_furniture_notices(counts, doc.importNotes);
  finish_later_sections(result, doc, counts);
  append_section_notices(counts, doc.importNotes);
  append_equation_notice(counts, doc.importNotes);

  doc.tableStyles = select_table_styles(kept_table_styles, result.blocks, [](std::string_view xml) {
    // The page and other programs read the explicit colours: they get the theme's.
    std::string worked = retheme_style_xml(xml, import_theme());
    return worked.size() <= 32768 ? worked : std::string(xml);
  });
  if (texts.styles) {
    KeptStyleBasis basis = read_kept_style_basis(*texts.styles, paragraph_style_ids_kept(result.blocks));
    doc.paragraphDefaults = std::move(basis.paragraphDefaults);
    doc.paragraphStyles = std::move(basis.paragraphStyles);
  }
  doc.blocks = std::move(result.blocks);
  doc.notes = std::move(result.notes);
  finish_contents_and_bibliography(contents_reading(result), doc);
  doc.changes = keep_used_changes(std::move(result.changes), doc);
  doc.keptChanges = std::move(result.kept_changes);
  doc.comments = read_comment_threads(zip, doc.importNotes);

  // The document's properties are read before the parts' problems are told: a refused
  // core.xml is told like any other part.
  const auto core = read_package_part(zip, "docProps/core.xml");
  auto [author, created] = read_core_properties(core ? std::optional<std::string_view>(*core) : std::nullopt);
  doc.author = std::move(author);
  doc.created = std::move(created);

  // Closing steps.
  append_part_problem_notices(take_part_problems(), doc.importNotes);
  KeptPackageParts kept = collect_kept_package_parts(zip, opened->entry_names, parts.content_types, texts.font_table);
  doc.keptParts = std::move(kept.parts);
  doc.keptRels = std::move(kept.rels);
  append_never_kept_notice(never_kept_part_names(opened->entry_names), doc.importNotes);
  // Parts the keeping step found too large are told like the others (once each).
  {
    std::vector<std::string> late;
    append_part_problem_notices(take_part_problems(), late);
    for (std::string& notice : late)
      if (std::find(doc.importNotes.begin(), doc.importNotes.end(), notice) == doc.importNotes.end())
        doc.importNotes.push_back(std::move(notice));
  }
  for (std::string& notice : kept.notices) {
    if (notice.ends_with('.')) notice.pop_back();
    doc.importNotes.push_back(std::move(notice));
  }
  const ReadTexts read_texts = {{main_name, &*main_text},
                                {"word/styles.xml", texts.styles ? &*texts.styles : nullptr},
                                {"word/numbering.xml", texts.numbering ? &*texts.numbering : nullptr}};
  if (auto notice = unread_parts_notice(zip, opened->entry_names, read_texts)) doc.importNotes.push_back(std::move(*notice));
  // The file's own parts, for a save that gives back what was not edited as it came.
  if (!result.cut_short) {
    doc.sourceParts = collect_source_parts(zip, opened->entry_names, main_name, doc.keptParts, kept.left_out);
  }
  if (doc.sourceParts.empty()) clear_source_ranges(doc.blocks);
  else mark_source_ranges(doc.blocks, unclaimed_source);
  return doc;
}

std::string import_title(const std::vector<Block>& blocks, std::string_view path) {
  for (const Block& block : blocks) {
    if (block.kind != "p" || block.runs.empty()) continue;
    std::string text;
    for (const Run& run : block.runs) text += run.text;
    if (!is_blank(text)) return text;
    break;
  }
  const std::filesystem::path file(std::string{path});
  if (!file.has_filename()) return default_import_title();
  const std::string stem = file.stem().string();
  return stem.empty() ? default_import_title() : lossy_string(stem);
}

LookupParts read_lookup_parts(const container::ZipArchive& package, PackageTexts& texts,
                              std::string_view main_rels_name) {
  texts.main_rels = read_package_part(package, main_rels_name);
  texts.numbering = read_package_part(package, "word/numbering.xml");
  texts.settings = read_package_part(package, "word/settings.xml");
  texts.content_types = read_package_part(package, "[Content_Types].xml");
  LookupParts parts;
  // The main part's relationships text stays for its drawings; the numbering's is read and let go.
  if (texts.main_rels) parts.document_rels = read_relationships(*texts.main_rels);
  parts.content_types = texts.content_types ? read_content_types(*texts.content_types) : empty_content_types();
  parts.numbering = texts.numbering ? read_numbering(*texts.numbering) : new_numbering_defs();
  // Parts the ones above name.
  if (const auto theme = theme_part_name(parts.document_rels)) parts.theme = read_package_part(package, *theme);
  if (!parts.numbering.picture_bullets.empty()) {
    if (auto rels = read_package_part(package, "word/_rels/numbering.xml.rels"))
      parts.numbering_rels = read_relationships_owned(std::move(*rels));
  }
  return parts;
}

ContentTypes empty_content_types() { return ContentTypes{}; }

std::expected<DocxPackage, std::string> open_docx_package(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("cannot open " + path + ": " + std::strerror(errno));
  if (auto checked = container::check_zip_end_of_file(fd); !checked) {
    ::close(fd);
    return std::unexpected(not_a_docx(path, "i/o error: " + checked.error()));
  }
  auto zip = container::ZipArchive::open_file(fd);  // takes the descriptor
  if (!zip) return std::unexpected(not_a_docx(path, zip.error()));
  if (auto limits = container::check_archive_limits(*zip, IMPORT_LIMITS); !limits) {
    return std::unexpected(path + " was not opened: " + container::describe_limit_error(limits.error()));
  }
  DocxPackage package{std::move(*zip), {}};
  const std::uint64_t count = package.zip.entry_count();
  package.entry_names.reserve(count);
  // Part names compare without case, so two entries that differ only in it are one part
  // twice: which of them a reader or Word takes is anybody's guess.
  std::unordered_map<std::string, std::size_t> lowered;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto entry = package.zip.entry(i);
    if (!entry) continue;
    if (entry->name.ends_with('/')) {
      package.entry_names.push_back(std::move(entry->name));
      continue;
    }
    auto [seen, fresh] = lowered.emplace(ascii_lower(entry->name), package.entry_names.size());
    if (!fresh)
      return std::unexpected(package.entry_names[seen->second] + " and " + entry->name +
                             " are one part name written twice (letter case does not tell part names apart)");
    package.entry_names.push_back(std::move(entry->name));
  }
  return package;
}

PackageTexts reset_import_state(const container::ZipArchive& package) {
  clear_read_part_names();
  clear_fallback_marks();
  clear_part_problems();
  clear_preview_cache();
  set_import_theme(read_word_theme(std::nullopt, std::nullopt));
  PackageTexts texts;
  texts.styles = read_package_part(package, "word/styles.xml");
  texts.font_table = read_package_part(package, "word/fontTable.xml");
  set_document_language(texts.styles ? doc_defaults_language(*texts.styles) : std::string());
  // Every line height read after this point takes a missing face's stand-in from its font table.
  if (texts.font_table) texts.fonts = read_font_classes(*texts.font_table);
  set_line_faces(texts.fonts);
  return texts;
}

std::optional<std::string> theme_part_name(const RelTargets& document_rels) {
  const std::pair<const std::string, std::string>* chosen = nullptr;
  for (const auto& rel : document_rels) {
    if (ascii_lower(rel.second).find("theme") == std::string::npos) continue;
    if (!chosen || rel.first < chosen->first) chosen = &rel;
  }
  if (!chosen) return std::nullopt;
  return resolve_rel_target(chosen->second);
}

std::string not_readable_message(std::string_view path, std::string_view xml_error) {
  return std::string(path) + " is not readable: " + std::string(xml_error);
}

}  // namespace quelt::docx
