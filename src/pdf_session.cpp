/*
 * Keeps a headless browser running and prints pages through it with JSON commands sent over a pair
 * of pipes. A print opens a page target, attaches to it, loads the URL, waits for the load event
 * and the fonts, then decodes the returned PDF into a new file. Calls and event waits read from
 * the same stream, so events that arrive during a call are queued for a later wait. A broken pipe,
 * an unreadable message or a passed deadline marks the session unusable for good. One session may
 * also be started ahead and parked in a mutex-guarded slot until a print takes it or its idle time
 * ends.
 */
#include "pdf_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "quelt-container/src/base64.hpp"
#include "src/pdf_print.hpp"
#include "src/step_times.hpp"

extern char** environ;

namespace tavlen {

using quelt::json::Value;

namespace {

// How long a browser started ahead waits for its print before it is ended.
constexpr auto kWarmIdle = std::chrono::seconds(90);

// A missing member and one that is not a string both read as empty, so callers test for emptiness
// alone.
std::string text_of(const Value* v) { return v && v->is_string() ? v->as_string() : std::string(); }

}  // namespace

// Null stands for every failure, without a reason. The process id and pipe ends go into the
// session only after a successful spawn, so earlier exits must close the descriptors by hand,
// while dropping the session removes the folder.
std::unique_ptr<BrowserSession> BrowserSession::start(const std::string& browser) {
  auto folder = WorkFolder::make("print");
  if (!folder) return nullptr;
  std::unique_ptr<BrowserSession> s(new BrowserSession(std::move(*folder)));
  const std::string tmp = s->folder() + "/tmp";
  if (::mkdir(tmp.c_str(), 0700) != 0) return nullptr;
  // The browser reads commands from its descriptor 3 and answers on 4.
  int to[2], from[2];
  // Close-on-exec keeps these four descriptors out of other programs this process starts; the
  // browser gets its ends through the dup2 actions below.
  if (::pipe2(to, O_CLOEXEC) != 0) return nullptr;
  if (::pipe2(from, O_CLOEXEC) != 0) {
    ::close(to[0]);
    ::close(to[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, to[0], 3);
  posix_spawn_file_actions_adddup2(&actions, from[1], 4);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The process group set here is what lets the destructor signal the browser and its helpers
  // together through the negative process id.
  set_browser_spawn_attributes(attr);
  std::vector<std::string> args = {
      browser, "--headless", "--disable-gpu", "--user-data-dir=" + s->folder() + "/profile", "--no-first-run",
      "--remote-debugging-pipe",
  };
  // As for a single print: no name resolves, no background traffic.
  for (auto& flag : offline_browser_flags()) args.push_back(std::move(flag));
  args.push_back("about:blank");
  // The pointers lead into the strings of args, so nothing may be added to args from here on.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // What the browser keeps in the temporary folder stays in the private one, removed with it
  // (the browser is ended, not closed, so it cleans up nothing itself).
  std::vector<std::string> env_text;
  // The comparison includes the equals sign: "TMPDIR=/x" is left out, while a variable such as
  // "TMPDIR2=/x" is passed on.
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env_text.emplace_back(*e);
  env_text.push_back("TMPDIR=" + tmp);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  step_time("browser start");
  pid_t pid = 0;
  // posix_spawn does no PATH lookup, so the browser must already be given as a path.
  const int spawned = ::posix_spawn(&pid, browser.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(to[0]);
  ::close(from[1]);
  if (spawned != 0) {
    ::close(to[1]);
    ::close(from[0]);
    return nullptr;
  }
  s->pid_ = pid;
  s->to_browser_ = to[1];
  s->from_browser_ = from[0];
  return s;
}

// Blocks until the killed browser is reaped, so no zombie remains and the browser itself has ended
// before its folder is removed.
BrowserSession::~BrowserSession() {
  if (pid_ > 0) {
    // Nothing of its profile is kept, so nothing is lost by not waiting for it to close:
    // it ends at once, with its helpers.
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(to_browser_);
    ::close(from_browser_);
  }
  step_time("browser done");
}  // the folder, with the profile and the staged pages, goes with it

// A zero byte ends each message. A pipe may take only part of a write, so the loop goes on from
// what was accepted: if 4 of 9 bytes went, the next write starts at offset 4.
bool BrowserSession::send(const std::string& text) {
  std::string framed = text;
  framed.push_back('\0');
  std::size_t done = 0;
  while (done < framed.size()) {
    ssize_t n = ::write(to_browser_, framed.data() + done, framed.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      usable_ = false;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Returns one message, answer or event, and leaves any bytes after it in pending_ for the next
// call. With {"id":1}, a zero byte and the start of another message buffered, end is 8 and 9 bytes
// are erased.
std::expected<Value, std::string> BrowserSession::next_message(Clock::time_point deadline) {
  std::size_t scanned = 0;
  for (;;) {
    auto end = pending_.find('\0', scanned);
    if (end != std::string::npos) {
      auto message = quelt::json::parse(std::string_view(pending_).substr(0, end));
      pending_.erase(0, end + 1);
      if (!message) {
        usable_ = false;
        return std::unexpected("the browser's answer does not read: " + message.error());
      }
      return std::move(*message);
    }
    // The bytes searched so far hold no terminator, so the next search starts behind them; a large
    // PDF answer is not rescanned after each read.
    scanned = pending_.size();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      usable_ = false;
      return std::unexpected(std::string("the browser took too long"));
    }
    pollfd p{from_browser_, POLLIN, 0};
    // Each wait lasts at most a second, then the deadline is looked at again: with 2500 ms left it
    // waits up to 1000, 1000 and about 500 ms. A timeout and an interrupted poll both go round the
    // loop.
    int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (r < 0 && errno != EINTR) {
      usable_ = false;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    if (r <= 0) continue;
    char buffer[1 << 16];
    ssize_t n = ::read(from_browser_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means that the browser's end of the pipe is closed. This shows only because start
    // closed this process's own copy of the write end.
    if (n <= 0) {
      usable_ = false;
      return std::unexpected(std::string("the browser ended"));
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

// Sends one command and reads until the answer with its id comes. An empty session name addresses
// the browser itself rather than a page. An error answer fails this call but leaves the session
// usable; print decides whether to give it up.
std::expected<Value, std::string> BrowserSession::call(const std::string& method, Value params,
                                                       const std::string& session, Clock::time_point deadline) {
  if (!usable_) return std::unexpected(std::string("the browser is not usable"));
  const std::uint64_t id = next_id_++;
  Value message = Value::object();
  message.push("id", Value(id));
  if (!session.empty()) message.push("sessionId", Value(session));
  message.push("method", Value(method));
  message.push("params", std::move(params));
  if (!send(quelt::json::to_string(message))) return std::unexpected(std::string("the browser ended"));
  for (;;) {
    auto got = next_message(deadline);
    if (!got) return got;
    const Value* got_id = got->find("id");
    if (!got_id) {
      const std::string m = text_of(got->find("method"));
      // Only what a print waits for is kept.
      if (m == "Page.loadEventFired" || m == "Inspector.targetCrashed" || m == "Target.detachedFromTarget")
        events_.push_back(std::move(*got));
      continue;
    }
    // An answer to some other command is dropped.
    if (!got_id->is_integer() || got_id->as_u64() != id) continue;
    if (const Value* error = got->find("error")) {
      std::string why = text_of(error->find("message"));
      return std::unexpected(method + ": " + (why.empty() ? std::string("failed") : why));
    }
    const Value* result = got->find("result");
    return result ? *result : Value::object();
  }
}

// Queued events are looked at first, because the awaited one may have come while a call was
// reading for its answer. Events of other sessions stay queued.
std::expected<void, std::string> BrowserSession::wait_event(const std::string& method, const std::string& session,
                                                            Clock::time_point deadline) {
  for (;;) {
    for (std::size_t i = 0; i < events_.size(); ++i) {
      if (text_of(events_[i].find("sessionId")) != session) continue;
      const std::string m = text_of(events_[i].find("method"));
      events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
      if (m == method) return {};
      // Besides the awaited load event, only a crash or a detachment is kept in the queue, so
      // another event for this session means that the page is gone.
      return std::unexpected(std::string("the page's renderer ended"));
    }
    auto got = next_message(deadline);
    if (!got) return std::unexpected(got.error());
    if (got->find("id")) continue;
    const std::string m = text_of(got->find("method"));
    if (m == method || m == "Inspector.targetCrashed" || m == "Target.detachedFromTarget")
      events_.push_back(std::move(*got));
  }
}

std::expected<void, std::string> BrowserSession::print(const std::string& url, const std::string& out,
                                                       std::chrono::milliseconds limit) {
  // One deadline covers all the steps: with a limit of 60 s, a load that takes 50 s leaves 10 s
  // for the rest.
  const auto deadline = Clock::now() + limit;
  // A failure while driving the browser retires the session, since a half-finished page may be
  // left in it.
  auto fail = [this](std::string why) -> std::expected<void, std::string> {
    usable_ = false;
    return std::unexpected(std::move(why));
  };
  auto target = call("Target.createTarget", Value::object({{"url", Value("about:blank")}}), "", deadline);
  if (!target) return fail(target.error());
  const std::string target_id = text_of(target->find("targetId"));
  // With flatten, the page's messages travel on the same pipe and are told apart by their
  // sessionId, which call and wait_event rely on.
  auto attached = call("Target.attachToTarget",
                       Value::object({{"targetId", Value(target_id)}, {"flatten", Value(true)}}), "", deadline);
  if (!attached) return fail(attached.error());
  const std::string session = text_of(attached->find("sessionId"));
  // Page events are sent only once enabled, so this must come before the navigation or the load
  // event could be missed.
  if (auto r = call("Page.enable", Value::object(), session, deadline); !r) return fail(r.error());
  auto navigated = call("Page.navigate", Value::object({{"url", Value(url)}}), session, deadline);
  if (!navigated) return fail(navigated.error());
  // A failed navigation can still come as a normal answer, with its reason in errorText.
  if (auto why = text_of(navigated->find("errorText")); !why.empty()) return fail("the page did not load: " + why);
  if (auto loaded = wait_event("Page.loadEventFired", session, deadline); !loaded) return fail(loaded.error());
  // Faces still loading would print in their fallback.
  auto fonts = call("Runtime.evaluate",
                    Value::object({{"expression", Value("document.fonts.ready.then(() => true)")},
                                   {"awaitPromise", Value(true)}}),
                    session, deadline);
  if (!fonts) return fail(fonts.error());
  step_time("browser loaded");
  // The paper, margins and page breaks are the page's own (@page); no header or footer.
  auto printed = call("Page.printToPDF",
                      Value::object({{"printBackground", Value(true)},
                                     {"preferCSSPageSize", Value(true)},
                                     {"displayHeaderFooter", Value(false)},
                                     {"marginTop", Value(0)},
                                     {"marginBottom", Value(0)},
                                     {"marginLeft", Value(0)},
                                     {"marginRight", Value(0)}}),
                      session, deadline);
  if (!printed) return fail(printed.error());
  step_time("browser printed");
  const Value* data = printed->find("data");
  if (!data || !data->is_string()) return fail("the browser sent no PDF");
  std::string bytes;
  bytes.reserve(quelt::container::base64_decoded_length(data->as_string()));
  if (auto decoded = quelt::container::base64_decode(data->as_string(), bytes); !decoded)
    return fail("the browser's PDF does not read: " + decoded.error());
  (void)call("Target.closeTarget", Value::object({{"targetId", Value(target_id)}}), "", deadline);
  // A file that cannot be written is no fault of the browser, so this error bypasses fail and does
  // not retire the session.
  if (auto written = write_new_file(out, bytes); !written) return std::unexpected(written.error());
  return {};
}

// ------------------------------------------------------------------ the browser started ahead

namespace {

struct WarmSlot {
  std::mutex mutex;
  std::unique_ptr<BrowserSession> session;
  // Goes up whenever a session is parked or taken, so a timer can tell whether the slot still
  // holds the session it was started for.
  std::uint64_t generation = 0;
};

WarmSlot& warm_slot() {
  static WarmSlot* slot = new WarmSlot;  // never destroyed: a detached timer may still look at it
  return *slot;
}

}  // namespace

// Does nothing when TAVLEN_BROWSER names no program, no browser is found, or a usable session is
// already waiting.
void warm_browser() {
  if (browser_from_env()) return;
  auto browser = find_browser();
  if (!browser) return;
  auto& slot = warm_slot();
  std::uint64_t generation = 0;
  {
    // The lock is held through the start, so two callers at once cannot both start a browser.
    std::lock_guard lock(slot.mutex);
    if (slot.session && slot.session->usable()) return;
    slot.session = BrowserSession::start(*browser);
    if (!slot.session) return;
    generation = ++slot.generation;
  }
  std::thread([generation] {
    std::this_thread::sleep_for(kWarmIdle);
    // Declared before the lock so that it is destroyed after it: ending the browser and waiting
    // for it happens with the mutex released.
    std::unique_ptr<BrowserSession> idle;
    auto& s = warm_slot();
    std::lock_guard lock(s.mutex);
    // If a session is parked as 1, taken (2) and another parked as 3, the first timer finds 3 and
    // leaves the new session alone.
    if (s.generation == generation) idle = std::move(s.session);
  }).detach();
}

// The returned session is dropped at once, and its destructor ends the browser.
void end_warm_browser() { (void)take_warm_browser(); }

// Hands over ownership and cancels the idle timer by raising the generation. The result is null
// when nothing was parked or the parked session is no longer usable, so callers must check it.
std::unique_ptr<BrowserSession> take_warm_browser() {
  auto& slot = warm_slot();
  std::lock_guard lock(slot.mutex);
  ++slot.generation;
  auto session = std::move(slot.session);
  if (session && !session->usable()) session.reset();
  return session;
}

}  // namespace tavlen
