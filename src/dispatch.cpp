/*
 * Looks a command name up in one static table, checks the page's JSON arguments against the types
 * listed there, and runs the body registered under that name. run_command does this on the
 * caller's thread, while Dispatcher sends synchronous commands through a queue to a single request
 * thread and starts a task for each of the others. Both meet in run_checked, so refusals read the
 * same whichever way a command came. A command exists only when it has a table entry and a
 * registered body. Dispatcher::State is shared with running tasks, which may outlast the
 * Dispatcher.
 */
#include "dispatch.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "conversion_mode.hpp"
#include "runtime.hpp"
#include "step_times.hpp"

namespace tavlen {

using quelt::json::Kind;
using quelt::json::Value;

// ---------------------------------------------------------------- value types

namespace {

using K = ArgType::Kind;

// ArgType refers to its element type by pointer, so these constants live at namespace scope and
// each is declared before the types built from it.
constexpr ArgType kText{K::Text};
constexpr ArgType kBoolean{K::Boolean};
constexpr ArgType kU16{K::U16};
constexpr ArgType kU32{K::U32};
constexpr ArgType kF32{K::F32};
constexpr ArgType kF64{K::F64};
constexpr ArgType kJson{K::Json};
constexpr ArgType kTextMap{K::TextMap};
constexpr ArgType kTextList{K::List, &kText};
constexpr ArgType kU32List{K::List, &kU32};
constexpr ArgType kCited{K::Cited};
constexpr ArgType kCitedGroup{K::List, &kCited};
// Three levels deep: a list of groups, each a list of cited works, such as [["a"], ["b", {"id":
// "c", "locator": "12"}]].
constexpr ArgType kCitedGroups{K::List, &kCitedGroup};
// Checked only for being an object or an array; the name serves the refusal sentence. What is
// inside is left to the command body.
constexpr ArgType kDocument{K::Document, nullptr, "Document"};

// One filter of a save dialog.
constexpr RecordField kSaveFilterFields[] = {
    {"name", &kText, Presence::Required},
    {"extensions", &kTextList, Presence::Required},
};
constexpr ArgType kSaveFilter{K::Record, nullptr, "SaveFilter", kSaveFilterFields};
constexpr ArgType kSaveFilters{K::List, &kSaveFilter};

// The document's own properties for a PDF.
constexpr RecordField kPdfDocMetaFields[] = {
    {"title", &kText, Presence::Defaulted},
    {"author", &kText, Presence::Defaulted},
    {"created", &kText, Presence::Defaulted},
};
constexpr ArgType kPdfDocMeta{K::Record, nullptr, "PdfDocMeta", kPdfDocMetaFields};

// How the page's part of a conversion ended.
constexpr RecordField kNoteFields[] = {
    {"kind", &kText, Presence::Required},
    {"what", &kText, Presence::Required},
};
constexpr ArgType kNote{K::Record, nullptr, "Note", kNoteFields};
constexpr ArgType kNotes{K::List, &kNote};
// The order here is the array form of an outcome, and read_outcome in convert.cpp picks its
// elements by position: 0 ok, 1 pages, 2 notes, 3 code, 4 outputs, 5 error. Moving a field means
// changing both places.
constexpr RecordField kOutcomeFields[] = {
    {"ok", &kBoolean, Presence::Required},         {"pages", &kU32, Presence::Optional},
    {"notes", &kNotes, Presence::Defaulted},       {"code", &kText, Presence::Optional},
    {"outputs", &kTextList, Presence::Defaulted},  {"error", &kText, Presence::Optional},
};
constexpr ArgType kOutcome{K::Record, nullptr, "Outcome", kOutcomeFields};

// An entry the page does not send. Its type pointer is null, so the checks test injected() before
// they touch the type.
constexpr ArgSpec inj(std::string_view key) { return {key, nullptr, false}; }
constexpr ArgSpec arg(std::string_view key, const ArgType& type) { return {key, &type, false}; }
// May be missing or null. An entry made with arg must be present, and a null is then judged by its
// type.
constexpr ArgSpec opt(std::string_view key, const ArgType& type) { return {key, &type, true}; }

// ---------------------------------------------------------------- the 76 commands

// Clock, title bar, build facts and small services.
constexpr ArgSpec a_titlebar_set_max_button[] = {inj("window"), arg("x", kF64), arg("y", kF64),
                                                 arg("width", kF64), arg("height", kF64)};
constexpr ArgSpec a_about_info[] = {inj("app")};
constexpr ArgSpec a_set_spell_checking[] = {inj("window"), arg("lang", kText), arg("enabled", kBoolean)};
constexpr ArgSpec a_file_keep[] = {inj("watch"), arg("id", kText)};
constexpr ArgSpec a_file_unwatch[] = {inj("watch"), arg("id", kText)};
constexpr ArgSpec a_read_text_file[] = {inj("allowed"), arg("id", kText)};
constexpr ArgSpec a_export_html[] = {inj("app"), inj("allowed"), arg("id", kText), arg("text", kText)};
constexpr ArgSpec a_name_in_documents_preview[] = {inj("app")};
constexpr ArgSpec a_cite_add_from_document[] = {arg("part", kText), arg("ids", kTextList)};

// Fonts, dictionary facts and title-bar installation.
constexpr ArgSpec a_subset_font_data[] = {arg("sourceDataUrl", kText), arg("faceIndex", kU32),
                                          arg("codepoints", kU32List)};
constexpr ArgSpec a_subset_system_font[] = {inj("library"), arg("id", kText), arg("codepoints", kU32List)};
constexpr ArgSpec a_list_system_fonts[] = {inj("library")};
constexpr ArgSpec a_resolve_system_font[] = {inj("library"), arg("families", kTextList), arg("weight", kU16),
                                             arg("italic", kBoolean)};
constexpr ArgSpec a_spell_licence[] = {inj("shared"), arg("code", kText)};
constexpr ArgSpec a_spell_resolve[] = {inj("shared"), arg("lang", kText)};
constexpr ArgSpec a_titlebar_install[] = {inj("window")};

// Saving, watching, recovery copies and Word files.
constexpr ArgSpec a_save_document[] = {inj("app"),           inj("allowed"),         inj("watch"),
                                       arg("id", kText),     arg("mime", kText),     arg("manifest", kJson),
                                       arg("parts", kTextMap), arg("assets", kTextMap)};
constexpr ArgSpec a_file_watch[] = {inj("allowed"), inj("watch"), arg("id", kText)};
constexpr ArgSpec a_write_recovery[] = {inj("app"),         inj("allowed"),          inj("held"),
                                        arg("id", kText),   arg("manifest", kJson),  arg("html", kText),
                                        arg("furniture", kTextMap), opt("assets", kTextMap)};
constexpr ArgSpec a_read_recovery[] = {inj("app"), inj("allowed"), inj("held"), arg("id", kText)};
constexpr ArgSpec a_clear_recovery[] = {inj("app"), inj("allowed"), inj("held"), arg("id", kText)};
constexpr ArgSpec a_export_docx[] = {inj("app"), inj("allowed"), inj("watch"), arg("id", kText),
                                     arg("doc", kDocument)};
constexpr ArgSpec a_keep_original[] = {inj("allowed"), arg("id", kText)};
constexpr ArgSpec a_import_docx[] = {inj("allowed"), arg("id", kText)};

// PDF, recent files and conversion jobs.
constexpr ArgSpec a_export_pdf[] = {inj("app"),          inj("allowed"),    arg("html", kText),
                                    opt("runs", kTextList), arg("id", kText), opt("meta", kPdfDocMeta)};
constexpr ArgSpec a_recent_documents[] = {inj("app")};
constexpr ArgSpec a_open_recent[] = {inj("app"), inj("allowed"), arg("key", kText)};
constexpr ArgSpec a_remember_document[] = {inj("app"), inj("allowed"), arg("id", kText), arg("title", kText)};
constexpr ArgSpec a_convert_done[] = {inj("app"), inj("convert"), arg("outcome", kOutcome)};
constexpr ArgSpec a_convert_finish_pdf[] = {inj("convert")};
constexpr ArgSpec a_convert_job[] = {inj("convert"), inj("allowed")};
constexpr ArgSpec a_step_time[] = {arg("name", kText)};
constexpr ArgSpec a_page_fault[] = {arg("text", kText)};

// Citations.
constexpr ArgSpec a_cite_import_bibtex[] = {inj("allowed"), arg("id", kText)};
constexpr ArgSpec a_cite_document_works[] = {arg("part", kText)};
constexpr ArgSpec a_cite_embed[] = {arg("ids", kTextList), opt("existing", kText)};
constexpr ArgSpec a_cite_render[] = {arg("groups", kCitedGroups), arg("style", kText), opt("document", kText)};
constexpr ArgSpec a_cite_bibliography[] = {arg("ids", kTextList), arg("style", kText)};

// Files, launching, settings and updates.
constexpr ArgSpec a_release_system_font[] = {inj("library"), arg("id", kText)};
constexpr ArgSpec a_name_in_documents_set[] = {arg("on", kBoolean)};
constexpr ArgSpec a_file_check[] = {inj("watch"), arg("id", kText)};
constexpr ArgSpec a_read_as_data_url[] = {inj("allowed"), arg("id", kText)};
constexpr ArgSpec a_write_text_file[] = {inj("allowed"), arg("id", kText), arg("text", kText)};
constexpr ArgSpec a_launch_document[] = {inj("allowed")};
constexpr ArgSpec a_cancel_sign_in[] = {inj("state")};
constexpr ArgSpec a_reveal_in_folder[] = {inj("allowed"), arg("id", kText)};
constexpr ArgSpec a_open_in_browser[] = {arg("url", kText)};
constexpr ArgSpec a_get_setting[] = {inj("app"), arg("key", kText)};
constexpr ArgSpec a_set_setting[] = {inj("app"), arg("key", kText), arg("value", kJson)};

// Spelling (tasks).
constexpr ArgSpec a_spell_check_words[] = {inj("shared"), arg("code", kText), arg("words", kTextList)};
constexpr ArgSpec a_spell_suggest[] = {inj("shared"), arg("code", kText), arg("word", kText)};
constexpr ArgSpec a_spell_add[] = {inj("shared"), arg("code", kText), arg("word", kText)};
constexpr ArgSpec a_spell_languages[] = {inj("shared"), arg("refresh", kBoolean)};
constexpr ArgSpec a_spell_download[] = {inj("shared"), arg("code", kText)};
constexpr ArgSpec a_spell_remove[] = {inj("shared"), arg("code", kText)};

// Open, preview and file choice (tasks).
constexpr ArgSpec a_open_document[] = {inj("allowed"), arg("id", kText), opt("large", kBoolean)};
constexpr ArgSpec a_picture_preview[] = {arg("original", kText), opt("width", kF32)};
constexpr ArgSpec a_pick_file[] = {inj("app"), inj("allowed"), arg("name", kText), arg("extensions", kTextList)};
constexpr ArgSpec a_pick_files[] = {inj("app"), inj("allowed"), arg("name", kText), arg("extensions", kTextList)};
constexpr ArgSpec a_pick_save[] = {inj("app"),          inj("allowed"),
                                   arg("name", kText),  arg("extensions", kTextList),
                                   arg("defaultName", kText), opt("filters", kSaveFilters)};

// Sign-in and account (tasks).
constexpr ArgSpec a_begin_sign_in[] = {inj("state")};
constexpr ArgSpec a_await_sign_in[] = {inj("state"), opt("expect", kText)};  // `expect`: the attempt's state
constexpr ArgSpec a_account_exchange[] = {inj("app"), arg("code", kText), arg("verifier", kText)};
constexpr ArgSpec a_account_app[] = {inj("app")};

constexpr std::span<const ArgSpec> kNone{};

// Runs on the request thread in arrival order, so a slow body holds up every synchronous command
// behind it.
constexpr CommandSpec sync(std::string_view name, std::span<const ArgSpec> args) { return {name, false, args}; }
// Runs in a task of its own, so its reply may arrive before or after those of commands sent
// earlier.
constexpr CommandSpec task(std::string_view name, std::span<const ArgSpec> args) { return {name, true, args}; }
// A task that asks the maker's services (dictionary list and packs, the account).
constexpr CommandSpec server_task(std::string_view name, std::span<const ArgSpec> args) {
  // The last value marks the command as one that run_checked refuses in conversion mode.
  return {name, true, args, true};
}

// The names are what the page sends and what register_body is given, so all three places must
// agree. The argument order matters as well: the first bad argument in this order is the one a
// refusal names.
constexpr CommandSpec kCommands[] = {
    sync("now_iso", kNone),
    sync("titlebar_default", kNone),
    sync("titlebar_appearance", kNone),
    sync("titlebar_max_hovered", kNone),
    sync("titlebar_set_max_button", a_titlebar_set_max_button),
    sync("about_info", a_about_info),
    sync("set_spell_checking", a_set_spell_checking),
    sync("file_keep", a_file_keep),
    sync("file_unwatch", a_file_unwatch),
    sync("read_text_file", a_read_text_file),
    sync("export_html", a_export_html),
    sync("name_in_documents_get", kNone),
    sync("name_in_documents_preview", a_name_in_documents_preview),
    sync("cite_add_from_document", a_cite_add_from_document),

    sync("subset_font_data", a_subset_font_data),
    sync("subset_system_font", a_subset_system_font),
    sync("list_system_fonts", a_list_system_fonts),
    sync("resolve_system_font", a_resolve_system_font),
    sync("spell_licence", a_spell_licence),
    sync("spell_resolve", a_spell_resolve),
    sync("titlebar_install", a_titlebar_install),

    sync("save_document", a_save_document),
    sync("file_watch", a_file_watch),
    sync("write_recovery", a_write_recovery),
    sync("read_recovery", a_read_recovery),
    sync("clear_recovery", a_clear_recovery),
    sync("export_docx", a_export_docx),
    sync("keep_original", a_keep_original),
    sync("import_docx", a_import_docx),

    sync("export_pdf", a_export_pdf),
    sync("pdf_available", kNone),
    sync("pdf_prepare", kNone),
    sync("recent_documents", a_recent_documents),
    sync("open_recent", a_open_recent),
    sync("remember_document", a_remember_document),
    sync("convert_done", a_convert_done),
    sync("convert_finish_pdf", a_convert_finish_pdf),
    sync("convert_job", a_convert_job),
    sync("step_time", a_step_time),
    sync("page_fault", a_page_fault),

    sync("cite_import_bibtex", a_cite_import_bibtex),
    sync("cite_document_works", a_cite_document_works),
    sync("cite_embed", a_cite_embed),
    sync("cite_render", a_cite_render),
    sync("cite_bibliography", a_cite_bibliography),
    sync("cite_styles", kNone),
    sync("cite_list", kNone),
    sync("cite_library", kNone),

    sync("release_system_font", a_release_system_font),
    sync("name_in_documents_set", a_name_in_documents_set),
    sync("file_check", a_file_check),
    sync("read_as_data_url", a_read_as_data_url),
    sync("write_text_file", a_write_text_file),
    sync("launch_document", a_launch_document),
    sync("launch_refusal", kNone),
    sync("cancel_sign_in", a_cancel_sign_in),
    sync("reveal_in_folder", a_reveal_in_folder),
    sync("open_in_browser", a_open_in_browser),
    sync("can_update_in_place", kNone),
    sync("package_managed", kNone),
    sync("get_setting", a_get_setting),
    sync("set_setting", a_set_setting),

    task("spell_check_words", a_spell_check_words),
    task("spell_suggest", a_spell_suggest),
    task("spell_add", a_spell_add),
    server_task("spell_languages", a_spell_languages),
    server_task("spell_download", a_spell_download),
    task("spell_remove", a_spell_remove),

    task("open_document", a_open_document),
    task("picture_preview", a_picture_preview),
    task("pick_file", a_pick_file),
    task("pick_files", a_pick_files),
    task("pick_save", a_pick_save),

    server_task("begin_sign_in", a_begin_sign_in),
    server_task("await_sign_in", a_await_sign_in),
    server_task("account_exchange", a_account_exchange),
    server_task("account_whoami", a_account_app),
    server_task("account_destinations", a_account_app),
    server_task("account_sign_out", a_account_app),
};
// Catches an entry lost or added by accident; the number has to be changed together with the
// table.
static_assert(std::size(kCommands) == 79);

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

// Compares names one by one. The pointer goes into a static array, so it stays valid for the life
// of the program.
const CommandSpec* find_command(std::string_view name) {
  for (const auto& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

// ---------------------------------------------------------------- checking values

namespace {

std::string invalid_type(const Value& v, std::string_view wanted) {
  return "invalid type: " + quelt::json::describe(v) + ", expected " + std::string(wanted);
}

std::string invalid_value(const Value& v, std::string_view wanted) {
  return "invalid value: " + quelt::json::describe(v) + ", expected " + std::string(wanted);
}

// For a u16, 70000 and -1 are integers out of range and give "invalid value", while "5" or 5.5 is
// of the wrong type and gives "invalid type".
std::optional<std::string> check_unsigned(const Value& v, std::uint64_t max, std::string_view wanted) {
  if (v.kind() == Kind::UInt) {
    if (v.as_u64() > max) return invalid_value(v, wanted);
    return std::nullopt;
  }
  if (v.kind() == Kind::Int) return invalid_value(v, wanted);
  return invalid_type(v, wanted);
}

// Accepts a record as an object or as an array in field order, and returns the first reason it
// does not fit. An outcome sent as [true] passes, because every field after "ok" may be absent,
// while a save filter of one element is refused with "expected struct SaveFilter with 2 elements".
std::optional<std::string> check_record(const ArgType& type, const Value& v) {
  std::string expected = "struct " + std::string(type.name);
  if (v.is_array()) {
    const auto& items = v.items();
    std::size_t i = 0;
    for (const auto& field : type.fields) {
      if (i >= items.size()) {
        if (field.presence == Presence::Required)
          return "invalid length " + std::to_string(items.size()) + ", expected " + expected + " with " +
                 std::to_string(type.fields.size()) + " elements";
        continue;
      }
      const Value& item = items[i++];
      // Null stands for absent only in an Optional field. A Defaulted one may be left out, but a
      // null there goes on to the type check, so "author": null is refused.
      if (field.presence == Presence::Optional && item.is_null()) continue;
      if (auto why = check_value(*field.type, item)) return why;
    }
    // Tested after the fields, so a wrong type among the known elements is reported before the
    // surplus length.
    if (items.size() > type.fields.size())
      return "invalid length " + std::to_string(items.size()) + ", expected fewer elements in array";
    return std::nullopt;
  }
  if (!v.is_object()) return invalid_type(v, expected);
  // Members in the object's own order (unknown keys ignored), then the missing ones.
  for (const auto& [key, item] : v.members()) {
    for (const auto& field : type.fields) {
      // A key that matches no field falls out of the inner loop unnoticed, so a page that sends
      // extra members is still served.
      if (field.key != key) continue;
      if (field.presence == Presence::Optional && item.is_null()) break;
      if (auto why = check_value(*field.type, item)) return why;
      break;
    }
  }
  // A required member that is present but null does not get this far: the type check above has
  // already refused it.
  for (const auto& field : type.fields)
    if (field.presence == Presence::Required && !v.find(field.key)) return "missing field `" + std::string(field.key) + "`";
  return std::nullopt;
}

// A cited work: its id as a string, or an object with an `id` string and optional texts.
bool is_cited(const Value& v) {
  if (v.is_string()) return true;
  if (!v.is_object()) return false;
  auto* id = v.find("id");
  if (!id || !id->is_string()) return false;
  for (std::string_view key : {"locator", "label", "prefix", "suffix"})
    if (auto* x = v.find(key); x && !x->is_string()) return false;
  return true;
}

}  // namespace

// Walks the type and the value together, calling itself for list elements and, through
// check_record, for record fields. It returns the first misfit and no result for a value that
// fits; nothing is converted, so bodies read the same value that was checked.
std::optional<std::string> check_value(const ArgType& type, const Value& v) {
  switch (type.kind) {
    case K::Text:
      if (v.is_string()) return std::nullopt;
      return invalid_type(v, "a string");
    case K::Boolean:
      if (v.is_bool()) return std::nullopt;
      return invalid_type(v, "a boolean");
    case K::U16: return check_unsigned(v, 0xFFFF, "u16");
    case K::U32: return check_unsigned(v, 0xFFFFFFFFu, "u32");
    case K::F32:
      // Any JSON number passes, whole ones included. Neither range nor precision is tested for the
      // floating types.
      if (v.is_number()) return std::nullopt;
      return invalid_type(v, "f32");
    case K::F64:
      if (v.is_number()) return std::nullopt;
      return invalid_type(v, "f64");
    // Any value will do, null included, so set_setting can be sent "value": null; the key itself
    // must still be present.
    case K::Json: return std::nullopt;
    case K::List:
      if (!v.is_array()) return invalid_type(v, "a sequence");
      for (const auto& item : v.items())
        if (auto why = check_value(*type.element, item)) return why;
      return std::nullopt;
    case K::TextMap:
      if (!v.is_object()) return invalid_type(v, "a map");
      for (const auto& [key, item] : v.members())
        if (!item.is_string()) return invalid_type(item, "a string");
      return std::nullopt;
    case K::Record: return check_record(type, v);
    case K::Cited:
      if (is_cited(v)) return std::nullopt;
      return std::string("data did not match any variant of untagged enum Cited");
    case K::Document:
      if (v.is_object() || v.is_array()) return std::nullopt;
      return invalid_type(v, "struct " + std::string(type.name));
  }
  return std::nullopt;
}

namespace {

// A record field given twice in `v` (read in source order, every member kept), if any:
// records inside lists and records are looked at too.
std::optional<std::string> duplicate_field(const ArgType& type, const Value& v) {
  if (type.kind == K::List && type.element && v.is_array()) {
    for (const auto& item : v.items())
      if (auto why = duplicate_field(*type.element, item)) return why;
    return std::nullopt;
  }
  if (type.kind != K::Record || !v.is_object()) return std::nullopt;
  for (const auto& field : type.fields) {
    const Value* last = nullptr;
    int seen = 0;
    for (const auto& [key, item] : v.members()) {
      if (key != field.key) continue;
      ++seen;
      last = &item;
    }
    // Tested before going deeper, so the value looked into below is the only one of its key.
    if (seen > 1) return "duplicate field `" + std::string(field.key) + "`";
    if (last && field.type)
      if (auto why = duplicate_field(*field.type, *last)) return why;
  }
  return std::nullopt;
}

// A record's own fields need no look, since the record itself is already the answer; only lists
// are followed down.
bool has_record(const ArgType& type) {
  if (type.kind == K::Record) return true;
  return type.kind == K::List && type.element && has_record(*type.element);
}

}  // namespace

// Tells run_checked whether the second parse is worth its cost. With the present table that is so
// for export_pdf, pick_save and convert_done.
bool takes_record(const CommandSpec& command) {
  for (const auto& a : command.args)
    if (!a.injected() && has_record(*a.type)) return true;
  return false;
}

// Stops at the first argument that fails, in table order, and names it in the sentence, as in
// "invalid args `id` for command `file_check`: command file_check missing required key id". Keys
// the table does not list are ignored. For each argument the duplicates are looked for before the
// types.
std::expected<void, std::string> check_arguments(const CommandSpec& command, const Value* body, bool body_is_bytes,
                                                 const Value* ordered) {
  const std::string name(command.name);
  auto refuse = [&](std::string_view key, const std::string& reason) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + name + "`: " + reason);
  };
  for (const auto& a : command.args) {
    if (a.injected()) continue;
    // Comes before the test for optional, so a bytes payload is refused by any command that takes
    // something from the page, even when all of it could be left out.
    if (body_is_bytes)
      return refuse(a.key, "command " + name + " expected a value for key " + std::string(a.key) +
                               " but the IPC call used a bytes payload");
    // A body that is not an object holds no keys, so each required argument then counts as
    // missing.
    const Value* v = body && body->is_object() ? body->find(a.key) : nullptr;
    if (!v) {
      if (a.optional) continue;
      return refuse(a.key, "command " + name + " missing required key " + std::string(a.key));
    }
    // From here on an optional argument has a real value, and its type counts.
    if (a.optional && v->is_null()) continue;
    if (ordered && ordered->is_object()) {
      // The value read with every member kept: the last one of this key, as `body` holds.
      const Value* same = nullptr;
      for (const auto& [key, item] : ordered->members())
        if (key == a.key) same = &item;
      if (same)
        if (auto why = duplicate_field(*a.type, *same)) return refuse(a.key, *why);
    }
    if (auto why = check_value(*a.type, *v)) return refuse(a.key, *why);
  }
  return {};
}

// ---------------------------------------------------------------- running one command

namespace {

// The body as a JSON value, or why it does not read. Half of a surrogate pair, which
// the page writes for half of an emoji, reads as U+FFFD.
std::expected<Value, std::string> read_body(std::string_view body_json, bool body_is_bytes) {
  // A bytes payload is not parsed. The null value stands in for it, and check_arguments makes the
  // refusal from the flag.
  if (body_is_bytes) return Value();
  return quelt::json::parse(body_json, {.replace_lone_surrogates = true});
}

// The steps run in a fixed order: the server refusal before anything is read, then the parse, the
// duplicate and type checks, and last the body. A body can therefore rely on its arguments having
// the listed types. Exceptions from a body pass through to the caller.
[[nodiscard]] Reply run_checked(const CommandSpec& command, const Body& body, std::string_view body_json, bool body_is_bytes,
                  CallContext& ctx) {
  // Nobody is there to want a server's answer, and a hidden job must not be seen on the network.
  if (command.asks_server && conversion_mode()) return std::unexpected(std::string(kNoServerInConversion));
  auto read = read_body(body_json, body_is_bytes);
  if (!read) {
    // Told at the first argument the page sends; a command that takes none runs.
    for (const auto& a : command.args) {
      // Injected entries are not sent by the page, so a command that has only these is not stopped
      // by an unreadable body.
      if (a.injected()) continue;
      return std::unexpected("invalid args `" + std::string(a.key) + "` for command `" + std::string(command.name) +
                             "`: the arguments are not readable JSON: " + read.error());
    }
  }
  // Null when the body did not read; that happens only for commands without page arguments, for
  // which check_arguments has nothing to look up.
  Value args_value = read ? std::move(*read) : Value();
  // A key given twice inside a record is refused; the sorted reading keeps only the last, so
  // the few commands that take records read the body once more with every member kept.
  std::optional<Value> ordered;
  if (read && takes_record(command)) {
    auto again = quelt::json::parse(body_json, {.keep_order = true, .replace_lone_surrogates = true});
    if (again) ordered = std::move(*again);
  }
  if (auto ok = check_arguments(command, &args_value, body_is_bytes, ordered ? &*ordered : nullptr); !ok)
    return std::unexpected(ok.error());
  // args_value is a local that stays alive until the body has returned, so a body that starts work
  // of its own must copy what it needs.
  Args args(&args_value, std::string(command.name));
  return body(args, ctx);
}

// Text that a JSON reader accepts: invalid UTF-8 sequences become U+FFFD.
std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The leading bits give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
    // is 4. A stray continuation byte, or a byte from F8 up, gets 0 and is invalid.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    bool ok = len > 0 && i + len <= s.size();
    std::uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; ok && k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      ok = (d >> 6) == 0x2;
      cp = (cp << 6) | (d & 0x3F);
    }
    // No overlong forms, surrogates or values past U+10FFFF.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
               (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a good character right after a broken start is not lost. The
      // price is one U+FFFD for each bad byte: ED A0 80, a surrogate, becomes three.
      ++i;
    }
  }
  return out;
}

