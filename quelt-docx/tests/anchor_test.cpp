// Floating placement read from wp:anchor and written back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anchor/anchor.hpp"
#include "xml/reader.hpp"
#include "xmllint.hpp"

namespace {

namespace docx = quelt::docx;

// Starts with a space so that it can be pasted straight after a tag name. The round-trip test also
// cuts this exact text out of its expected output.
constexpr const char* kNs =
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")";

// The wrap the reader gives for a fragment at the end of its wp:anchor.
std::optional<docx::Wrap> read_wrap(const std::string& xml) {
  docx::XmlReader reader(xml);
  docx::AnchorReader anchor;
  std::optional<docx::Wrap> last;
  // Eof comes at the end of the text and after a reader error alike, so a malformed fragment ends
  // the loop quietly with whatever wrap was found before.
  for (;;) {
    auto e = reader.next();
    if (e.kind == docx::XmlEventKind::Eof) break;
    if (e.kind == docx::XmlEventKind::Start || e.kind == docx::XmlEventKind::Empty) {
      docx::anchor_reader_start(anchor, e);
      // An empty tag has no End event, so the end call is made here; without it elements such as
      // <wp:wrapNone/> would never be closed for the anchor reader.
      if (e.kind == docx::XmlEventKind::Empty)
        if (auto w = docx::anchor_reader_end(anchor, e.name)) last = w;
    } else if (e.kind == docx::XmlEventKind::End) {
      if (auto w = docx::anchor_reader_end(anchor, e.name)) last = w;
    } else if (e.kind == docx::XmlEventKind::Text && anchor.in_anchor) {
      // Raw text bytes are passed on only while an anchor is open. References are separate events
      // and are not forwarded, so the fragments spell their offsets and alignments in plain
      // characters.
      docx::anchor_reader_text(anchor, e.body);
    }
  }
  return last;
}

std::string anchor(const std::string& attrs, const std::string& inner) {
  return "<wp:anchor" + std::string(kNs) + " " + attrs + ">" + inner + "</wp:anchor>";
}


TEST(AnchorRead, ModesSidesDistancesAndPositions) {
  struct Case {
    std::string attrs, inner;
    std::string mode, side;
  };
  // A wrap element decides the mode, and behindDoc matters only for wrapNone or when there is no
  // wrap element: with behindDoc="1", wrapSquare still reads as "square". "bothSides" becomes
  // "both", which is also the side of a wrapSquare without wrapText.
  const std::vector<Case> cases = {
      {R"(behindDoc="1")", "<wp:wrapNone/>", "behind", ""},
      {R"(behindDoc="1")", R"(<wp:wrapSquare wrapText="bothSides"/>)", "square", "both"},
      {R"(behindDoc="false")", "", "front", ""},
      {R"(behindDoc="true")", "", "behind", ""},
      {"", R"(<wp:wrapSquare wrapText="largest"/>)", "square", "largest"},
      {"", "<wp:wrapSquare/>", "square", "both"},
      {"", R"(<wp:wrapTight wrapText="left"><wp:wrapPolygon/></wp:wrapTight>)", "tight", "left"},
      {"", R"(<wp:wrapThrough wrapText="right"/>)", "through", "right"},
      {"", "<wp:wrapTopAndBottom/>", "top-bottom", ""},
  };
  for (const auto& c : cases) {
    auto w = read_wrap(anchor(c.attrs, c.inner));
    ASSERT_TRUE(w) << c.attrs << c.inner;
    EXPECT_EQ(w->mode, c.mode) << c.attrs << c.inner;
    EXPECT_EQ(w->side, c.side) << c.attrs << c.inner;
  }

  // Distances and offsets are in EMU, 9525 to the pixel: 114300 gives 12, 12700.5 gives about
  // 1.33339 and -190500 gives -20. The spaces around "center" are trimmed. The last posOffset
  // stands outside both positions; had it counted, an offset would have become 100.
  auto w = read_wrap(anchor(R"(distT="114300" distB="0" distL="12700.5" distR="abc")",
                            R"(<wp:positionH relativeFrom="margin"><wp:align> center </wp:align></wp:positionH>)"
                            R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>-190500</wp:posOffset></wp:positionV>)"
                            R"(<wp:posOffset>952500</wp:posOffset>)"));
  ASSERT_TRUE(w);
  // The checked entries of dist are 0 for distT, 2 for distL and 3 for distR.
  EXPECT_DOUBLE_EQ(w->dist[0], 12);
  EXPECT_NEAR(w->dist[2], 1.33339, 1e-4) << "the fraction is kept";
  EXPECT_EQ(w->dist[3], 0) << "a distance that is no number";
  EXPECT_EQ(w->h, (docx::Pos{"margin", "center", 0}));
  EXPECT_EQ(w->v, (docx::Pos{"paragraph", "", -20})) << "an offset outside any position changes nothing";
  EXPECT_EQ(w->extra, "");

