// The host's half of the sign-in and the account calls, and the two facts the update
// check asks: `begin_sign_in`, `await_sign_in`, `cancel_sign_in`, `account_exchange`,
// `account_whoami`, `account_destinations`, `account_sign_out`, `package_managed`,
// `can_update_in_place`.
//
// The listener and the requests are quelt-signin's; this file holds the managed state
// (`PendingSignIn`, the token store) and ties the settings file to the account calls.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "quelt-signin/src/account.hpp"
#include "quelt-signin/src/lib.hpp"
#include "src/command.hpp"
#include "src/poison.hpp"

namespace tavlen {

// The listener of a sign-in that was opened and nobody waits on yet.
struct PendingSignIn {
  PoisonMutex<std::optional<quelt::signin::Listener>> listener;
};

// Where the account token is kept: chosen on first use (the keyring when one answers,
// else "account/token.json" in the data folder) and kept for the process.
class AccountTokens {
 public:
  quelt::signin::TokenStore& store(AppHandle& app);
  // For tests: a store of their own.
  explicit AccountTokens(std::unique_ptr<quelt::signin::TokenStore> store = nullptr) : store_(std::move(store)) {}

 private:
  std::mutex mutex_;
  std::unique_ptr<quelt::signin::TokenStore> store_;
};

// Plain http to a loopback account site is accepted only when this is on: in tests and
// under --automation, never in an ordinary run.
void allow_loopback_account_sites(bool allow);

// True when MORSUND_PACKAGE_MANAGED, trimmed, is "1", or when one of the two marker
// paths under `root` exists (any kind of entry).
bool package_managed(const std::filesystem::path& root = "/");

void register_account_commands();
void add_account_bodies(BodyTable& table);
void install_account_services(Services& services);

}  // namespace tavlen