// The second value is JSON text in both cases. A result already is, while an error is a plain
// sentence and gets quoted here; it may carry system text in any encoding, so it is made valid
// UTF-8 first. A request without a callback is dropped silently.
void answer(const std::function<void(bool, std::string)>& reply, const Reply& result) {
  if (!reply) return;
  if (result) {
    reply(true, *result);
  } else {
    std::string json;
    quelt::json::write_string(valid_utf8(result.error()), json);
    reply(false, std::move(json));
  }
}

}  // namespace

// An empty optional means there is no such command, which the caller can tell apart from a command
// that refused. It runs on the calling thread and does not catch what a body throws.
std::optional<Reply> run_command(const BodyTable& bodies, std::string_view name, std::string_view body_json,
                                 bool body_is_bytes, CallContext& ctx) {
  const CommandSpec* command = find_command(name);
  const Body* body = command ? bodies.find(name) : nullptr;
  if (!body) return std::nullopt;
  ctx.command = std::string(name);
  return run_checked(*command, *body, body_json, body_is_bytes, ctx);
}

std::string unknown_command_sentence(std::string_view name) { return "Command " + std::string(name) + " not found"; }

// ---------------------------------------------------------------- the dispatcher

struct Dispatcher::State {
  // The command points into the static table and the body into the State's own table, so a job
  // must not outlive the State it was queued on.
  struct Job {
    const CommandSpec* command;
    const Body* body;
    Request request;
  };

