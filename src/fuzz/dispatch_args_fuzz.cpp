// libFuzzer target: any body text against any command's argument table must give
// either a body call whose sent arguments all fit their types, or one refusal that
// names the command; never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/dispatch.hpp"
#include "src/tests/fake_app.hpp"

namespace {

using NoApp = tavlen::fakes::FakeApp;

// Reads every sent argument back through the accessors a real body would use.
tavlen::Reply read_everything(const tavlen::Args& args, tavlen::CallContext& ctx) {
  const auto* command = tavlen::find_command(ctx.command);
  if (!command) std::abort();
  for (const auto& a : command->args) {
    if (a.injected()) continue;
    if (!a.optional && !args.raw(a.key)) std::abort();  // a required argument got through missing
    if (auto* v = args.raw(a.key); v && !(a.optional && v->is_null()))
      if (tavlen::check_value(*a.type, *v)) std::abort();  // a value got through that its type refuses
    (void)args.text(a.key);
    (void)args.opt_text(a.key);
    (void)args.unsigned_int(a.key);
    (void)args.f64(a.key);
    (void)args.text_list(a.key);
    (void)args.u32_list(a.key);
    (void)args.text_map(a.key);
    (void)args.value(a.key);
  }
  return tavlen::reply_null();
}

const tavlen::BodyTable& bodies() {
  static const tavlen::BodyTable table = [] {
    tavlen::BodyTable t;
    for (const auto& c : tavlen::command_table()) t.add(c.name, read_everything);
    return t;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto table = tavlen::command_table();
  const auto& command = table[data[0] % table.size()];
  const bool bytes = (data[0] / table.size()) % 2 == 1;
  std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  static NoApp app;
  tavlen::Services services;
  tavlen::CallContext ctx{&app, "main", &services, ""};
  auto reply = tavlen::run_command(bodies(), command.name, body, bytes, ctx);
  if (!reply) std::abort();
  if (!*reply) {
    const std::string prefix = "` for command `" + std::string(command.name) + "`: ";
    if (reply->error().rfind("invalid args `", 0) != 0 || reply->error().find(prefix) == std::string::npos)
      std::abort();
  }
  return 0;
}
