// Drawings kept whole and anchors over arbitrary input: nothing may crash, hang or read out
// of bounds. The input is cut at the first "\x01\x02" into a drawing fragment and the text of
// its part's relationships. The fragment is read as a kept drawing (with a part reader that
// gives a small picture for every path), its preview and kept XML are made, the kept XML is
// written back through the rewrite, and every event of the fragment is fed to an anchor reader
// whose wrap is then written as an anchor again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "anchor/anchor.hpp"
#include "shape/kept.hpp"
#include "xml/reader.hpp"

using namespace quelt::docx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find("\x01\x02");
  const std::string_view fragment = input.substr(0, cut);
  const std::string_view rels = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 2);

  const NamespaceMap root = {{"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
                             {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
                             {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
                             {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
                             {"v", "urn:schemas-microsoft-com:vml"}};
  std::uint64_t budget = 1 << 20;
  PartReader reader = [](const std::string&) -> std::optional<std::string> {
    return std::string("\x89PNG\r\n\x1a\n", 8);
  };
  if (auto d = read_drawing(fragment, "shape1", root, read_shape_rels(rels), {{"accent1", "4472C4"}}, budget, reader,
                            size % 2 == 1)) {
    std::uint64_t n = 0;
    (void)rewrite_kept_drawing(d->shape.xml, [](const std::string& id) -> std::optional<std::string> { return id; },
                               [&] { return ++n; });
  }

  XmlReader xml(fragment);
  AnchorReader anchor;
  std::optional<Wrap> last;
  for (int k = 0; k < 100000; ++k) {
    const XmlEvent e = xml.next();
    if (e.kind == XmlEventKind::Eof) break;
    if (e.kind == XmlEventKind::Start || e.kind == XmlEventKind::Empty) {
      anchor_reader_start(anchor, e);
      if (auto w = anchor_reader_finish(anchor)) last = w;
      if (e.kind == XmlEventKind::Empty)
        if (auto w = anchor_reader_end(anchor, e.name)) last = w;
    } else if (e.kind == XmlEventKind::End) {
      if (auto w = anchor_reader_end(anchor, e.name)) last = w;
    } else if (e.kind == XmlEventKind::Text) {
      anchor_reader_text(anchor, e.body);
    }
  }
  if (last) (void)write_anchor_xml(*last, 100, 50, "<wp:docPr id=\"1\" name=\"x\"/>", "<a:graphic/>");
  return 0;
}
