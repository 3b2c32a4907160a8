// The command dispatcher: the host's single entry for the page's named commands.
//
// It holds the fixed table of the 76 commands (each with its ordered arguments, sent
// or injected, and whether it runs synchronously or as a task), checks the sent
// arguments of a request against that table in order, runs the registered body and
// answers the page once: the body's JSON, or one sentence as a JSON string.
//
// Synchronous commands run one at a time, in arrival order, on the dispatcher's own
// request thread; asynchronous ones run as tasks of the runtime (runtime.hpp). A
// command whose body is not registered is not in the table.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command.hpp"
#include "quelt-json/src/json.hpp"
#include "src/app.hpp"

namespace tavlen {

// ---------------------------------------------------------------- the argument tables

struct ArgType;

// How a record field may be left out.
enum class Presence : std::uint8_t {
  Required,   // missing: "missing field `k`"
  Optional,   // missing or null: absent
  Defaulted,  // missing: its default; null is a type refusal
};

struct RecordField {
  std::string_view key;
  const ArgType* type;
  Presence presence;
};

// The value type of a sent argument, as the tables write it.
struct ArgType {
  enum class Kind : std::uint8_t {
    Text,      // a string, empty included
    Boolean,   // true or false
    U16,       // an integer 0..65535
    U32,       // an integer 0..4294967295
    F32,       // any number
    F64,       // any number
    Json,      // anything, null included
    List,      // an array of `element`
    TextMap,   // an object whose every value is a string
    Record,    // an object, or an array in field order (`name`, `fields`)
    Cited,     // a string, or an object with an `id` string (one cited work)
    Document,  // the interchange `Document`: only its shape is checked here, the body reads it
  };
  Kind kind;
  const ArgType* element = nullptr;
  std::string_view name = {};
  std::span<const RecordField> fields = {};
};

struct ArgSpec {
  std::string_view key;
  const ArgType* type = nullptr;  // nullptr: injected by the host, never read from the body
  bool optional = false;          // missing or null: absent
  bool injected() const { return type == nullptr; }
};

struct CommandSpec {
  std::string_view name;
  bool async;
  std::span<const ArgSpec> args;
  bool asks_server = false;  // reaches the maker's services: refused in a conversion run
};

// All 76 commands.
std::span<const CommandSpec> command_table();
// Exact, case-sensitive match; nullptr when the name is not one of the 76.
const CommandSpec* find_command(std::string_view name);

// Checks the sent arguments in table order; the first refusal is the answer:
// "invalid args `{key}` for command `{name}`: {reason}". `body` may be null (no object).
// `ordered`, when given, is the same body read with every member kept in source order: a record
// field given twice in it is refused with "duplicate field `k`".
[[nodiscard]] std::expected<void, std::string> check_arguments(const CommandSpec& command, const quelt::json::Value* body,
                                                 bool body_is_bytes, const quelt::json::Value* ordered = nullptr);
// Whether any argument the page sends is a record or a list of records.
bool takes_record(const CommandSpec& command);
// The reason a value does not fit a type ("invalid type: null, expected a string"), if any.
std::optional<std::string> check_value(const ArgType& type, const quelt::json::Value& value);

// Reads a body text and runs one command on the calling thread: checks its arguments,
// runs its body. nullopt when the name has no body in `bodies`. A body's exception
// passes through.
std::optional<Reply> run_command(const BodyTable& bodies, std::string_view name, std::string_view body_json,
                                 bool body_is_bytes, CallContext& ctx);

// ---------------------------------------------------------------- requests

struct Request {
  std::string name;       // command name as sent
  std::string body_json;  // the args object as JSON text ("{}" when none)
  bool body_is_bytes = false;
  std::string window;  // label of the calling window ("main")
  // Called exactly once, from any thread: ok=true resolves the page's promise with the JSON
  // text, ok=false rejects it with the JSON text (always a JSON string).
  std::function<void(bool ok, std::string json)> reply;
};

// The shell's sentence for a name the dispatcher did not take: "Command {name} not found".
std::string unknown_command_sentence(std::string_view name);

class Dispatcher {
 public:
  // Serves the bodies registered through `register_body` (taken now: the table is fixed).
  // `app` and `services` must outlive every request the dispatcher takes.
  Dispatcher(AppHandle& app, Services& services);
  Dispatcher(AppHandle& app, Services& services, BodyTable bodies);
  // Answers the synchronous requests still queued, then ends the request thread.
  // Tasks already started run on and answer.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Returns at once. False: unknown name, reply not called; the shell then rejects
  // with "Command {name} not found".
  [[nodiscard]] bool submit(Request request);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tavlen
