// The built-in dictionaries agree with Debian's hunspell command on real documents: the words
// marked wrong and the first five suggestions.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>

#include "quelt-container/src/zip.hpp"
#include "quelt-spell/src/lib.hpp"
#include "spell_fixture.hpp"

using namespace quelt::spell;
using namespace spelltest;

namespace {

// Paths below the corpus folder; a document that is missing or yields no words fails the test
// instead of being passed over.
const char* kDocuments[] = {
    "poi/document/bug65649.docx",          "poi/integration/stress010.docx",   "poi/integration/stress008.docx",
    "poi/integration/stress004.docx",      "open-xml-sdk/v2FxTestFiles/bvt/complex2005_12rtm.docx",
    "poi/document/bug59058.docx",          "poi/integration/stress018.docx",   "poi/document/drawing.docx",
    "poi/integration/stress011.docx",      "open-xml-sdk/TestFiles/May_12_04.docx",
};

// The plain-letter words of a Word file's body, each once, in order of first appearance.
std::vector<std::string> words_of(const fs::path& docx) {
  // Each failure below returns this list empty, which the caller's ASSERT_FALSE turns into a test
  // failure naming the document.
  std::vector<std::string> out;
  const std::string bytes = read_all(docx);
  auto zip = quelt::container::ZipArchive::open_bytes(bytes);
  if (!zip) return out;
  auto index = zip->find("word/document.xml");
  if (!index || !*index) return out;
  auto xml = zip->read(**index, 64u << 20);
  if (!xml) return out;
  std::string text;
  // After "w:t" only a space or ">" may follow, so <w:t xml:space="preserve"> matches but <w:tab/>
  // and <w:tbl> do not. The space added after each run keeps neighbours apart; a word split over
  // two runs becomes two words, the same for both checkers.
  static const std::regex run("<w:t(?: [^>]*)?>([^<]*)</w:t>");
  for (auto it = std::sregex_iterator(xml->begin(), xml->end(), run); it != std::sregex_iterator(); ++it)
    text += (*it)[1].str() + " ";
  std::set<std::string> seen;
  // Single letters are left out, so "don't" gives only "don".
  static const std::regex word("[A-Za-z]{2,}");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    std::string w = it->str();
    if (seen.insert(w).second) out.push_back(w);
  }
  return out;
}

// Runs `hunspell` with the words one per line on its input; its output lines.
std::vector<std::string> hunspell(const std::string& args, const std::vector<std::string>& words, const fs::path& scratch) {
  const fs::path in = scratch / "words.txt";
  std::string joined;
  for (const auto& w : words) joined += w + "\n";
  write_all(in, joined);
  std::vector<std::string> lines;
  FILE* p = ::popen(("hunspell " + args + " < '" + in.string() + "'").c_str(), "r");
  if (!p) return lines;
  char buffer[8192];
  std::string all;
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) all.append(buffer, n);
  ::pclose(p);
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find('\n', at);
    // The last line may lack its LF; the end of the text then closes it.
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

TEST(HunspellAgreement, MarksTheWordsTheCommandListsAndSuggestsItsFirstFive) {
  // A machine without the command or the corpus skips the test and does not fail it.
  if (std::system("command -v hunspell >/dev/null 2>&1") != 0) GTEST_SKIP() << "the hunspell command is missing";
  const char* shared = std::getenv("TAVLEN_SHARED");
  // An unset or empty variable falls back to the path set at build time.
  const fs::path corpus = fs::path(shared && *shared ? shared : TAVLEN_SHARED_DIR) / "corpus" / "docx";
  if (!fs::exists(corpus)) GTEST_SKIP() << "the corpus is missing";
  Scratch s;
  SpellingService service(s.dir / "Morsund", false);
  std::size_t checked = 0, wrong_total = 0;
  for (const char* name : kDocuments) {
    const auto words = words_of(corpus / name);
    ASSERT_FALSE(words.empty()) << name;
    for (const char* code : {"en-US", "en-GB"}) {
      SCOPED_TRACE(std::string(name) + " " + code);
      // The command names its dictionaries with an underscore, the service with a hyphen.
      const std::string dict = std::string(code) == "en-US" ? "en_US" : "en_GB";
      auto known = service.check_words(code, words);
      ASSERT_TRUE(known) << known.error();
      std::set<std::string> ours;
      // The answers come in the order of the words asked, so index i joins the two.
      for (std::size_t i = 0; i < words.size(); ++i)
        if (!(*known)[i]) ours.insert(words[i]);
      // -l prints just the words it rejects. Sets on both sides leave order and repeats out of the
      // comparison.
      std::set<std::string> theirs;
      for (auto& line : hunspell("-d " + dict + " -l", words, s.dir))
        if (!line.empty()) theirs.insert(line);
      EXPECT_EQ(ours, theirs);
      checked += words.size();
      wrong_total += ours.size();
      // Suggestions: the first five of hunspell -a, for the first few wrong words.
      std::vector<std::string> sample(ours.begin(), ours.end());
      // The set is sorted, so these are the first three in byte order, capitals before small
      // letters.
      if (sample.size() > 3) sample.resize(3);
      auto answers = hunspell("-d " + dict + " -a", sample, s.dir);
      std::size_t k = 0;
      for (const auto& line : answers) {
        // -a opens with a banner line starting with "@" and ends each word's answer with an empty
        // line.
        if (line.empty() || line[0] == '@') continue;
        if (k >= sample.size()) break;
        // Taken before the kind of answer is looked at, so words and answers stay paired even when
        // the line is skipped below.
        const std::string& word = sample[k++];
        std::vector<std::string> expected;
        if (line[0] == '&') {
          // In "& teh 3 0: the, tea, ten" the list starts after ": ". The first ", " is at 3, so
          // "the" is taken and the next search starts at 5; the last item has no comma and takes
          // the rest. A "#" line leaves `expected` empty, so the service must suggest nothing
          // either.
          std::string list = line.substr(line.find(": ") + 2);
          std::size_t at = 0;
          while (at < list.size() && expected.size() < 5) {
            std::size_t end = list.find(", ", at);
            expected.push_back(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 2;
          }
        } else if (line[0] != '#') {
          continue;  // the command knew it after all (a compound), nothing to compare
        }
        auto got = service.suggest_words(code, word, 5);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, expected) << word;
      }
    }
  }
  // Keeps the test from passing on almost no data. Words count once for each of the two
  // dictionaries, so this asks for more than 1000 from the documents.
  EXPECT_GT(checked, 2000u);
  EXPECT_GT(wrong_total, 10u);
}
