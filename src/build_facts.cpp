/*
 * Assembles the About reply: constants generated by the build fill a record, the record becomes
 * JSON, and the registered command returns that text.
 */
#include "build_facts.hpp"

#include "command.hpp"

namespace tavlen {

namespace {
#include "build_inputs.inc"
}  // namespace

std::string_view app_version() { return kAppVersion; }

// Only the three arguments can vary between calls; they are copied, so the record does not depend
// on the caller's views.
AboutFacts build_about_facts(std::string_view app, std::string_view version, std::string_view framework_version) {
  return AboutFacts{
      .app = std::string(app),
      .version = std::string(version),
      .suiteVersion = kSuiteVersion,
      .release = kRelease,
      .build = kBuild,
      .commit = kCommit,
      .commitDate = kCommitDate,
      .modified = kModified,
      .gitState = kGitState,
      .built = kBuilt,
      .target = kTarget,
      .profile = kProfile,
      .framework = std::string(framework_version),
  };
}

// The key list is written out by hand, apart from the struct: a field added to the record reaches
// the page only when it is also added here.
std::string about_facts_json(const AboutFacts& f) {
  using quelt::json::Value;
  Value v = Value::object({
      {"app", f.app},
      {"version", f.version},
      {"suiteVersion", f.suiteVersion},
      {"release", f.release},
      {"build", f.build},
      {"commit", f.commit},
      {"commitDate", f.commitDate},
      {"modified", f.modified},
      {"gitState", f.gitState},
      {"built", f.built},
      {"target", f.target},
      {"profile", f.profile},
      {std::string(kFrameworkKey), f.framework},
  });
  return quelt::json::to_string(v);
}

void register_build_facts_commands() {
  register_body("about_info", [](const Args&, CallContext&) -> Reply {
    return about_facts_json(build_about_facts("Tavlen", app_version(), kFrameworkVersion));
  });
}

}  // namespace tavlen
