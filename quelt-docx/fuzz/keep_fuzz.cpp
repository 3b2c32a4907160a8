// The checks of what a Word file carries without the editor modelling it, over arbitrary
// bytes; the first byte chooses the check. Nothing may crash, hang or read out of
// bounds, and what passes a check must pass it again once written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keep/keep.hpp"
#include "package/package.hpp"
#include "metadata/metadata.hpp"
#include "quelt-container/src/base64.hpp"
#include "settings/settings.hpp"

using namespace quelt::docx;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void table_styles(std::string_view xml) {
  const auto styles = read_kept_table_styles(xml);
  check(styles.size() <= 100);
  std::vector<std::string> used;
  for (const auto& s : styles) used.push_back(s.id);
  const auto checked = check_kept_table_styles(select_kept_table_styles(styles, used));
  check(checked.size() <= 100);
  // Written styles read back as themselves.
  check(check_kept_table_styles(checked) == checked);
}

void settings(std::string_view xml) {
  const auto kept = read_settings_xml(xml);
  if (!kept) return;
  check(kept->items.size() <= kSettingsMaxItems);
  const auto written = write_settings_xml(*kept, "<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>", true);
  if (written) check(read_settings_xml(*written).has_value());
}

void parts(std::string_view data) {
  // name \0 content type \0 bytes, as one kept part with a relationship to it.
  const auto a = data.find('\0');
  const auto b = a == std::string_view::npos ? a : data.find('\0', a + 1);
  if (b == std::string_view::npos) return;
  KeptPartBytes part{std::string(data.substr(0, a)), std::string(data.substr(a + 1, b - a - 1)),
                     std::string(data.substr(b + 1)), true};
  const auto checked = check_kept_parts({part}, {{"document", "rId1", "x", part.name}});
  for (const auto& p : checked.parts) check(is_safe_part_name(p.name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 8) {
    case 0: (void)check_addin_part("word/webextensions/webextension1.xml", rest); break;
    case 1: (void)check_addin_part("word/webextensions/_rels/taskpanes.xml.rels", rest); break;
    case 2: (void)check_label_metadata(rest); break;
    case 3: {
      const auto rel = check_label_relationships(rest);
      if (rel) check(is_label_relationship(*rel));
      break;
    }
    case 4: settings(rest); break;
    case 5: table_styles(rest); break;
    case 6: parts(rest); break;
    case 7: {
      std::string out;
      if (quelt::container::base64_decode(rest, out)) {
        // Unused low bits before the padding are not refused, so the text itself may
        // differ from the encoding of its bytes; the bytes may not.
        std::string again, back;
        quelt::container::base64_encode(out, again);
        check(again.size() == rest.size() && quelt::container::base64_decode(again, back) && back == out);
      }
      break;
    }
  }
  return 0;
}
