/*
 * Builds one document holding a heading, bold and linked runs, a two-level ordered list, a table,
 * a footnote and a footer with page numbers, writes it as a package, puts a copy on disk and runs
 * xmllint over the bytes of every entry.
 */
#include <fstream>
#include "export_test_support.hpp"
#include "xmllint.hpp"
using namespace export_test;
TEST(Scratch, Smoke) {
  auto d = doc(R"({"title":"T","blocks":[{"kind":"p","style":"Heading1","runs":[{"text":"Hello"}]},{"kind":"p","runs":[{"text":"World","b":true},{"text":" link","link":"https://example.com"}]},{"kind":"list","ordered":true,"items":[{"runs":[{"text":"one"}]},{"runs":[{"text":"two"}],"level":1}]},{"kind":"table","head":[[{"runs":[{"text":"H1"}]},{"runs":[{"text":"H2"}]}]],"rows":[[{"runs":[{"text":"a"}]},{"runs":[{"text":"b"}]}]]}],"notes":[{"id":"n1","kind":"foot","runs":[{"text":"note text"}]}],"footer":"Foot","pageNumbers":true})");
  auto pkg = docx::write_docx_package(d, kTime);
  ASSERT_TRUE(pkg.has_value()) << pkg.error();
  std::ofstream("/tmp/exp/smoke.docx", std::ios::binary) << *pkg;
  for (auto& [n, b] : unzip(*pkg)) EXPECT_EQ(xmllint(b), "") << n;
}
