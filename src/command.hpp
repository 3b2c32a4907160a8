// How a subsystem hands its command bodies to the dispatcher.
//
// The argument tables of all commands (keys, types, order, sync or async) live in the
// dispatcher (dispatch.hpp); by the time a body runs, every sent argument has been
// decoded and checked against its type, so the accessors below cannot fail. A command
// is in the table only once its body is registered: until then it answers
// "Command {name} not found".
//
// Injected arguments (`app`, `window`, `allowed`, `held`, ...) are not decoded: the body
// takes them from its `CallContext` (`ctx.app`, `ctx.window`, `ctx.service<Allowed>()`).
//
// A body of an asynchronous command runs on a worker thread of the runtime and hands
// its long steps to `run_blocking` (runtime.hpp). A body that throws answers
// "task {n} panicked with message ..." (asynchronous) or
// "command {name} panicked with message ..." (synchronous); locks it held through
// `PoisonMutex` (poison.hpp) are poisoned.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "quelt-json/src/json.hpp"
#include "src/app.hpp"

namespace tavlen {

// A command's answer: the JSON text of its result ("null" for none), or one sentence.
using Reply = std::expected<std::string, std::string>;

// The managed state objects of the process (`Allowed`, `Held`, `Watcher`, ...), one per
// type. Safe to use from every thread (the watcher is added after start-up).
class Services {
 public:
  template <class T>
  void put(std::shared_ptr<T> object) {
    std::unique_lock lock(mutex_);
    objects_[std::type_index(typeid(T))] = std::move(object);
  }
  // nullptr when no object of that type is registered.
  template <class T>
  T* get() const {
    return share<T>().get();
  }
  // A new reference on the object, for work that outlives the call (blocking work).
  template <class T>
  std::shared_ptr<T> share() const {
    std::shared_lock lock(mutex_);
    auto it = objects_.find(std::type_index(typeid(T)));
    return it == objects_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> objects_;
};

// The injected arguments of one call.
struct CallContext {
  AppHandle* app = nullptr;
  std::string window;  // label of the calling window
  Services* services = nullptr;
  std::string command = {};  // the command's name (filled in by the dispatcher)

  // An injected managed object, or the sentence naming its key and the command when it
  // is not registered (which cannot happen once start-up has registered everything).
  template <class T>
  [[nodiscard]] std::expected<T*, std::string> service(std::string_view key) const {
    T* object = services ? services->get<T>() : nullptr;
    if (!object) return std::unexpected(missing_service(key));
    return object;
  }
  std::string missing_service(std::string_view key) const;
};

// The sent arguments of one call, already checked against the command's table.
class Args {
 public:
  explicit Args(const quelt::json::Value* body, std::string command) : body_(body), command_(std::move(command)) {}
  // The raw value under a key; nullptr when the key is absent (or the body not an object).
  const quelt::json::Value* raw(std::string_view key) const { return body_ ? body_->find(key) : nullptr; }
  // Whether an optional argument is present (sent and not null).
  bool has(std::string_view key) const {
    auto* v = raw(key);
    return v && !v->is_null();
  }
  const std::string& text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> opt_boolean(std::string_view key) const;
  std::uint64_t unsigned_int(std::string_view key) const;  // u16 / u32 arguments
  double f64(std::string_view key) const;                  // f64 / f32 arguments (0 when absent)
  std::vector<std::string> text_list(std::string_view key) const;
  std::vector<std::uint32_t> u32_list(std::string_view key) const;
  std::map<std::string, std::string> text_map(std::string_view key) const;
  // A JSON-value or record argument as sent (null when absent).
  const quelt::json::Value& value(std::string_view key) const;
  const std::string& command() const { return command_; }
  // "invalid args `{key}` for command `{name}`: {reason}" — for record arguments that
  // the body decodes itself (`doc` of `export_docx`).
  std::string refusal(std::string_view key, std::string_view reason) const;

 private:
  const quelt::json::Value* body_;
  std::string command_;
};

using Body = std::function<Reply(const Args& args, CallContext& ctx)>;

// Command bodies by name. The process has one (`registered_bodies`); tests make their own.
class BodyTable {
 public:
  // Adding a name the dispatcher's table does not know, or a second body for a name,
  // is a programming error (aborts).
  void add(std::string_view name, Body body);
  const Body* find(std::string_view name) const;

 private:
  std::map<std::string, Body, std::less<>> bodies_;
};

// The process's body table, filled by `register_body` at start-up (install.cpp).
BodyTable& registered_bodies();

// Registers the body of a command named in the dispatcher's table (see BodyTable::add).
void register_body(std::string_view name, Body body);

// Helpers for bodies that answer a plain value.
[[nodiscard]] inline Reply reply_null() { return std::string("null"); }
[[nodiscard]] inline Reply reply_value(const quelt::json::Value& v) { return quelt::json::to_string(v); }

}  // namespace tavlen
