// The include rules between the Word library's module folders, read off the source
// tree: the reader and the writer never include each other, the model and the XML
// layer stand below both, a module's header never drags either side in, and code
// outside the library includes only module entry headers and the XML layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = TAVLEN_SOURCE_DIR;

struct Include {
  fs::path file;  // relative to the repository root
  std::string target;
};

std::vector<Include> quoted_includes(const fs::path& folder) {
  static const std::regex include_line(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> out;
  if (!fs::exists(kRoot / folder)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".cc") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (std::regex_search(line, m, include_line)) out.push_back({fs::relative(entry.path(), kRoot), m[1]});
    }
  }
  return out;
}

// The module folder of a file under quelt-docx/src ("import", "model", ...).
std::string module_of(const fs::path& file) {
  auto it = file.begin();
  std::advance(it, 2);  // quelt-docx, src
  return it == file.end() ? std::string() : it->string();
}

std::string module_of_target(const std::string& target) {
  const auto slash = target.find('/');
  return slash == std::string::npos ? std::string() : target.substr(0, slash);
}

TEST(ModuleIncludes, TheWordLibraryKeepsItsLayers) {
  const auto includes = quoted_includes("quelt-docx/src");
  ASSERT_FALSE(includes.empty());
  for (const auto& inc : includes) {
    const std::string from = module_of(inc.file);
    const std::string to = module_of_target(inc.target);
    const bool header = inc.file.extension() == ".hpp";
    SCOPED_TRACE(inc.file.string() + " includes " + inc.target);
    EXPECT_FALSE(from == "import" && to == "export");
    EXPECT_FALSE(from == "export" && to == "import");
    // What both sides share lives below them.
    if (from == "model" || from == "xml") EXPECT_TRUE(to == "model" || to == "xml" || to.starts_with("quelt-"));
    if (from == "xml") EXPECT_NE(to, "model");
    // The previews stand alone: their own folder and the container library only.
    if (from == "preview") EXPECT_TRUE(to == "preview" || to.starts_with("quelt-"));
    // A module's header never brings in the reader or the writer.
    if (header && from != "import" && from != "export") EXPECT_TRUE(to != "import" && to != "export");
    // Every include names its module folder.
    EXPECT_FALSE(to.empty());
  }
}

TEST(ModuleIncludes, OtherCodeSeesOnlyEntryHeadersAndTheXmlLayer) {
  static const std::regex docx_header(R"(quelt-docx/src/([^/]+)/([^/]+)\.hpp)");
  std::size_t seen = 0;
  for (const char* folder : {"src", "bench", "tests", "quelt-json", "quelt-container", "quelt-watch", "quelt-embed",
                             "quelt-cite", "quelt-spell", "quelt-signin"}) {
    for (const auto& inc : quoted_includes(folder)) {
      if (!inc.target.starts_with("quelt-docx/")) continue;
      ++seen;
      SCOPED_TRACE(inc.file.string() + " includes " + inc.target);
      std::smatch m;
      ASSERT_TRUE(std::regex_match(inc.target, m, docx_header));
      EXPECT_TRUE(m[1] == "xml" || m[1] == m[2]);
    }
  }
  EXPECT_GT(seen, 0u);
}

}  // namespace
