#include "asset_server.hpp"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <sys/socket.h>
#include <unistd.h>

#include <expected>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "src/config.hpp"
#include "src/page_feed.hpp"

namespace tavlen::platform {

namespace {

struct Server {
  const AssetTable* table;
  std::string csp;
};

// How long the rest of the page waits for the answer to its head's first call.
constexpr std::chrono::milliseconds kHeadAnswerLimit{100};

// The page's document as a stream fed in two parts (src/page_feed.hpp says why); null when
// it has no head script or no socket or thread can be had, and it is then sent whole.
GInputStream* page_in_two_parts(const std::string& body) {
  std::size_t cut = page_head_end(body);
  if (cut == std::string::npos) return nullptr;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
  ReplyGate& gate = page_reply_gate();
  std::uint64_t seen = gate.replies();
  try {
    std::thread(feed_page, fds[1], body, cut, std::cref(gate), seen, kHeadAnswerLimit).detach();
  } catch (const std::system_error&) {
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  return g_unix_input_stream_new(fds[0], TRUE);
}

GInputStream* memory_stream(std::string body) {
  auto* bytes = new std::string(std::move(body));
  GBytes* data = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  return stream;
}

void respond(WebKitURISchemeRequest* request, guint status, const std::string& type, std::string body,
             const AssetResponse* asset) {
  const auto size = static_cast<gint64>(body.size());
  GInputStream* stream = asset && asset->key.ends_with(".html") ? page_in_two_parts(body) : nullptr;
  if (!stream) stream = memory_stream(std::move(body));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  // Once headers are set, WebKit takes the type only from them (the separate setter
  // is then ignored, and nosniff would block scripts served without one).
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (asset) {
    if (asset->csp) soup_message_headers_append(headers, "Content-Security-Policy", asset->csp->c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", asset->allow_origin.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// One request being answered: what the worker thread needs, copied, so that nothing
// it reads can go away under it.
struct Job {
  WebKitURISchemeRequest* request;
  const AssetTable* table;
  std::string uri;
  std::string csp;
  std::expected<AssetResponse, std::string> answer = std::unexpected(std::string());
};

// Decoding an asset can take milliseconds (the bundled font faces are half a megabyte
// each): answers are prepared on worker threads, side by side, and finished on the main
// loop, which stays free for the page's calls in the meantime.
void prepare(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  job->answer = answer_asset_request(*job->table, job->uri, kAppOrigin, job->csp,
                                     [](std::string_view line) { g_debug("%.*s", int(line.size()), line.data()); });
  g_task_return_boolean(task, TRUE);
}

// Main loop. The request is let go of here too: the engine's objects are finalised only
// on the main thread.
void finish(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  WebKitURISchemeRequest* request = std::exchange(job->request, nullptr);
  if (!job->answer) {
    g_warning("%s", job->answer.error().c_str());
    respond(request, 404, "text/plain", job->answer.error(), nullptr);
  } else {
    std::string type = job->answer->content_type;
    respond(request, 200, type, std::move(job->answer->body), &*job->answer);
  }
  g_object_unref(request);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* server = static_cast<Server*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto* job = new Job{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), server->table, uri ? uri : "", server->csp};
  GTask* task = g_task_new(nullptr, nullptr, finish, nullptr);
  g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task, prepare);
  g_object_unref(task);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AssetTable& table, const std::string& csp) {
  auto* server = new Server{&table, csp};
  webkit_web_context_register_uri_scheme(context, kAppScheme, on_request, server,
                                         [](gpointer p) { delete static_cast<Server*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace tavlen::platform