  // The prefix wx is bound to the same namespace as wp, yet no wrap comes back, because the
  // qualified name differs.
  EXPECT_FALSE(read_wrap("<wx:anchor xmlns:wx=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
                         "<wx:wrapSquare/></wx:anchor>"))
      << "names are compared as written";
}

TEST(AnchorRead, KeptSettingsGoToExtraInKeyOrder) {
  struct Case {
    std::string attrs, inner, extra;
  };
  // `extra` is compared as a whole string, so its keys must come out sorted whatever the order of
  // the attributes. The polygon coordinate "1.5" is no integer and becomes 0. An effectExtent side
  // that is missing becomes null, and a simplePos without y leaves no simplePosXY. With nothing to
  // keep, the result is an empty string, not "{}".
  const std::vector<Case> cases = {
      {R"(simplePos="0" relativeHeight="251658240" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1")",
       R"(<wp:simplePos x="0" y="0"/><wp:effectExtent l="0" t="0" r="0" b="0"/>)",
       R"({"allowOverlap":"1","effect":["0","0","0","0"],"layoutInCell":"1","locked":"0","relativeHeight":"251658240","simplePos":"0","simplePosXY":["0","0"]})"},
      {"", R"(<wp:wrapTight><wp:wrapPolygon edited="0"><wp:start x="0" y="0"/><wp:lineTo x="0" y="21600"/>)"
           R"(<wp:lineTo x="21600" y="21600"/><wp:lineTo x="21600" y="0"/><wp:lineTo x="1.5" y="0"/></wp:wrapPolygon></wp:wrapTight>)",
       R"({"poly":[[0,0],[0,21600],[21600,21600],[21600,0],[0,0]],"polyEdited":"0"})"},
      {"", R"(<wp:simplePos x="5"/><wp:effectExtent l="1" b="&quot;"/>)", R"({"effect":["1",null,null,"\""]})"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto w = read_wrap(anchor(c.attrs, c.inner));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->extra, c.extra) << c.inner;
  }
}

// anchor_reader_finish must only look at the state: its result in the middle of the anchor has to
// equal the wrap that the anchor's own end tag gives later.
TEST(AnchorRead, SnapshotLeavesTheReaderAsItWas) {
  const std::string xml = anchor(R"(distT="9525")", "<wp:wrapSquare/><a:graphic/>");
  docx::XmlReader reader(xml);
  docx::AnchorReader a;
  std::optional<docx::Wrap> snapshot, end;
  for (;;) {
    auto e = reader.next();
    if (e.kind == docx::XmlEventKind::Eof) break;
    if (e.kind == docx::XmlEventKind::Start || e.kind == docx::XmlEventKind::Empty) {
      // Taken before the reader is told of a:graphic, when the distance and the wrap have already
      // been read.
      if (e.name == "a:graphic") snapshot = docx::anchor_reader_finish(a);
      docx::anchor_reader_start(a, e);
      // The result can be dropped, since the empty tags in this text are children of the anchor
      // and not the anchor itself.
      if (e.kind == docx::XmlEventKind::Empty) docx::anchor_reader_end(a, e.name);
    } else if (e.kind == docx::XmlEventKind::End) {
      if (auto w = docx::anchor_reader_end(a, e.name)) end = w;
    }
  }
  ASSERT_TRUE(snapshot);
  ASSERT_TRUE(end);
  EXPECT_EQ(*snapshot, *end);
  // By now the end tag has closed the anchor, so finish must give nothing; a wrap left over would
  // attach itself to the next drawing.
  EXPECT_FALSE(docx::anchor_reader_finish(a)) << "an inline drawing after an anchored one has no wrap";
}

