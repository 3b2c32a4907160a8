#include "build_facts.hpp"

#include "command.hpp"

namespace tavlen {

namespace {
#include "build_inputs.inc"
}  // namespace

std::string_view app_version() { return kAppVersion; }

AboutFacts build_about_facts(std::string_view app, std::string_view version, std::string_view framework_version) {
  AboutFacts f;
  f.app = app;
  f.version = version;
  f.suiteVersion = kSuiteVersion;
  f.release = kRelease;
  f.build = kBuild;
  f.commit = kCommit;
  f.commitDate = kCommitDate;
  f.modified = kModified;
  f.gitState = kGitState;
  f.built = kBuilt;
  f.target = kTarget;
  f.profile = kProfile;
  f.framework = framework_version;
  return f;
}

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