  State(AppHandle& a, Services& s, BodyTable b) : app(a), services(s), bodies(std::move(b)) {}

  // References, not owned: the application and the services must outlive the Dispatcher and also
  // any task it has started.
  AppHandle& app;
  Services& services;
  // Never changed after construction, so threads look bodies up without the mutex and pointers to
  // them stay good.
  const BodyTable bodies;

  // Guards the queue and the stopping flag.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> queue;
  bool stopping = false;
  std::thread request_thread;

  // Each job gets a context of its own, so commands running at the same time share only the
  // application and the services.
  [[nodiscard]] Reply run(Job& job) {
    CallContext ctx{&app, job.request.window, &services, std::string(job.command->name)};
    return run_checked(*job.command, *job.body, job.request.body_json, job.request.body_is_bytes, ctx);
  }

  // The request thread: synchronous commands, one at a time, in arrival order.
  void serve() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || !queue.empty(); });
      // The wait also ends for stopping, but the thread leaves only when the queue is empty:
      // commands accepted before the stop are still run and answered.
      if (queue.empty()) return;
      Job job = std::move(queue.front());
      queue.pop_front();
      // Released while the command runs, so that submit can queue more meanwhile, also when called
      // from a body. The job was moved out of the queue first and belongs to this thread.
      lock.unlock();
      Reply result;
      try {
        step_time(std::string(job.command->name) + " begin");
        result = run(job);
        step_time(std::string(job.command->name) + " end");
      } catch (...) {
        result = std::unexpected(
            panicked_sentence("command " + std::string(job.command->name), current_exception_message()));
      }
      // The shell's callback must not end the request thread.
      try {
        answer(job.request.reply, result);
      } catch (...) {
      }
      // Taken again because the wait, and the look at the queue after it, need the mutex held.
      lock.lock();
    }
  }
};

