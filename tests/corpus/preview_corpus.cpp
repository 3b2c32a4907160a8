// Renders every picture named on the command line as the import would (EMF and WMF to
// SVG, TIFF to PNG at display width 400) and prints one tab-separated line per file:
// path, outcome (svg, png or none), why there is none, milliseconds, input and output
// bytes. With an output folder, each result is also written there as a file.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "quelt-container/src/base64.hpp"
#include "quelt-docx/src/preview/preview.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_corpus [-o folder] file...\n");
    return 2;
  }
  fs::path out_dir;
  int first = 1;
  if (std::string(argv[1]) == "-o" && argc > 3) out_dir = argv[2], first = 3;
  for (int i = first; i < argc; ++i) {
    const fs::path path = argv[i];
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char* mime = ext == ".emf" ? "image/x-emf" : ext == ".wmf" ? "image/x-wmf" : "image/tiff";
    quelt::docx::PreviewBudget budget;
    const auto t0 = std::chrono::steady_clock::now();
    const auto url = quelt::docx::render_metafile_svg(mime, bytes, 400, budget);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::string outcome = "none", why = url ? "" : url.error();
    std::size_t out_bytes = 0;
    if (url) {
      const bool svg = url->starts_with("data:image/svg+xml;base64,");
      outcome = svg ? "svg" : "png";
      std::string decoded;
      (void)quelt::container::base64_decode(std::string_view(*url).substr(url->find(',') + 1), decoded);
      out_bytes = decoded.size();
      if (!out_dir.empty()) {
        std::ofstream(out_dir / (path.filename().string() + (svg ? ".svg" : ".png")), std::ios::binary) << decoded;
      }
    }
    std::printf("%s\t%s\t%s\t%.1f\t%zu\t%zu\n", path.c_str(), outcome.c_str(), why.c_str(), ms, bytes.size(),
                out_bytes);
    std::fflush(stdout);
  }
  return 0;
}
