// The self-updater: asks the update feed whether a newer version exists, downloads the
// package it names, checks the package's minisign signature against the configured
// public key, and puts the package in place of this program with one rename. Nothing is
// written before the signature holds; a copy that cannot write to itself is offered the
// download page instead (the page decides that from `can_update_in_place`).
//
// The feed answers 204 (nothing newer) or JSON: {"version", "url", "signature"}, or the
// same url and signature under "platforms"."linux-x86_64". The package is the new program
// file itself; its signature is the base64 of a minisign signature file's text, the key
// the base64 of a minisign public key file's text.
//
// The feed and the key are settings the page can neither read nor write ("updateFeed",
// "updateKey"); without them the build's own feed address and key hold. A feed address is
// https, or plain http to 127.0.0.1 alone (a stand-in feed on this machine).
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quelt-json/src/json.hpp"
#include "src/config.hpp"

namespace tavlen {

inline constexpr std::uint64_t kUpdateFeedLimit = 1048576;       // the feed's answer: 1 MiB
inline constexpr std::uint64_t kUpdatePackageLimit = 536870912;  // a package: 512 MiB

struct UpdateFeed {
  std::string endpoint;  // with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;    // base64 of a minisign public key's text; empty: none configured
  std::string current_version;
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::milliseconds timeout{600000};
};

// The feed from the settings object, else the built-in configuration's.
UpdateFeed update_feed(const quelt::json::Value& settings, const AppConfig& config);

struct FoundUpdate {
  std::string version;
  std::string url;
  std::string signature;
};

// The update the feed offers, or none when it has nothing newer than the running version.
[[nodiscard]] std::expected<std::optional<FoundUpdate>, std::string> check_update_feed(const UpdateFeed& feed);

// Whether `bytes` carry a good signature of the key. Refusals are sentences.
[[nodiscard]] std::expected<void, std::string> verify_update_signature(std::string_view bytes, std::string_view signature_b64,
                                                         std::string_view pubkey_b64);

// Bytes of the package received so far and its length (0 when the server gives none).
using UpdateProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;

// Downloads, verifies and puts the package in place of `program`.
[[nodiscard]] std::expected<void, std::string> install_update(const FoundUpdate& update, const UpdateFeed& feed,
                                                const std::filesystem::path& program,
                                                const UpdateProgress& progress = {});

// Writes `bytes` beside `program` and renames them over it (the program's mode kept).
[[nodiscard]] std::expected<void, std::string> replace_program(const std::filesystem::path& program, std::string_view bytes);

// The running program's file (what /proc/self/exe names, also once it was replaced).
std::filesystem::path running_program();
// Whether the text is a minisign public key this updater can check signatures with.
bool update_key_configured(std::string_view pubkey_b64);
// Whether this copy may write to its own file and folder.
bool can_replace_program(const std::filesystem::path& program);

// Whether "0.9.0" is newer than "0.8.1" (dotted numbers; a "-" suffix ranks below none).
bool version_newer(std::string_view candidate, std::string_view current);

}  // namespace tavlen
