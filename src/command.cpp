/*
 * Gives command bodies typed access to their arguments and keeps the table that maps command names
 * to bodies. The Args accessors look a key up through raw and answer a neutral value when it is
 * absent or of another kind, so a body needs no error path for them. Bodies enter the table
 * through register_body, which stops the process on a bad registration. The table takes no lock,
 * so registration has to be finished before other threads look bodies up.
 */
#include "command.hpp"

#include <cstdio>
#include <cstdlib>

#include "dispatch.hpp"

namespace tavlen {

namespace {
// One shared null that outlives every call, so Args::value can return a reference even when the
// key is absent.
const quelt::json::Value& null_value() {
  static const quelt::json::Value v;
  return v;
}

[[noreturn]] void misregistered(std::string_view name, const char* why) {
  // The precision argument bounds the print, because a string_view need not end in a zero byte.
  std::fprintf(stderr, "register_body(\"%.*s\"): %s\n", static_cast<int>(name.size()), name.data(), why);
  std::abort();
}
}  // namespace

// ---------------------------------------------------------------- CallContext

std::string CallContext::missing_service(std::string_view key) const {
  // The key only names the service in the sentence; CallContext::service finds the object by its
  // type.
  return "command " + command + " needs the managed state `" + std::string(key) + "`, which is not registered";
}

// ---------------------------------------------------------------- Args

const std::string& Args::text(std::string_view key) const {
  // Static because the function returns a reference, which must stay valid after the call.
  static const std::string empty;
  auto* v = raw(key);
  return v && v->is_string() ? v->as_string() : empty;
}

// Unlike text, this keeps an absent or null argument apart from an empty string that was sent.
std::optional<std::string> Args::opt_text(std::string_view key) const {
  auto* v = raw(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->as_string();
}

bool Args::boolean(std::string_view key) const {
  auto* v = raw(key);
  return v && v->is_bool() && v->as_bool();
}

std::optional<bool> Args::opt_boolean(std::string_view key) const {
  auto* v = raw(key);
  if (!v || !v->is_bool()) return std::nullopt;
  return v->as_bool();
}

std::uint64_t Args::unsigned_int(std::string_view key) const {
  auto* v = raw(key);
  // Asks for the unsigned kind exactly: a number held as any other kind gives 0 and is not
  // converted.
  return v && v->kind() == quelt::json::Kind::UInt ? v->as_u64() : 0;
}

double Args::f64(std::string_view key) const {
  auto* v = raw(key);
  return v && v->is_number() ? v->as_double() : 0.0;
}

std::vector<std::string> Args::text_list(std::string_view key) const {
  std::vector<std::string> out;
  if (auto* v = raw(key); v && v->is_array())
    for (const auto& x : v->items())
      if (x.is_string()) out.push_back(x.as_string());
  return out;
}

std::vector<std::uint32_t> Args::u32_list(std::string_view key) const {
  std::vector<std::uint32_t> out;
  // Elements of another kind are skipped, so positions in the result can differ from those in the
  // sent array.
  if (auto* v = raw(key); v && v->is_array())
    for (const auto& x : v->items())
      if (x.kind() == quelt::json::Kind::UInt) out.push_back(static_cast<std::uint32_t>(x.as_u64()));
  return out;
}

std::map<std::string, std::string> Args::text_map(std::string_view key) const {
  std::map<std::string, std::string> out;
  if (auto* v = raw(key); v && v->is_object())
    for (const auto& [k, x] : v->members())
      if (x.is_string()) out[k] = x.as_string();
  return out;
}

const quelt::json::Value& Args::value(std::string_view key) const {
  auto* v = raw(key);
  return v ? *v : null_value();
}

std::string Args::refusal(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(reason);
}

// ---------------------------------------------------------------- bodies

void BodyTable::add(std::string_view name, Body body) {
  if (!find_command(name)) misregistered(name, "no such command in the table");
  if (!body) misregistered(name, "empty body");
  // emplace leaves an existing entry untouched and reports false, which is how a second body for a
  // name is noticed.
  if (!bodies_.emplace(std::string(name), std::move(body)).second) misregistered(name, "registered twice");
}

// The pointer stays good while more bodies are added, since a std::map does not move its entries.
const Body* BodyTable::find(std::string_view name) const {
  auto it = bodies_.find(name);
  return it == bodies_.end() ? nullptr : &it->second;
}

BodyTable& registered_bodies() {
  static BodyTable table;
  return table;
}

void register_body(std::string_view name, Body body) { registered_bodies().add(name, std::move(body)); }

}  // namespace tavlen
