/*
 * Checks how picked files become ids, how names are shown or refused, and how save and open
 * dialogs choose names and folders. The id tests pass fixed bytes and a fixed clock to
 * `mint_file_id`, so the result can be compared exactly. The last test changes the process
 * environment and restores HOME when it is done.
 */
#include "src/allowed.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "file_fakes.hpp"

using namespace tavlen;
using namespace tavlen::testing;
namespace fs = std::filesystem;

TEST(Allowed, IdsAreFThen32LowerHexAndDiffer) {
  const std::string a = new_file_id(), b = new_file_id();
  for (const auto& id : {a, b}) {
    ASSERT_EQ(id.size(), 33u);
    EXPECT_EQ(id[0], 'f');
    // The search starts at index 1, after the prefix: 16 bytes give 32 digits, 33 characters in
    // all.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 1), std::string::npos) << id;
  }
  EXPECT_NE(a, b);
}

TEST(Allowed, WithoutRandomBytesTheClockAloneMakesTheId) {
  std::array<std::uint8_t, 16> none{};
  EXPECT_EQ(mint_file_id(none, 0), "f" + std::string(32, '0'));
  // Byte i takes the clock shifted by 4i bits: neighbours share four bits.
  EXPECT_EQ(mint_file_id(none, 0x1234), "f34231201" + std::string(24, '0'));
  std::array<std::uint8_t, 16> random{};
  random[0] = 0xFF;
  // Random and clock bytes are combined by exclusive or: the first clock byte is 0x34, and 0xFF ^
  // 0x34 is 0xCB.
  EXPECT_EQ(mint_file_id(random, 0x1234).substr(0, 3), "fcb");
}

TEST(Allowed, SameFileTwiceGivesTwoIdsThatBothWork) {
  Allowed allowed;
  const fs::path path = "/tmp/docs/Report.qtvn";
  PickedFile a = allow_path(allowed, path), b = allow_path(allowed, path);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.name, "Report.qtvn");
  EXPECT_EQ(allowed_path(allowed, a.id), path);
  EXPECT_EQ(allowed_path(allowed, b.id), path);
  EXPECT_EQ(allowed_path(allowed, "f00000000000000000000000000000000"), std::nullopt);
  EXPECT_EQ(quelt::json::to_string(a.to_json()), "{\"id\":\"" + a.id + "\",\"name\":\"Report.qtvn\"}");
}

TEST(Allowed, NamesThatAreNotUnicode) {
  // A lone 0xE9 is not valid UTF-8. The display name replaces it with U+FFFD, while `path_text`
  // refuses the path, since an altered path would no longer name the file.
  const fs::path odd = "/tmp/r\xE9sum\xE9.qtvn";
  EXPECT_EQ(file_name_text(odd), "r\xEF\xBF\xBDsum\xEF\xBF\xBD.qtvn");
  EXPECT_EQ(path_text(odd).error(),
            "/tmp/r\xEF\xBF\xBDsum\xEF\xBF\xBD.qtvn has characters in its name that Tavlen cannot use. Rename the file "
            "and try again.");
  EXPECT_EQ(path_text("/tmp/caf\xC3\xA9.qtvn").value(), "/tmp/caf\xC3\xA9.qtvn");
  // The root has no last component, so the whole path serves as the name.
  EXPECT_EQ(file_name_text("/"), "/");
}

TEST(Allowed, SaveNamesGetTheWantedExtension) {
  const std::vector<std::string> qtvn = {"qtvn"};
  const std::pair<const char*, const char*> cases[] = {
      {"/d/Report", "/d/Report.qtvn"},         {"/d/Report.QTVN", "/d/Report.QTVN"},
      {"/d/Report.txt", "/d/Report.txt.qtvn"}, {"/d/Report.", "/d/Report..qtvn"},
      {"/d/.qtvn", "/d/.qtvn.qtvn"},
  };
  // The comparison ignores case, so "Report.QTVN" stays. ".qtvn" is a name without an extension
  // and gets one added.
  for (const auto& [chosen, finished] : cases) EXPECT_EQ(finish_save_choice(chosen, qtvn), fs::path(finished)) << chosen;
  // With no wanted extensions the chosen name is left as it is.
  EXPECT_EQ(finish_save_choice("/d/notes.whatever", {}), fs::path("/d/notes.whatever"));
  EXPECT_EQ(finish_save_choice("/d/a.DOCX", {"qtvn", "docx"}), fs::path("/d/a.DOCX"));
}

TEST(Allowed, DialogsStartInTheLastChosenFolderWhileItExists) {
  Scratch s;
  const fs::path home = s.path() / "home", chosen = s.path() / "A";
  fs::create_directories(home / "Documents");
  fs::create_directories(chosen);
  const char* old_home = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);

  remember_dialog_folder(chosen / "doc.qtvn");
  EXPECT_EQ(dialog_start_folder(), chosen);
  // Removing one folder at a time walks the fallbacks in order: last chosen, then Documents, then
  // the home folder.
  fs::remove_all(chosen);
  EXPECT_EQ(dialog_start_folder(), home / "Documents");
  fs::remove_all(home / "Documents");
  EXPECT_EQ(dialog_start_folder(), home);

  ::setenv("HOME", saved_home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
}
