// The host's side of the file watcher (quelt-watch/src/watcher.hpp): starting it with
// the application handle, and the four commands that watch, check, keep and unwatch a
// chosen file.
#pragma once

#include <memory>

#include "quelt-watch/src/watcher.hpp"
#include "src/app.hpp"
#include "src/command.hpp"

namespace tavlen {

using quelt::watch::Watcher;

// The payload of "file-changed": {"id":…,"change":"changed"|"removed"}.
std::string file_changed_json(const std::string& id, quelt::watch::FileChange change);

// Starts the watcher; its changes go to every page as the event "file-changed". The
// platform's set-up step registers the result as a service. Error (fatal for the
// program): "the watcher's thread starts", "the poll thread starts".
[[nodiscard]] std::expected<std::shared_ptr<Watcher>, std::string> start_watcher(AppHandle& app);

namespace bodies {
[[nodiscard]] Reply file_watch(const Args& args, CallContext& ctx);    // `id`
[[nodiscard]] Reply file_check(const Args& args, CallContext& ctx);    // `id`
[[nodiscard]] Reply file_keep(const Args& args, CallContext& ctx);     // `id`
[[nodiscard]] Reply file_unwatch(const Args& args, CallContext& ctx);  // `id`
}  // namespace bodies

}  // namespace tavlen