// The default size of 100 by 50 px is written as an extent of 952500 by 476250 EMU. The round-trip
// test needs these defaults, as its originals carry the same extent, docPr and graphic.
std::string written(const docx::Wrap& wrap, double w = 100, double h = 50) {
  return docx::write_anchor_xml(wrap, w, h, R"(<wp:docPr id="1" name="P"/>)", "<a:graphic/>");
}

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Word 2010's offsets and sizes in thousandths of a percent of the page or its margins, on
// an A4 page of 25.4 mm margins (794 by 1123 px, a text column of 601.7 px).
TEST(AnchorRead, PercentPlacementTakesThePageOfTheSection) {
  // The page is in millimetres, and results are in pixels at 96 to the inch: 210 mm is 793.7 px,
  // 297 mm is 1122.5 px and each margin is 96 px. That leaves 601.7 by 930.5 px between the
  // margins.
  const docx::Page page{210, 297, {25.4f, 25.4f, 25.4f, 25.4f}, false};
  const auto h = [](const std::string& from, const std::string& inner) {
    return R"(<wp:positionH relativeFrom=")" + from + R"(">)" + inner + "</wp:positionH>";
  };
  const auto v = [](const std::string& from, const std::string& inner) {
    return R"(<wp:positionV relativeFrom=")" + from + R"(">)" + inner + "</wp:positionV>";
  };
  const std::string wp14 = R"( xmlns:wp14="http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing")";
  struct Case {
    std::string inner;
    double h_offset, v_offset, width, height;  // px; the extent is 96 by 48
  };
  // 100000 stands for the whole reference length. Two fifths of the page height is 0.4 * 1122.5 =
  // 449.0. In the second case 0.1 * 601.7 = 60.2, 0.2 * 1122.5 = 224.5 and 0.8 * 601.7 = 481.4. In
  // the third, 95250 EMU is 10 px and half of 930.5 is 465.3. In the last, half of the 96 px
  // margin is 48.
  const std::vector<Case> cases = {
      // The panel of a cover: the page's width, two fifths of its height, at its corner.
      {h("page", "<wp14:pctPosHOffset>0</wp14:pctPosHOffset>") + v("page", "<wp14:pctPosVOffset>0</wp14:pctPosVOffset>") +
           R"(<wp14:sizeRelH relativeFrom="page"><wp14:pctWidth>100000</wp14:pctWidth></wp14:sizeRelH>)"
           R"(<wp14:sizeRelV relativeFrom="page"><wp14:pctHeight>40000</wp14:pctHeight></wp14:sizeRelV>)",
       0, 0, 793.7, 449.0},
      // A tenth into the margins, a fifth down the page, 80% of the margins wide; the absolute
      // fallback beside it loses.
      {h("margin", "<wp14:pctPosHOffset>10000</wp14:pctPosHOffset><wp:posOffset>0</wp:posOffset>") +
           v("page", "<wp14:pctPosVOffset>20000</wp14:pctPosVOffset>") +
           R"(<wp14:sizeRelH relativeFrom="margin"><wp14:pctWidth>80000</wp14:pctWidth></wp14:sizeRelH>)",
       60.2, 224.5, 481.4, 48},
      // An offset from a paragraph has no percentage; an aligned axis keeps its alignment; a
      // width of 0 keeps the extent.
      {h("column", "<wp:align>center</wp:align>") + v("paragraph", "<wp:posOffset>95250</wp:posOffset>") +
           R"(<wp14:sizeRelH relativeFrom="page"><wp14:pctWidth>0</wp14:pctWidth></wp14:sizeRelH>)"
           R"(<wp14:sizeRelV relativeFrom="margin"><wp14:pctHeight>50000</wp14:pctHeight></wp14:sizeRelV>)",
       0, 10, 96, 465.3},
      // The left margin's own width.
      {h("leftMargin", "<wp14:pctPosHOffset>50000</wp14:pctPosHOffset>") + v("page", "<wp:posOffset>0</wp:posOffset>"),
       48, 0, 96, 48},
  };
  for (const auto& c : cases) {
    auto wrap = read_wrap(R"(<wp:anchor)" + std::string(kNs) + wp14 + ">" + c.inner + "<wp:wrapNone/></wp:anchor>");
    ASSERT_TRUE(wrap) << c.inner;
    // place_relative changes the size in place, so each case starts again from the 96 by 48
    // extent; an axis without a relative size must keep it.
    float width = 96, height = 48;
    EXPECT_TRUE(docx::place_relative(*wrap, width, height, page)) << c.inner;
    EXPECT_NEAR(wrap->h.offset, c.h_offset, 0.2) << c.inner;
    EXPECT_NEAR(wrap->v.offset, c.v_offset, 0.2) << c.inner;
    EXPECT_NEAR(width, c.width, 0.2) << c.inner;
    EXPECT_NEAR(height, c.height, 0.2) << c.inner;
  }
  // Without any percentage the call returns false and leaves the absolute offset alone: 952500 /
  // 9525 = 100 px.
  auto plain = read_wrap(anchor("", h("page", "<wp:posOffset>952500</wp:posOffset>") + "<wp:wrapNone/>"));
  float width = 96, height = 48;
  ASSERT_TRUE(plain);
  EXPECT_FALSE(docx::place_relative(*plain, width, height, page));
  EXPECT_NEAR(plain->h.offset, 100, 0.01);
}

