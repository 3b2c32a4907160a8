// The include rules between the Word library's module folders, read off the source
// tree and held against the folder table in quelt-docx/README.md: a folder includes
// only what its row names, a row names only folders of rows above it (so no folder
// includes one above it), every folder has a row, and code outside the library
// includes only module entry headers and the XML layer. Inside the reader no two files
// include each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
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

std::string first_segment(const std::string& path) {
  const auto slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The module folder of a file under quelt-docx/src ("import", "model", ...).
std::string module_of(const fs::path& file) {
  auto it = file.begin();
  std::advance(it, 2);  // quelt-docx, src
  return it == file.end() || std::next(it) == file.end() ? std::string() : it->string();
}

// One row of the README's folder table, in the table's order (lowest first).
struct Row {
  std::string folder;
  std::set<std::string> may;  // folders and other libraries ("quelt-container")
};

// Reads the table whose header row is "| folder | what it does | may include |". The
// third cell names folders as `x/` and libraries as quelt-…; "every folder above" stands
// for every folder of an earlier row, less the folders named after "but".
std::vector<Row> read_table(const std::string& text, std::vector<std::string>& problems) {
  static const std::regex folder_cell(R"(^`([a-z_]+)/`$)");
  static const std::regex folder_name(R"(`([a-z_]+)/`)");
  static const std::regex library_name(R"(\bquelt-[a-z]+\b)");
  std::vector<Row> rows;
  std::istringstream in(text);
  std::string line;
  bool in_table = false;
  while (std::getline(in, line)) {
    if (!line.starts_with("|")) {
      if (in_table) break;
      continue;
    }
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream cut(line.substr(1));
    while (std::getline(cut, cell, '|')) {
      const auto a = cell.find_first_not_of(' ');
      const auto b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
    }
    if (!in_table) {
      in_table = cells.size() >= 3 && cells[0] == "folder" && cells[2] == "may include";
      continue;
    }
    if (cells.size() < 3 || cells[0].starts_with("---")) continue;
    std::smatch m;
    if (!std::regex_match(cells[0], m, folder_cell)) {
      problems.push_back("row without a folder: " + line);
      continue;
    }
    Row row{m[1], {}};
    const std::string& may = cells[2];
    const auto but = may.find(" but ");
    const bool every = may.starts_with("every folder above");
    if (every) {
      for (const auto& earlier : rows) row.may.insert(earlier.folder);
    }
    const std::string named = every ? (but == std::string::npos ? std::string() : may.substr(but)) : may;
    for (std::sregex_iterator it(named.begin(), named.end(), folder_name), end; it != end; ++it) {
      const std::string f = (*it)[1];
      if (every) {
        row.may.erase(f);
        continue;
      }
      const bool above = std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.folder == f; });
      if (!above) problems.push_back(row.folder + "/ may include " + f + "/, which has no row above it");
      row.may.insert(f);
    }
    for (std::sregex_iterator it(may.begin(), may.end(), library_name), end; it != end; ++it) row.may.insert(it->str());
    rows.push_back(std::move(row));
  }
  if (rows.empty()) problems.push_back("no folder table");
  return rows;
}

// What breaks the table: an include its row does not allow, a folder with no row, a
// row for a folder that is not there.
std::vector<std::string> violations(const std::vector<Row>& rows, const std::vector<Include>& includes,
                                    const std::set<std::string>& folders) {
  std::vector<std::string> out;
  std::map<std::string, const Row*> by_folder;
  for (const auto& row : rows) by_folder[row.folder] = &row;
  for (const auto& f : folders) {
    if (!by_folder.contains(f)) out.push_back(f + "/ has no row");
  }
  for (const auto& row : rows) {
    if (!folders.contains(row.folder)) out.push_back(row.folder + "/ has a row but no folder");
  }
  for (const auto& inc : includes) {
    const std::string from = module_of(inc.file);
    const std::string to = first_segment(inc.target);
    const auto row = by_folder.find(from);
    if (from.empty() || row == by_folder.end() || to == from) continue;
    if (to.empty()) {
      out.push_back(inc.file.string() + " includes " + inc.target + " without its folder");
    } else if (!row->second->may.contains(to)) {
      out.push_back(inc.file.string() + " includes " + inc.target);
    }
  }
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ModuleIncludes, EveryFolderIncludesOnlyWhatItsRowAllows) {
  std::vector<std::string> problems;
  const auto rows = read_table(read_file(kRoot / "quelt-docx/README.md"), problems);
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(kRoot / "quelt-docx/src")) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  }
  const auto includes = quoted_includes("quelt-docx/src");
  ASSERT_FALSE(includes.empty());
  for (auto& v : violations(rows, includes, folders)) problems.push_back(std::move(v));
  for (const auto& p : problems) ADD_FAILURE() << p;
}

