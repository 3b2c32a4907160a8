/*
 * Answers the page's sign-in and account commands and tells the updater whether this copy may
 * replace itself. A sign-in runs in order: begin_sign_in puts a listener in the shared
 * PendingSignIn slot and answers its port, await_sign_in takes the listener out and waits for the
 * redirect, and account_exchange trades the resulting code for a token. The account calls go
 * through account_call, which moves the work to the blocking pool and builds a fresh context from
 * the settings file and the shared token store. install_account_services has to put both services
 * in place before these commands can succeed.
 */
#include "account_commands.hpp"

#include <atomic>
#include <cstdlib>

#include "config.hpp"
#include "runtime.hpp"
#include "settings.hpp"
#include "unicode_text.hpp"
#include "updater.hpp"

namespace tavlen {

namespace fs = std::filesystem;
namespace signin = quelt::signin;
using quelt::json::Value;

namespace {

// Set through allow_loopback_account_sites and read afresh for each account call; atomic because
// those reads happen on pool threads.
std::atomic<bool> loopback_sites{false};

constexpr const char* kNotStarted = "the sign-in was not started";

// The settings file as the account calls see it.
signin::AccountSettings settings_for(const fs::path& path) {
  // Each callback holds its own copy of the path, so the result does not depend on the caller's
  // argument staying alive.
  return {
      .read = [path] { return read_settings_file(path); },
      .forget = [path] { return clear_account_settings(path); },
      .drop_token = [path] { return write_settings(path, "accountToken", Value()); },
  };
}

// Runs one account call on the blocking pool with the settings file found first.
template <class F>
[[nodiscard]] Reply account_call(CallContext& ctx, F call) {
  AppHandle* app = ctx.app;
  // The shared pointer keeps the token store's owner alive for as long as the closure that uses
  // it.
  auto tokens = ctx.services ? ctx.services->share<AccountTokens>() : nullptr;
  if (!tokens) return std::unexpected(ctx.missing_service("app"));
  auto done = run_blocking([app, tokens, call = std::move(call)]() -> Reply {
    auto path = settings_path(*app);
    if (!path) return std::unexpected(path.error());
    // The context lives only for this one call and points into the shared store, so a call must
    // not keep a reference to it. The store is also opened here on first use, on the pool thread.
    signin::AccountContext account{
        .settings = settings_for(*path),
        .tokens = &tokens->store(*app),
        .built_in_site = maker_site(),
        .loopback_http = loopback_sites.load(),
    };
    return call(account);
  });
  // Two layers can fail: this one is the pool failing to run the closure, while the Reply inside
  // carries the account call's own result.
  if (!done) return std::unexpected(done.error());
  return *done;
}

[[nodiscard]] Reply begin_sign_in(const Args&, CallContext& ctx) {
  auto pending = ctx.service<PendingSignIn>("state");
  if (!pending) return std::unexpected(pending.error());
  // Opened before the slot is touched, so a failure here leaves an earlier pending listener in
  // place.
  auto listener = signin::listen_for_redirect();
  if (!listener) return std::unexpected(listener.error());
  // Read now because the listener is moved into the slot below.
  const std::uint16_t port = listener->port();
  auto slot = (*pending)->listener.lock();
  if (!slot) return std::unexpected(std::string(kPoisonedLock));  // the new listener closes as it goes
  **slot = std::move(*listener);  // an earlier listener nobody waited on closes here
  return std::to_string(port);
}

[[nodiscard]] Reply await_sign_in(const Args& args, CallContext& ctx) {
  auto pending = ctx.service<PendingSignIn>("state");
  if (!pending) return std::unexpected(pending.error());
  std::optional<signin::Listener> listener;
  {
    // The lock is held only for this inner block. Held through the wait, it would block
    // begin_sign_in and cancel_sign_in until the redirect came.
    auto slot = (*pending)->listener.lock();
    if (!slot) return std::unexpected(std::string(kPoisonedLock));
    // The exchange leaves the slot empty, where a plain move would leave a moved-from listener in
    // it. A second await for the same sign-in therefore gets kNotStarted.
    listener = std::exchange(**slot, std::nullopt);
  }
  if (!listener) return std::unexpected(std::string(kNotStarted));
  signin::WaitOptions options;
  // The page may name its attempt's state: a callback for another attempt then does
  // not end the wait.
  options.expect_state = args.opt_text("expect");
  // The closure is mutable because it gives its listener away to the wait.
  auto waited = run_blocking([l = std::move(*listener), options]() mutable { return signin::wait_for_redirect(std::move(l), options); });
  if (!waited) return std::unexpected("the sign-in task failed: " + waited.error());
  // The outer check caught a task that did not run; this one passes on the wait's own error
  // unchanged.
  if (!*waited) return std::unexpected(waited->error());
  return signin::callback_json(**waited);
}

// Drops a listener that is still in the slot. One that await_sign_in has already taken is no
// longer here, and an empty slot still answers null.
[[nodiscard]] Reply cancel_sign_in(const Args&, CallContext& ctx) {
  auto pending = ctx.service<PendingSignIn>("state");
  if (!pending) return std::unexpected(pending.error());
  auto slot = (*pending)->listener.lock();
  if (!slot) return std::unexpected(std::string(kPoisonedLock));
  **slot = std::nullopt;
  return reply_null();
}

[[nodiscard]] Reply account_exchange(const Args& args, CallContext& ctx) {
  // Both arguments are copied out of args before the work moves to the pool. Success answers null,
  // so the page learns only that the exchange worked.
  return account_call(ctx, [code = args.text("code"), verifier = args.text("verifier")](const signin::AccountContext& a) -> Reply {
    if (auto done = signin::exchange_code_for_token(a, code, verifier); !done) return std::unexpected(done.error());
    return reply_null();
  });
}

// Serves both read-only account requests; whoami picks the request and also the shape of the
// answer.
[[nodiscard]] Reply account_resource(CallContext& ctx, bool whoami) {
  return account_call(ctx, [whoami](const signin::AccountContext& a) -> Reply {
    auto reply = whoami ? signin::get_whoami(a) : signin::get_destinations(a);
    if (!reply) return std::unexpected(reply.error());
    if (!whoami) return signin::account_reply_json(*reply);
    // The Login section says where the sign-in is kept on this machine.
    return quelt::json::to_string(Value::object({{"status", Value(static_cast<unsigned>(reply->status))},
                                                 {"body", reply->body},
                                                 {"store", Value(a.tokens->where())}}));
  });
}

[[nodiscard]] Reply account_sign_out(const Args&, CallContext& ctx) {
  return account_call(ctx, [](const signin::AccountContext& a) -> Reply {
    if (auto done = signin::sign_out_account(a); !done) return std::unexpected(done.error());
    return reply_null();
  });
}

}  // namespace

signin::TokenStore& AccountTokens::store(AppHandle& app) {
  std::lock_guard lock(mutex_);
  // The first call fixes the store for the process, and later calls ignore app. The lock keeps two
  // pool threads from opening one each, and since store_ is not replaced afterwards, the returned
  // reference stays valid as long as this object.
  if (!store_) store_ = signin::open_token_store(app.config_dir().filename().string(), app.data_dir() / "account" / "token.json");
  return *store_;
}

void allow_loopback_account_sites(bool allow) { loopback_sites.store(allow); }

bool package_managed(const fs::path& root) {
  // Any value but "1" falls through to the marker files, so setting "0" does not switch the answer
  // off.
  if (const char* v = std::getenv("MORSUND_PACKAGE_MANAGED"); v && trim_white_space(v) == "1") return true;
  std::error_code ec;
  // The markers are relative on purpose: joining an absolute path would discard root.
  // symlink_status does not follow links, so a dangling link counts as a marker too.
  for (const char* marker : {"usr/share/morsund/package-managed", "etc/morsund/package-managed"})
    if (fs::symlink_status(root / marker, ec).type() != fs::file_type::not_found && !ec) return true;
  return false;
}

void register_account_commands() { add_account_bodies(registered_bodies()); }

void add_account_bodies(BodyTable& table) {
  table.add("begin_sign_in", begin_sign_in);
  table.add("await_sign_in", await_sign_in);
  table.add("cancel_sign_in", cancel_sign_in);
  table.add("account_exchange", account_exchange);
  table.add("account_whoami", [](const Args&, CallContext& ctx) { return account_resource(ctx, true); });
  table.add("account_destinations", [](const Args&, CallContext& ctx) { return account_resource(ctx, false); });
  table.add("account_sign_out", account_sign_out);
  table.add("package_managed", [](const Args&, CallContext&) -> Reply { return package_managed() ? "true" : "false"; });
  // Only a copy that checks signatures and can write to itself replaces itself; any other
  // is offered the download page.
  table.add("can_update_in_place", [](const Args&, CallContext& ctx) -> Reply {
    // Without an app handle there are no settings to load, hence no feed key to judge, and the
    // answer is false.
    if (package_managed() || !ctx.app) return std::string("false");
    const UpdateFeed feed = update_feed(load_settings(*ctx.app), built_in_config());
    return update_key_configured(feed.pubkey) && can_replace_program(running_program()) ? "true" : "false";
  });
}

// Commands find these by type. AccountTokens is shared with pool closures, which is why the
// services hold shared pointers.
void install_account_services(Services& services) {
  services.put(std::make_shared<PendingSignIn>());
  services.put(std::make_shared<AccountTokens>());
}

}  // namespace tavlen
