// What start-up learns from the command line and builds before any window exists.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets.hpp"
#include "config.hpp"

namespace tavlen {

// The application context: the built-in configuration with the embedded assets.
struct AppContext {
  AppConfig config;
  const AssetTable* assets = nullptr;
};

// Builds the context; fails only on a fault of the built-in data (no readable page).
[[nodiscard]] std::expected<AppContext, std::string> build_app_context(const AssetTable& assets = embedded_assets());

// A conversion job as far as start-up needs it.
struct ConversionStart {
  bool hidden_window = false;
};

// The conversion job named on the command line ("--convert JOB --result OUT"), if any.
// The job reader of conversion jobs plugs in here: it reads and checks the job, sets
// the process-wide conversion flag, and itself ends the process with status 1 when
// the job cannot be used. Until it lands, no command line names a job.
std::optional<ConversionStart> read_conversion_start(const std::vector<std::string>& args);

// "--automation": WebDriver may drive the window (tests only; never set otherwise).
bool automation_requested(const std::vector<std::string>& args);

// "--automation-script=FILE": a script a test runs in the page before the page's own (a stand-in
// phone host). Honoured only together with "--automation"; empty otherwise.
std::filesystem::path automation_script(const std::vector<std::string>& args);

// Whether the machine has a graphics device to render with: a DRM render node
// ("dri/renderD*") or the NVIDIA control device ("nvidiactl") under `dev`.
bool has_graphics_device(const std::filesystem::path& dev = "/dev");

// An environment default the windowing toolkit or the web engine reads at start.
struct EnvironmentDefault {
  const char* name;
  const char* value;
};

// What start-up sets (where the person has not set it already) before the toolkit
// starts. Without a graphics device, GL can only be Mesa's software rasteriser: the
// toolkit would load it while opening the display, and the engine would composite
// every frame through it; both are left out and pages are drawn by the CPU directly.
std::vector<EnvironmentDefault> rendering_defaults(bool graphics_device);

}  // namespace tavlen