Dispatcher::Dispatcher(AppHandle& app, Services& services) : Dispatcher(app, services, registered_bodies()) {}

Dispatcher::Dispatcher(AppHandle& app, Services& services, BodyTable bodies)
    : state_(std::make_shared<State>(app, services, std::move(bodies))) {
  // Started last, when the State is fully built. A plain pointer is enough, since the destructor
  // joins the thread before state_ is released.
  state_->request_thread = std::thread([state = state_.get()] { state->serve(); });
}

// Waits for the request thread, which first works through the queue, so this can take as long as
// the commands still in it. It must not run on the request thread, which cannot join itself. Tasks
// are not waited for; they keep the State alive through their own shared pointer.
Dispatcher::~Dispatcher() {
  {
    std::lock_guard lock(state_->mutex);
    // Set under the mutex so the change cannot fall between the thread's test of the condition and
    // its sleep, which would lose the wake-up and leave the join waiting.
    state_->stopping = true;
  }
  state_->wake.notify_all();
  state_->request_thread.join();
}

// False means there is no such command and the reply callback has not been called, so the caller
// has to answer. True means only that the request was taken; refusals and errors come later
// through the callback.
bool Dispatcher::submit(Request request) {
  const CommandSpec* command = find_command(request.name);
  const Body* body = command ? state_->bodies.find(request.name) : nullptr;
  if (!body) return false;

  if (!command->async) {
    {
      std::lock_guard lock(state_->mutex);
      state_->queue.push_back({command, body, std::move(request)});
    }
    // Called after the lock is released, so the woken thread does not at once block on the mutex.
    state_->wake.notify_one();
    return true;
  }

  // A task of its own: its arguments are read inside it, so a refusal arrives like a result.
  const std::uint64_t number = next_task_number();
  // Copied first because the request is moved into the task below; if the task never starts, this
  // copy is the one way left to answer the page.
  auto reply_if_not_started = request.reply;
  // Holds the State by shared pointer, since the Dispatcher may be destroyed while the task runs
  // and the job points into the State's table of bodies.
  bool started = spawn_task([state = state_, job = State::Job{command, body, std::move(request)}, number]() mutable {
    Reply result;
    try {
      result = state->run(job);
    } catch (...) {
      result = std::unexpected(panicked_sentence(number, current_exception_message()));
    }
    answer(job.request.reply, result);
  });
  if (!started) answer(reply_if_not_started, std::unexpected(cancelled_sentence(number)));
  return true;
}

}  // namespace tavlen
