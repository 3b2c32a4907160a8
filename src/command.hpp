// How a subsystem hands its command bodies to the dispatcher.
//
// The argument tables of all commands (keys, types, order, sync or async) live in the
// dispatcher; by the time a body runs, every sent argument has been decoded and
// checked against its type, so the accessors below cannot fail. A command is in the
// table only once its body is registered: until then it answers "Command {name} not found".
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "quelt-json/src/json.hpp"
#include "src/app.hpp"

namespace tavlen {

// A command's answer: the JSON text of its result ("null" for none), or one sentence.
using Reply = std::expected<std::string, std::string>;

// The managed state objects of the process (`Allowed`, `Held`, `Watcher`, ...), one per type.
class Services {
 public:
  template <class T>
  void put(std::shared_ptr<T> object) {
    objects_[std::type_index(typeid(T))] = std::move(object);
  }
  template <class T>
  T* get() const {
    auto it = objects_.find(std::type_index(typeid(T)));
    return it == objects_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> objects_;
};

// The injected arguments of one call.
struct CallContext {
  AppHandle* app = nullptr;
  std::string window;  // label of the calling window
  Services* services = nullptr;
};

// The sent arguments of one call, already checked against the command's table.
class Args {
 public:
  explicit Args(const quelt::json::Value* body, std::string command) : body_(body), command_(std::move(command)) {}
  // The raw value under a key; nullptr when the key is absent (or the body not an object).
  const quelt::json::Value* raw(std::string_view key) const { return body_ ? body_->find(key) : nullptr; }
  bool has(std::string_view key) const {
    auto* v = raw(key);
    return v && !v->is_null();
  }
  const std::string& text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> opt_boolean(std::string_view key) const;
  std::uint64_t unsigned_int(std::string_view key) const;  // u16 / u32 arguments
  double f64(std::string_view key) const;
  std::vector<std::string> text_list(std::string_view key) const;
  std::map<std::string, std::string> text_map(std::string_view key) const;
  const quelt::json::Value& value(std::string_view key) const;  // a JSON-value argument (null when absent)
  const std::string& command() const { return command_; }
  // "invalid args `{key}` for command `{name}`: {reason}" — for record arguments that
  // the body decodes itself (`doc` of `export_docx`).
  std::string refusal(std::string_view key, std::string_view reason) const;

 private:
  const quelt::json::Value* body_;
  std::string command_;
};

using Body = std::function<Reply(const Args& args, CallContext& ctx)>;

// Registers the body of a command named in the dispatcher's table. Registering a name
// the table does not know, or a body twice, is a programming error (aborts).
void register_body(std::string_view name, Body body);

// Helpers for bodies that answer a plain value.
inline Reply reply_null() { return std::string("null"); }
inline Reply reply_value(const quelt::json::Value& v) { return quelt::json::to_string(v); }

}  // namespace tavlen
