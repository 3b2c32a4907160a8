// What the dispatcher itself costs a command: reading and checking a large body on the
// request thread, and the round trip of a call through the request thread or a task.
#include <benchmark/benchmark.h>

#include <future>
#include <string>

#include "src/dispatch.hpp"
#include "src/tests/fake_app.hpp"
#include "src/runtime.hpp"

namespace {

using NoApp = tavlen::fakes::FakeApp;

// A save of a document with `kib` KiB of flow text and 20 pictures of 50 KiB each.
std::string save_body(std::size_t kib) {
  // The filler needs no JSON escaping, so the flow is exactly kib * 1024 + 7 bytes: 65,543 for 64
  // KiB, the 7 being the paragraph tags.
  std::string flow = "<p>" + std::string(kib * 1024, 'x') + "</p>";
  std::string body = R"({"id":"f0123456789abcdef0123456789abcdef","mime":"application/vnd.morsund.tavlen",)";
  body += R"("manifest":{"title":"Report","page":{"size":[210,297],"margins":[25,25,25,25]}},)";
  body += R"("parts":{"content/document.html":")" + flow + R"("},"assets":{)";
  // The pictures add 20 * 51,200 = 1,024,000 base64 characters whatever kib is, so they outweigh
  // the flow text in the 64 KiB case.
  for (int i = 0; i < 20; ++i) {
    if (i) body += ',';
    body += "\"p" + std::to_string(i) + ".png\":\"data:image/png;base64," + std::string(50 * 1024, 'A') + "\"";
  }
  return body + "}}";
}

void BM_CheckSaveDocument(benchmark::State& state) {
  tavlen::BodyTable bodies;
  // The body does nothing, which leaves the time to what run_command does around it.
  bodies.add("save_document", [](const tavlen::Args&, tavlen::CallContext&) { return tavlen::reply_null(); });
  NoApp app;
  tavlen::Services services;
  tavlen::CallContext ctx{&app, "main", &services, ""};
  const std::string body = save_body(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto reply = tavlen::run_command(bodies, "save_document", body, false, ctx);
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_CheckSaveDocument)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

// Only one request is under way at a time, so this gives the delay of a single call and not how
// many the dispatcher can carry at once.
void round_trip(benchmark::State& state, const char* name, const char* body) {
  tavlen::BodyTable bodies;
  bodies.add("now_iso", [](const tavlen::Args&, tavlen::CallContext&) { return tavlen::reply_null(); });
  // This body waits for a second piece of work before it replies, so the trip includes that
  // hand-over as well.
  bodies.add("spell_suggest", [](const tavlen::Args&, tavlen::CallContext&) -> tavlen::Reply {
    auto done = tavlen::run_blocking([] { return std::string("[]"); });
    return done ? tavlen::Reply(*done) : std::unexpected(done.error());
  });
  NoApp app;
  tavlen::Services services;
  // Declared after the app and the services, the dispatcher is destroyed before them.
  tavlen::Dispatcher dispatcher(app, services, std::move(bodies));
  for (auto _ : state) {
    // A promise can be fulfilled only once, so every pass needs a new one.
    std::promise<void> answered;
    tavlen::Request r{name, body, false, "main", [&](bool, std::string) { answered.set_value(); }};
    dispatcher.submit(std::move(r));
    answered.get_future().wait();
  }
}

void BM_SyncRoundTrip(benchmark::State& state) { round_trip(state, "now_iso", "{}"); }
BENCHMARK(BM_SyncRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_TaskWithBlockingWorkRoundTrip(benchmark::State& state) {
  round_trip(state, "spell_suggest", R"({"code":"en-US","word":"teh"})");
}
BENCHMARK(BM_TaskWithBlockingWorkRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