// The check itself, on a small table: each way a table or a tree can break it.
TEST(ModuleIncludes, TheCheckFindsEachKindOfBreak) {
  const std::string table =
      "# lib\n\n| folder | what it does | may include |\n| --- | --- | --- |\n"
      "| `xml/` | reader | quelt-container |\n"
      "| `model/` | records | `xml/` |\n"
      "| `feature/` | pure | `xml/`, `model/` |\n"
      "| `import/` | reader | every folder above but `feature/` |\n"
      "| `export/` | writer | every folder above but `import/` |\n\ntext after\n";
  std::vector<std::string> problems;
  const auto rows = read_table(table, problems);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(rows[3].may, (std::set<std::string>{"xml", "model"}));
  EXPECT_EQ(rows[4].may, (std::set<std::string>{"xml", "model", "feature"}));
  const std::set<std::string> folders{"xml", "model", "feature", "import", "export"};
  auto inc = [](std::string file, std::string target) { return Include{"quelt-docx/src/" + file, std::move(target)}; };

  struct Case {
    const char* what;
    std::vector<Include> includes;
    std::set<std::string> folders;
    std::size_t broken;
  };
  const std::vector<Case> cases = {
      {"allowed includes", {inc("import/a.cpp", "model/m.hpp"), inc("xml/x.cpp", "quelt-container/src/zip.hpp"),
                            inc("export/e.cpp", "feature/f.hpp"), inc("model/m.cpp", "model/n.hpp")}, folders, 0},
      {"a lower folder includes a higher one", {inc("model/m.cpp", "import/i.hpp")}, folders, 1},
      {"the reader includes the writer", {inc("import/i.cpp", "export/e.hpp")}, folders, 1},
      {"a folder the row leaves out", {inc("import/i.cpp", "feature/f.hpp")}, folders, 1},
      {"a library the row does not name", {inc("model/m.cpp", "quelt-cite/src/c.hpp")}, folders, 1},
      {"an include without its folder", {inc("model/m.cpp", "m.hpp")}, folders, 1},
      {"a folder without a row", {}, {"xml", "model", "feature", "import", "export", "extra"}, 1},
      {"a row without a folder", {}, {"xml", "model", "import", "export"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(violations(rows, c.includes, c.folders).size(), c.broken);
  }

  // A row may name only folders of rows above it: a loop cannot be written down.
  std::vector<std::string> loop;
  read_table("| folder | what it does | may include |\n| --- | --- | --- |\n| `xml/` | x | `model/` |\n"
             "| `model/` | m | `xml/` |\n",
             loop);
  EXPECT_EQ(loop.size(), 1u);
  std::vector<std::string> none;
  read_table("# no table here\n", none);
  EXPECT_EQ(none.size(), 1u);
}

// A room is a source with its header ("import/tables" for tables.cpp and tables.hpp). The
// first loop of includes between rooms of one folder, as "a -> b -> a", or "" when none.
std::string first_loop(const std::vector<Include>& includes, const std::string& folder) {
  std::map<std::string, std::set<std::string>> edges;
  for (const auto& inc : includes) {
    std::string from = inc.file.string();
    const auto at = from.find("/src/" + folder + "/");
    if (at == std::string::npos) continue;
    from = from.substr(at + 5, from.rfind('.') - at - 5);
    const auto dot = inc.target.rfind('.');
    const std::string to = inc.target.substr(0, dot);
    if (to.starts_with(folder + "/") && to != from) edges[from].insert(to);
  }
  std::map<std::string, int> state;  // 1: on the path, 2: done
  std::vector<std::string> path;
  std::string found;
  auto visit = [&](auto& self, const std::string& room) -> void {
    state[room] = 1;
    path.push_back(room);
    for (const auto& next : edges[room]) {
      if (!found.empty()) break;
      if (state[next] == 1) {
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) found += *it + " -> ";
        found += next;
      } else if (state[next] == 0) {
        self(self, next);
      }
    }
    path.pop_back();
    state[room] = 2;
  };
  for (const auto& [room, _] : edges) {
    if (found.empty() && state[room] == 0) visit(visit, room);
  }
  return found;
}

// The reader's handlers stand above the body state and below the body loop: no two of its
// files include each other, directly or round a longer loop.
TEST(ModuleIncludes, TheReadersFilesIncludeNoLoop) {
  const auto includes = quoted_includes("quelt-docx/src/import");
  ASSERT_GT(includes.size(), 100u);
  EXPECT_EQ(first_loop(includes, "import"), "");
}

TEST(ModuleIncludes, TheLoopCheckFindsEachLoop) {
  auto inc = [](std::string file, std::string target) { return Include{"quelt-docx/src/" + file, std::move(target)}; };
  struct Case {
    const char* what;
    std::vector<Include> includes;
    std::string loop;
  };
  const std::vector<Case> cases = {
      {"a file with its own header and a chain downwards",
       {inc("import/a.cpp", "import/a.hpp"), inc("import/a.hpp", "import/b.hpp"), inc("import/b.cpp", "import/c.hpp")},
       ""},
      {"two files include each other through source and header",
       {inc("import/a.cpp", "import/b.hpp"), inc("import/b.cpp", "import/a.hpp")},
       "import/a -> import/b -> import/a"},
      {"three rooms round a loop",
       {inc("import/a.hpp", "import/b.hpp"), inc("import/b.cpp", "import/c.hpp"), inc("import/c.cpp", "import/a.hpp")},
       "import/a -> import/b -> import/c -> import/a"},
      {"another folder's loop is not this folder's",
       {inc("export/a.cpp", "export/b.hpp"), inc("export/b.cpp", "export/a.hpp"), inc("import/a.cpp", "export/a.hpp")},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(first_loop(c.includes, "import"), c.loop);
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
