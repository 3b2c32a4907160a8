/*
 * Connects the page's watch commands to the Watcher service and sends its findings back as
 * "file-changed" events. Only file_watch resolves the id to a path and fails without a watcher;
 * checking, keeping and unwatching pass the id on and answer null even when no watcher is
 * registered.
 */
#include "file_watch.hpp"

#include "allowed.hpp"

namespace tavlen {

std::string file_changed_json(const std::string& id, quelt::watch::FileChange change) {
  // Built as a JSON value instead of joined text, so that quotes or backslashes in an id come out
  // escaped.
  return quelt::json::to_string(quelt::json::Value::object(
      {{"id", quelt::json::Value(id)}, {"change", quelt::json::Value(quelt::watch::change_name(change))}}));
}

std::expected<std::shared_ptr<Watcher>, std::string> start_watcher(AppHandle& app) {
  AppHandle* handle = &app;  // the handle lives as long as the program
  return quelt::watch::start_watcher([handle](const std::string& id, quelt::watch::FileChange change) {
    handle->emit("file-changed", file_changed_json(id, change));
  });
}

namespace bodies {

namespace {
Watcher* watcher_of(CallContext& ctx) { return ctx.services ? ctx.services->get<Watcher>() : nullptr; }
}  // namespace

Reply file_watch(const Args& args, CallContext& ctx) {
  const std::string& id = args.text("id");
  auto path = chosen_path(ctx, id);
  // The id is checked before the watcher, so an id that was not chosen gets its own refusal even
  // when no watcher runs.
  if (!path) return std::unexpected(path.error());
  Watcher* w = watcher_of(ctx);
  if (!w) return std::unexpected(std::string("the watcher failed"));
  if (auto watched = w->watch_file(id, *path); !watched) return std::unexpected(watched.error());
  return reply_null();
}

Reply file_check(const Args& args, CallContext& ctx) {
  if (auto* w = watcher_of(ctx)) w->check_file(args.text("id"));
  return reply_null();
}

Reply file_keep(const Args& args, CallContext& ctx) {
  if (auto* w = watcher_of(ctx)) w->keep_file(args.text("id"));
  return reply_null();
}

Reply file_unwatch(const Args& args, CallContext& ctx) {
  if (auto* w = watcher_of(ctx)) w->unwatch_file(args.text("id"));
  return reply_null();
}

}  // namespace bodies

}  // namespace tavlen