TEST(AnchorWrite, ElementsAndDefaults) {
  // The fields are mode, side, distances, horizontal and vertical position, and extra. Distances
  // of 12 px become 114300 and the offset of 10 px becomes 95250. As extra is empty, the
  // attributes it could have carried show their defaults.
  docx::Wrap square{"square", "right", {0, 0, 12, 12}, {"column", "right", 0}, {"paragraph", "", 10}, ""};
  const std::string xml = written(square);
  EXPECT_TRUE(xml.starts_with(
      R"(<wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="251658240" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>)"
      R"(<wp:positionH relativeFrom="column"><wp:align>right</wp:align></wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>95250</wp:posOffset></wp:positionV>)"
      R"(<wp:extent cx="952500" cy="476250"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapSquare wrapText="right"/><wp:docPr id="1" name="P"/><wp:cNvGraphicFramePr/><a:graphic/></wp:anchor>)"))
      << xml;

  struct Case {
    docx::Wrap wrap;
    std::vector<std::string> pieces;
    std::vector<std::string> absent;
  };
  // The outline written when no usable polygon was kept: a closed rectangle from 0 to 21600 on
  // both axes.
  const std::string square_poly =
      R"(<wp:wrapPolygon edited="0"><wp:start x="0" y="0"/><wp:lineTo x="0" y="21600"/><wp:lineTo x="21600" y="21600"/><wp:lineTo x="21600" y="0"/><wp:lineTo x="0" y="0"/></wp:wrapPolygon>)";
  // Two kept points are too few, so the default outline replaces them, while three are enough. The
  // entry "x" is skipped and the 1.5 in [5,1.5] becomes 0. An unknown mode is written as wrapNone,
  // an empty relativeFrom as "column", and an extra that is not JSON counts as having nothing in
  // it. Bad values fall back one by one: in simplePosXY, "1e3" becomes 0 but "2" stays.
  const std::vector<Case> cases = {
      {{"behind", "", {}, {}, {}, R"({"simplePos":"0"})"}, {R"(behindDoc="1")", "<wp:wrapNone/>"}, {}},
      {{"front", "", {}, {}, {}, ""}, {R"(behindDoc="0")", "<wp:wrapNone/>"}, {}},
      {{"tight", "", {}, {}, {}, ""}, {R"(<wp:wrapTight wrapText="bothSides">)" + square_poly}, {}},
      {{"through", "both", {}, {}, {}, R"({"poly":[[1,2],[3,4]]})"}, {R"(<wp:wrapThrough wrapText="bothSides">)" + square_poly}, {}},
      {{"tight", "left", {}, {}, {}, R"({"poly":[[1,2],[3,4],"x",[5,1.5]],"polyEdited":"1"})"},
       {R"(<wp:wrapPolygon edited="1"><wp:start x="1" y="2"/><wp:lineTo x="3" y="4"/><wp:lineTo x="5" y="0"/></wp:wrapPolygon>)"}, {}},
      {{"top-bottom", "", {}, {"", "center", 30}, {}, ""},
       {"<wp:wrapTopAndBottom/>", R"(<wp:positionH relativeFrom="column"><wp:align>center</wp:align>)"}, {"2857500"}},
      {{"odd", "", {}, {}, {}, "not json"}, {"<wp:wrapNone/>", R"(relativeHeight="251658240")"}, {}},
      {{"square", "", {}, {}, {}, R"({"relativeHeight":5})"}, {R"(relativeHeight="251658240")"}, {}},
      // Kept values that do not fit their type get Word's defaults.
      {{"square", "", {}, {}, {}, R"({"relativeHeight":"-3","locked":"yes","simplePosXY":["1e3","2"],"effect":["a&b","1"]})"},
       {R"(relativeHeight="251658240")", R"(locked="0")", R"(<wp:simplePos x="0" y="2"/>)",
        R"(<wp:effectExtent l="0" t="1" r="0" b="0"/>)"},
       {"a&b"}},
      {{"square", "", {}, {}, {}, R"({"layoutInCell":"0\" x=\"1"})"}, {R"(layoutInCell="1")"}, {"x=\"1\"\""}},
  };
  // Pieces are searched for anywhere in the output, so these cases check their presence and not
  // their order.
  for (const auto& c : cases) {
    const std::string xml = written(c.wrap);
    for (const auto& piece : c.pieces) EXPECT_TRUE(has(xml, piece)) << c.wrap.mode << " " << c.wrap.extra << "\n" << xml;
    for (const auto& piece : c.absent) EXPECT_FALSE(has(xml, piece)) << c.wrap.mode << " " << c.wrap.extra << "\n" << xml;
  }
}

