// The system's fonts over a fixture folder (FONTCONFIG_FILE), the CSS matching, and subsets
// compared with FreeType, HarfBuzz and the hb-subset command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "fake_app.hpp"
#include "quelt-container/src/base64.hpp"
#include "src/dispatch.hpp"
#include "src/font_embed.hpp"
#include "src/unicode_text.hpp"
#include "src/install.hpp"

using namespace tavlen;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// FontFolder copies faces like these into a private fontconfig setup that the listing and
// resolving tests read, while the subset tests load the bytes directly. Subsets come back as data
// URLs; bytes_of decodes them so that FreeType, HarfBuzz and hb-subset can judge the result
// independently of the code under test. FONTCONFIG_FILE belongs to the whole process, so a
// FontFolder has to exist before the fonts are first listed and stay alive while they are used.
const fs::path kCarlito = "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf";
const fs::path kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const fs::path kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const fs::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an empty
// string.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns what the command prints on standard output and drops its exit status, so callers have to
// judge success by the text or by the files left behind. A trailing newline is kept.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// The shell's own lookup exits with 0 when the tool is found, which lets a test skip or shorten
// itself on a machine without it.
bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A folder of fonts with its own fontconfig file, used for the whole test.
struct FontFolder {
  fs::path dir;
  explicit FontFolder(const std::vector<fs::path>& fonts) {
    // The process id keeps parallel runs apart, and rand() separates folders within one run.
    // Unseeded, rand() repeats its sequence in each process, so it would not be enough alone.
    dir = fs::temp_directory_path() / ("tavlen-fonts-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    fs::create_directories(dir / "fonts");
    // A font that is not installed is left out without an error, so tests that expect its name
    // depend on the machine having it.
    for (const auto& f : fonts)
      if (fs::exists(f)) fs::copy_file(f, dir / "fonts" / f.filename());
    // The cache lies inside the folder, so it goes away with it. Including conf.d keeps the
    // system's alias rules, which the generic families rely on. The temporary stream closes at the
    // end of this statement, so the file is complete before the variable points at it.
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">"
                                         "<fontconfig><dir>" << (dir / "fonts").string() << "</dir><cachedir>"
                                      << (dir / "cache").string()
                                      << "</cachedir><include ignore_missing=\"yes\">/etc/fonts/conf.d</include></fontconfig>";
    ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
  }
  ~FontFolder() {
    ::unsetenv("FONTCONFIG_FILE");
    // A destructor must not throw, so a failed clean-up is passed over.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// A URL that does not decode gives an empty string, so the caller's comparison fails instead of
// reading a missing value.
std::string bytes_of(const std::string& data_url) {
  auto b = decode_font_data_url(data_url);
  return b ? *b : std::string();
}

// Sorted, because two subsetters may write the same tables in a different order. A font whose
// directory cannot be read gives an empty list.
std::vector<std::string> table_tags(const std::string& font) {
  std::vector<std::string> tags;
  auto tables = sfnt_tables(font, 0);
  if (!tables) return tags;
  for (const auto& t : *tables) tags.push_back(t.tag);
  std::sort(tags.begin(), tags.end());
  return tags;
}

// The code points a font's cmap maps, as FreeType reads them.
std::set<std::uint32_t> cmap_of(const std::string& font) {
  std::set<std::uint32_t> out;
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  // FreeType reads the face straight from this memory without copying it, so the font string has
  // to outlive the face. Zero means success.
  if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font.data()), FT_Long(font.size()), 0, &face) == 0) {
    FT_UInt g;
    // FreeType sets the glyph index to 0 when no mapped character is left, which ends the loop and
    // also covers an empty cmap.
    for (FT_ULong c = FT_Get_First_Char(face, &g); g != 0; c = FT_Get_Next_Char(face, c, &g)) out.insert(std::uint32_t(c));
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return out;
}

// The advances HarfBuzz shapes `text` with.
std::vector<int> advances(const std::string& font, const std::string& text) {
  // The read-only blob points into the caller's string, which stays alive until the blob is
  // released below.
  hb_blob_t* blob = hb_blob_create(font.data(), unsigned(font.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* hb = hb_font_create(face);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text.data(), int(text.size()), 0, -1);
  // Shaping needs a direction and a script; they are guessed from the text, in the same way for
  // the full face and for its subset.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hb, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  std::vector<int> out;
  // Advances are compared and glyph ids are not, because a subset may renumber its glyphs. With no
  // scale set, HarfBuzz measures in the face's own units, so the numbers of both fonts are
  // comparable.
  for (unsigned i = 0; i < n; ++i) out.push_back(pos[i].x_advance);
  hb_buffer_destroy(buf);
  hb_font_destroy(hb);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return out;
}

// The loop ends because next_code_point moves pos forward itself; a sequence that yields no value
// adds nothing to the list.
std::vector<std::uint32_t> codepoints_of(const std::string& utf8) {
  std::vector<std::uint32_t> out;
  std::size_t pos = 0;
  while (pos < utf8.size())
    if (auto c = next_code_point(utf8, pos)) out.push_back(*c);
  return out;
}

// Sends commands by name with a JSON body, as the page would. The services live as long as the
// Host, so an id returned by one call can be used in the next.
struct Host {
  fakes::FakeApp app;
  Services services;
  Host() {
    install_command_bodies();
    install_font_services(services);
  }
  Reply call(std::string_view name, std::string_view body) {
    CallContext ctx{&app, "main", &services, ""};
    auto reply = run_command(registered_bodies(), name, body, false, ctx);
    // An empty optional means that no command has this name. It becomes an error with its own
    // sentence, apart from the errors a command itself returns.
    if (!reply) return std::unexpected("Command " + std::string(name) + " not found");
    return *reply;
  }
};

}  // namespace

TEST(SystemFonts, ListsWhatFontconfigListsWithTheFirstFamilyOfEachFace) {
  if (!have("fc-list")) GTEST_SKIP() << "fc-list is missing";
  // The folder comes first, because loading the database reads the configuration that
  // FONTCONFIG_FILE names. The condensed DejaVu file adds no entry to the expected list: its first
  // family is DejaVu Sans as well.
  FontFolder folder({kCarlito, kDejaVuSans, "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf", kLiberationSerif});
  auto db = load_font_database();
  auto names = list_font_families(db);
  // fc-list names every family of a face; our list keeps each face's main name, sorted, once.
  std::set<std::string> fc;
  std::istringstream lines(run("fc-list : family"));
  for (std::string line; std::getline(lines, line);) {
    // One fc-list line holds the names of a face separated by commas, so a condensed face
    // contributes both DejaVu Sans and DejaVu Sans Condensed to the set.
    std::istringstream parts(line);
    for (std::string part; std::getline(parts, part, ',');) fc.insert(part);
  }
  // Checked in this direction only, since fc-list also prints secondary names that the listing
  // leaves out.
  for (const auto& n : names) EXPECT_TRUE(fc.contains(n)) << n;
  EXPECT_EQ(names, (std::vector<std::string>{"Carlito", "DejaVu Sans", "Liberation Serif"}));
}

TEST(SystemFonts, ListingSortsByLowerCaseAndDropsHiddenAndRepeatedNames) {
  FontDatabase db;
  for (const char* n : {"Zeta", "Noto Sans", ".Hidden", "Noto Sans", "Alpha", "alpha", "Alpha", ""})
    db.faces.push_back(SystemFace{{n}});
  // The three spellings of alpha tie in lower case and keep their input order: Alpha, alpha,
  // Alpha. Only equal neighbours are merged, so none of them goes, while the two Noto Sans become
  // neighbours and collapse into one. The empty name and the one starting with a dot are dropped.
  EXPECT_EQ(list_font_families(db), (std::vector<std::string>{"Alpha", "alpha", "Alpha", "Noto Sans", "Zeta"}));
}

TEST(SystemFonts, GenericsStandForTheUsualFamiliesWhereTheyAreInstalled) {
  FontDatabase db;
  for (const char* n : {"Times New Roman", "Arial", "Courier New"}) {
    SystemFace face;
    // The wanted name stands second, so a search that looked only at a face's first family would
    // fail here.
    face.families = {"Other", n};
    db.faces.push_back(face);
  }
  struct Case { const char* generic; const char* system; const char* want; };
  const Case cases[] = {
      {"serif", "DejaVu Serif", "Times New Roman"},   // a face carries the name, as any of its names
      {"sans-serif", "DejaVu Sans", "Arial"},
      {"monospace", "DejaVu Sans Mono", "Courier New"},
      {"cursive", "Comic Neue", "Comic Neue"},          // not installed: the system's choice
      {"fantasy", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(generic_default(db, c.generic, c.system), c.want) << c.generic;
  db.generic["serif"] = generic_default(db, "serif", "DejaVu Serif");
  // Missing matches nothing and is passed over. SERIF then finds the generic entry despite its
  // capitals, and that entry leads to the face that carries Times New Roman as its second name.
  const SystemFace* f = match_face(db, {"Missing", "SERIF"}, 400, false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->families.back(), "Times New Roman");
}

TEST(SystemFonts, AFaceWhoseFileWentAfterTheListingWasReadHasDisappeared) {
  if (!fs::exists(kCarlito)) GTEST_SKIP() << "Carlito is not installed";
  FontFolder folder({kCarlito});
  Host h;
  // This first call makes the Host read the listing, which still names the face after the file is
  // deleted below. The second call therefore gets past matching and fails at reading the file,
  // with a different sentence from the one for a font that was never installed.
  ASSERT_TRUE(h.call("resolve_system_font", R"({"families":["Carlito"],"weight":400,"italic":false})"));
  fs::remove(folder.dir / "fonts" / kCarlito.filename());
  EXPECT_EQ(h.call("resolve_system_font", R"({"families":["Carlito"],"weight":400,"italic":false})").error(),
            "The resolved font disappeared");
}

TEST(SystemFonts, MatchingFollowsTheCssSteps) {
  FontDatabase db;
  // The file name is built from the weight, so an expected "/500" says which weight won. Width 5
  // is the normal width, and style 0 is upright.
  auto face = [](std::string fam, int weight, int width, int style) {
    return SystemFace{{std::move(fam)}, std::uint16_t(weight), std::uint16_t(width), style, 0, "/" + std::to_string(weight)};
  };
  // Fam has weight 400 only as an italic and as a narrow face. An upright request for 400 loses
  // the narrow one by width and the italic one by style, which leaves 300, 500 and 700, and 500 is
  // taken.
  db.faces = {face("Fam", 300, 5, 0), face("Fam", 500, 5, 0), face("Fam", 700, 5, 0), face("Fam", 400, 5, 1),
              face("Fam", 400, 3, 0), face("Serifed", 400, 5, 0), face("Only Wide", 400, 7, 0)};
  db.generic["serif"] = "Serifed";
  struct Case { std::vector<std::string> families; int weight; bool italic; std::string file; };
  const std::vector<Case> cases = {
      {{"Fam"}, 400, false, "/500"},        // 400 asked, 500 there
      {{"Fam"}, 450, false, "/300"},        // 450: 400 absent among normals, lighter first
      {{"Fam"}, 600, false, "/700"},        // above 500: heavier first
      {{"Fam"}, 800, false, "/700"},        // nothing heavier: lighter
      {{"Fam"}, 0, false, "/300"},          // 0 is 1: the lightest heavier
      {{"Fam"}, 1200, false, "/700"},       // 1200 is 1000
      {{"Fam"}, 700, true, "/400"},         // italic before weight
      {{"  Fam  "}, 700, false, "/700"},    // trimmed
      {{"fam", "SERIF"}, 400, false, "/400"},  // exact case for names; generics in any case
      {{"Only Wide"}, 400, false, "/400"},
  };
  for (const auto& c : cases) {
    const SystemFace* f = match_face(db, c.families, std::uint16_t(c.weight), c.italic);
    // Stops before the next line would dereference a null pointer.
    ASSERT_NE(f, nullptr) << c.families[0];
    EXPECT_EQ(f->file.string(), c.file) << c.families[0] << " " << c.weight;
  }
  // A family name in the wrong case matches nothing, and without a generic name to fall back on
  // the answer is null, not some other face.
  EXPECT_EQ(match_face(db, {"fam"}, 400, false), nullptr);
}

TEST(SystemFonts, ResolvesExactNamesAsFcMatchDoesButNotItsAliases) {
  if (!have("fc-match")) GTEST_SKIP() << "fc-match is missing";
  // Regular and Bold share one family name, so the weight of 700 has to decide between two files.
  // Comparing the returned bytes with the Bold file proves the choice.
  FontFolder folder({kCarlito, "/usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf", kDejaVuSans, kLiberationSerif});
  Host h;
  auto reply = h.call("resolve_system_font", R"({"families":["Carlito"],"weight":700,"italic":false})");
  ASSERT_TRUE(reply) << reply.error();
  auto v = quelt::json::parse(*reply);
  EXPECT_EQ(v->find("family")->as_string(), "Carlito");
  EXPECT_EQ(v->find("format")->as_string(), "truetype");
  EXPECT_EQ(bytes_of(v->find("sourceDataUrl")->as_string()), read_all("/usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf"));
  EXPECT_THAT(v->find("sourceDataUrl")->as_string(), StartsWith("data:font/ttf;base64,"));
  // An id is the letter f and 32 lower-case hexadecimal digits.
  EXPECT_TRUE(std::regex_match(v->find("id")->as_string(), std::regex("f[0-9a-f]{32}")));
  // Shows that fontconfig itself finds the family in this folder, so a failure above would lie in
  // the command and not in the setup.
  EXPECT_THAT(run("fc-match -f '%{family}' 'Carlito:bold'"), HasSubstr("Carlito"));
  // fc-match answers Arial with a substitute; we answer only installed names.
  EXPECT_EQ(h.call("resolve_system_font", R"({"families":["Arial"],"weight":400,"italic":false})").error(),
            "No installed face matches the selected font");
  EXPECT_FALSE(run("fc-match -f '%{family}' Arial").empty());
  // Arial is absent, so the search goes on to the generic name. The face it gives has to be the
  // one fontconfig names first for serif.
  auto serif = h.call("resolve_system_font", R"({"families":["Arial","serif"],"weight":400,"italic":false})");
  ASSERT_TRUE(serif);
  std::string fc_serif = run("fc-match -f '%{family[0]}' serif");
  EXPECT_EQ(quelt::json::parse(*serif)->find("family")->as_string(), fc_serif);
  EXPECT_EQ(h.call("resolve_system_font", R"({"families":[],"weight":400,"italic":false})").error(),
            "The selected text has no font family");
  // The id serves a subset until it is released.
  const std::string id = v->find("id")->as_string();
  // The request carries the id and no font data, so the Host has to have kept the resolved face.
  ASSERT_TRUE(h.call("subset_system_font", R"({"id":")" + id + R"(","codepoints":[72,105]})"));
  EXPECT_EQ(*h.call("release_system_font", R"({"id":")" + id + R"("})"), "null");
  // Releasing the same id again is no error; it answers null like the first time. Only the later
  // subset request notices that the font is gone.
  EXPECT_EQ(*h.call("release_system_font", R"({"id":")" + id + R"("})"), "null");
  EXPECT_EQ(h.call("subset_system_font", R"({"id":")" + id + R"(","codepoints":[72]})").error(),
            "That resolved font is no longer available");
  auto listed = h.call("list_system_fonts", "{}");
  // Carlito appears once although two of its files are in the folder.
  EXPECT_EQ(*listed, R"(["Carlito","DejaVu Sans","Liberation Serif"])");
}

TEST(FontSubsets, KeepTheRepertoireShapeLikeTheFullFaceAndMatchTheCommandLine) {
  const std::string text = "Quelt draws \u00c5ngstr\u00f6m, \u20ac5 and \u03a9 \u2014 fine.";
  // The comparison with the command line needs both tools. Without them the checks before it still
  // run.
  const bool cli = have("hb-subset") && have("ttx");
  for (const fs::path& file : {kLiberationSerif, kNotoSans, kCarlito, kDejaVuSans}) {
    // A face that is not installed is passed over, so the others are still tested.
    if (!fs::exists(file)) continue;
    SCOPED_TRACE(file.string());
    const std::string full = read_all(file);
    const auto points = codepoints_of(text);
    auto cut = subset_face(full, 0, points);
    ASSERT_TRUE(cut) << cut.error();
    EXPECT_TRUE(cut->extended);  // the omega lies outside the repertoire
    const std::string sub = bytes_of(cut->dataUrl);
    EXPECT_LT(sub.size(), full.size());
    EXPECT_EQ(bytes_of(subset_face(full, 0, points)->dataUrl), sub) << "the same bytes on every run";
    // H and i are in the repertoire already, so asking for them adds nothing and the result is
    // byte for byte the one for an empty request.
    EXPECT_EQ(subset_face(full, 0, {72, 105})->dataUrl, subset_face(full, 0, {})->dataUrl);
    EXPECT_FALSE(subset_face(full, 0, {72, 105})->extended);
    // The euro sign, 8364, belongs to the repertoire although it lies beyond Latin-1.
    EXPECT_FALSE(subset_face(full, 0, {8364})->extended);
    // The full face is the yardstick: a subset can only be asked to keep characters that the face
    // had in the first place.
    const auto full_cmap = cmap_of(full), sub_cmap = cmap_of(sub);
    for (std::uint32_t c : read_repertoire())
      if (full_cmap.contains(c)) EXPECT_TRUE(sub_cmap.contains(c)) << c;
    for (std::uint32_t c : points)
      if (full_cmap.contains(c)) EXPECT_TRUE(sub_cmap.contains(c)) << c;
    // Equal advances mean that widths and kerning survived the cut for this text.
    EXPECT_EQ(advances(sub, text), advances(full, text));
    for (const auto& tag : table_tags(sub)) EXPECT_EQ(std::count(intended_loss().begin(), intended_loss().end(), tag), 0) << tag;
    if (!cli) continue;
    // The same cut from the command line: same cmap, same tables.
    std::string unicodes;
    // The set joins the requested characters with the repertoire and removes doubles, so hb-subset
    // is asked for the same characters that subset_face keeps.
    std::set<std::uint32_t> all(points.begin(), points.end());
    for (auto c : read_repertoire()) all.insert(c);
    char hex[16];
    for (auto c : all) {  // the command line reads hexadecimal
      // The euro sign, 8364, is written as 20AC. Sixteen bytes hold the eight digits a 32-bit
      // value can need and the terminator.
      std::snprintf(hex, sizeof hex, "%X", c);
      unicodes += (unicodes.empty() ? "" : ",") + std::string(hex);
    }
    std::string drop;
    // Tags shorter than four letters are padded with spaces, as in "SVG ", which is why the
    // finished list stands in quotes on the command line.
    for (const auto& t : intended_loss()) drop += (drop.empty() ? "" : ",") + t;
    const fs::path out = fs::temp_directory_path() / ("tavlen-cli-" + std::to_string(::getpid()) + ".ttf");
    const fs::path mine = fs::temp_directory_path() / ("tavlen-mine-" + std::to_string(::getpid()) + ".ttf");
    std::ofstream(mine, std::ios::binary) << sub;
    // These options have to agree with the settings subset_face uses; a difference in names,
    // features or dropped tables would show up as different tables below.
    std::string cmd = "hb-subset '" + file.string() + "' --output-file='" + out.string() + "' --unicodes='" + unicodes +
                      "' --drop-tables='" + drop + "' --name-IDs=0,1,2,3,4,5,6 --name-languages=1033 --layout-features='*'"
                      " --layout-scripts='*' --passthrough-tables 2>&1";
    run(cmd);
    // run() drops the exit status, so the output file is the proof that hb-subset worked. On
    // failure the whole command is printed.
    ASSERT_TRUE(fs::exists(out)) << cmd;
    const std::string theirs = read_all(out);
    EXPECT_EQ(cmap_of(theirs), sub_cmap);
    EXPECT_EQ(table_tags(theirs), table_tags(sub));
    // Turns each table row of the ttx listing into the tag and the length, such as "head 54".
    // Checksums and offsets are left out of the comparison.
    auto tables_of = [](const fs::path& p) {
      std::string listing = run("ttx -l '" + p.string() + "' 2>/dev/null");
      std::vector<std::string> tags;
      std::istringstream lines(listing);
      for (std::string line; std::getline(lines, line);)
        if (line.size() > 8 && line.starts_with("    ") && line.find(" 0x") != std::string::npos) {
          // The tag fills columns 4 to 7, and the checksum and the length follow. Cutting by
          // position keeps the space in a tag such as "cvt ", which splitting at blanks would
          // lose.
          std::istringstream cols(line.substr(8));
          std::string checksum, length;
          cols >> checksum >> length;
          tags.push_back(line.substr(4, 4) + " " + length);
        }
      return tags;
    };
    const auto listed = tables_of(mine);
    // Two empty lists would also be equal, so this makes sure the listing was really read before
    // the comparison counts.
    EXPECT_GT(listed.size(), 8u);
    EXPECT_EQ(tables_of(out), listed);
    // The next font uses the same two names. A leftover output file would satisfy the existence
    // check even if hb-subset had failed.
    fs::remove(out);
    fs::remove(mine);
  }
}

TEST(FontSubsets, RefuseWhatTheyMustWithTheirSentences) {
  const std::string ttf = read_all(kDejaVuSans);
  // The directory starts at byte 12 with 16 bytes for each table, beginning with the tag. Renaming
  // post leaves glyf in place, so the refusal comes from the CFF tag alone.
  std::string cff = ttf;  // a directory that also lists "CFF "
  for (std::size_t i = 12; i + 16 <= cff.size() && i < 12 + 16 * 40; i += 16)
    if (cff.compare(i, 4, "post") == 0) cff.replace(i, 4, "CFF ");
  std::string no_glyf = ttf;
  for (std::size_t i = 12; i < 12 + 16 * 40; i += 16)
    if (no_glyf.compare(i, 4, "glyf") == 0) no_glyf.replace(i, 4, "glyx");
  // The limit lies between these two lists: 4096 entries pass and 4097 are refused. Since they all
  // hold the same character, repeated entries count too.
  std::vector<std::uint32_t> latin(4096, 65), too_many(4097, 65);
  struct Case { std::string bytes; std::uint32_t index; std::vector<std::uint32_t> points; std::string sentence; };
  // One CJK character refuses the whole request, as the first row shows with 65 beside 12354. Face
  // indexes start at 0, so index 1 is already past the end of a file with one face.
  const std::vector<Case> cases = {
      {ttf, 0, {65, 12354}, "CJK selected-font embedding is outside the accepted subset scope"},
      {ttf, 0, {44032}, "CJK selected-font embedding is outside the accepted subset scope"},
      {ttf, 0, {131072}, "CJK selected-font embedding is outside the accepted subset scope"},
      {ttf, 0, {12287}, "CJK selected-font embedding is outside the accepted subset scope"},
      {ttf, 0, too_many, "The document names too many distinct characters for one font subset"},
      {ttf, 1, {65}, "The selected font could not be parsed: face 1 of 1"},
      {cff, 0, {65}, "CFF selected fonts are not subsetted because the accepted subsetter drops their outlines"},
      {no_glyf, 0, {65}, "The selected font has no TrueType outline table"},
      {"not a font at all", 0, {65}, "The selected font could not be parsed: the file is not a font"},
      {ttf.substr(0, 300), 0, {65}, "The selected font could not be parsed: the font's "},
  };
  for (const auto& c : cases) {
    auto r = subset_face(c.bytes, c.index, c.points);
    ASSERT_FALSE(r) << c.sentence;
    // Compared by its beginning, because some sentences go on with details, such as what is wrong
    // with a table.
    EXPECT_THAT(r.error(), StartsWith(c.sentence));
  }
  EXPECT_TRUE(subset_face(ttf, 0, latin));
  // 12288, the ideographic space, is accepted although its neighbour 12287 is refused above, so
  // the refused range has a gap here.
  EXPECT_TRUE(subset_face(ttf, 0, {12288}));
}

TEST(FontSubsets, DataUrlsAreReadStrictly) {
  Host h;
  struct Case { std::string url; std::string sentence; };
  // The first URL has no comma and so no data part. The next two have one but lack the exact
  // prefix or marker; the scheme is matched in lower case. QUJ is not padded to four characters,
  // and a space inside the data is not skipped.
  const std::vector<Case> cases = {
      {"data:font/ttf;base64AAAA", "The font is not a data URL"},
      {"data:font/ttf,AAAA", "The font is not a base64 data URL"},
      {"DATA:font/ttf;base64,AAAA", "The font is not a base64 data URL"},
      {"data:font/ttf;base64,QUJ", "The font data is not valid base64: "},
      {"data:font/ttf;base64,QU J", "The font data is not valid base64: "},
  };
  for (const auto& c : cases) {
    auto r = h.call("subset_font_data", R"({"sourceDataUrl":")" + c.url + R"(","faceIndex":0,"codepoints":[]})");
    ASSERT_FALSE(r) << c.url;
    EXPECT_THAT(r.error(), StartsWith(c.sentence)) << c.url;
  }
  const std::string url = font_data_url("font/ttf", read_all(kCarlito));
  auto r = h.call("subset_font_data", R"({"sourceDataUrl":")" + url + R"(","faceIndex":0,"codepoints":[72,105]})");
  ASSERT_TRUE(r) << r.error();
  auto v = quelt::json::parse(*r);
  EXPECT_EQ(v->find("repertoire")->as_string(), "quelt-latin-1");
  EXPECT_FALSE(v->find("extended")->as_bool());
  // The list is part of the reply, so a table added to or taken from the intended loss has to
  // change this count, and perhaps the position checked next.
  EXPECT_EQ(v->find("intendedLoss")->items().size(), 17u);
  EXPECT_EQ(v->find("intendedLoss")->items()[9].as_string(), "SVG ");
  EXPECT_THAT(v->find("dataUrl")->as_string(), StartsWith("data:font/ttf;base64,"));
}

TEST(FontSubsets, TheRepertoireHasItsSixHundredFortyTwoPoints) {
  auto points = read_repertoire();
  EXPECT_EQ(points.size(), 642u);
  // The list runs from the space to 64258, the fl ligature, so it reaches well past Latin-1.
  EXPECT_EQ(points.front(), 32u);
  EXPECT_EQ(points.back(), 64258u);
}

TEST(FontFiles, ATableOutsideTheFileIsRefusedBeforeAnyParserSeesIt) {
  std::string ttf = read_all(kDejaVuSans);
  // Point the first table far past the end.
  ttf[12 + 8] = '\x7f';
  auto t = sfnt_tables(ttf, 0);
  // The changed byte is the highest of the table's offset, which now exceeds two thousand million,
  // far beyond the file's length.
  ASSERT_FALSE(t);
  EXPECT_THAT(t.error(), HasSubstr("table is not inside the file"));
  std::string collection = "ttcf";
  // The explicit length is needed because the literal starts with a zero byte. After the version
  // come four zero bytes, the number of faces, so even index 0 has nothing to name.
  collection += std::string("\x00\x01\x00\x00\x00\x00\x00\x00", 8);
  EXPECT_EQ(sfnt_tables(collection, 0).error(), "the font collection is empty");
}
