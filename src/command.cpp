#include "command.hpp"

namespace tavlen {

namespace {
const quelt::json::Value& null_value() {
  static const quelt::json::Value v;
  return v;
}
}  // namespace

const std::string& Args::text(std::string_view key) const {
  static const std::string empty;
  auto* v = raw(key);
  return v && v->is_string() ? v->as_string() : empty;
}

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

}  // namespace tavlen