TEST(AnchorWrite, ReadAnchorsGoBackAsTheyCame) {
  // The comparison is on plain text, so these originals must list attributes and children in the
  // very order the writer uses. The values also test the way through pixels: 45720 EMU is read as
  // 4.8 px and must come back as 45720.
  const std::vector<std::string> anchors = {
      anchor(R"(distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="251659264" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1")",
             R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:posOffset>3048000</wp:posOffset></wp:positionH>)"
             R"(<wp:positionV relativeFrom="margin"><wp:align>top</wp:align></wp:positionV><wp:extent cx="952500" cy="476250"/>)"
             R"(<wp:effectExtent l="19050" t="0" r="0" b="9525"/><wp:wrapTight wrapText="largest"><wp:wrapPolygon edited="1">)"
             R"(<wp:start x="-56" y="0"/><wp:lineTo x="-56" y="21500"/><wp:lineTo x="21600" y="21500"/><wp:lineTo x="21600" y="0"/></wp:wrapPolygon></wp:wrapTight>)"
             R"(<wp:docPr id="1" name="P"/><wp:cNvGraphicFramePr/><a:graphic/>)"),
      anchor(R"(distT="45720" distB="45720" distL="114300" distR="114300" simplePos="0" relativeHeight="5" behindDoc="1" locked="1" layoutInCell="0" allowOverlap="0")",
             R"(<wp:simplePos x="10" y="20"/><wp:positionH relativeFrom="character"><wp:posOffset>-9525</wp:posOffset></wp:positionH>)"
             R"(<wp:positionV relativeFrom="line"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="952500" cy="476250"/>)"
             R"(<wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/><wp:docPr id="1" name="P"/><wp:cNvGraphicFramePr/><a:graphic/>)"),
  };
  for (const auto& original : anchors) {
    auto wrap = read_wrap(original);
    ASSERT_TRUE(wrap);
    std::string again = written(*wrap);
    std::string expected = original;
    // anchor() puts the namespace declarations on the tag, but the writer leaves them out, so they
    // are removed before comparing.
    expected.erase(expected.find(kNs), std::string(kNs).size());
    EXPECT_EQ(again, expected);
    // The written anchor uses the prefixes wp and a without declaring them, so a wrapping element
    // declares them for xmllint.
    EXPECT_EQ(xmllint("<r" + std::string(kNs) + ">" + again + "</r>"), "");
  }
}

TEST(AnchorWrite, NumbersBecomeEmuRoundedAndClamped) {
  struct Case {
    double px;
    std::int64_t emu;
  };
  // Half an EMU rounds away from zero in both directions, giving 1 and -1. NaN becomes 0, and
  // values beyond the 64-bit range stop at its limits, where a plain cast from double would be
  // undefined.
  const std::vector<Case> cases = {
      {1, 9525}, {-1, -9525}, {0.5 / 9525, 1}, {-0.5 / 9525, -1}, {std::nan(""), 0}, {1e300, INT64_MAX}, {-1e300, INT64_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(docx::px_to_emu(c.px), c.emu) << c.px;
}

}  // namespace
