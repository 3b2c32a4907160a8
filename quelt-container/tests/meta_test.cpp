/*
 * Pins the exact text that a save writes about itself, from the producer name through the JSON
 * manifest and HTML to PDF dates, XMP and the Office property parts, and what is read back from
 * the latter. Whole strings are compared, since element order, escaping and namespaces are part of
 * the result. The modified date carries much of it: without one the manifest gets no lastSaved,
 * and the XMP and Office writers use it in more than one place.
 */
#include "meta.hpp"

#include <gtest/gtest.h>

using namespace quelt::container;
using quelt::json::Value;

// Characters that do not belong are dropped, not refused: "0.8 .1/x" becomes "0.8.1x", while the
// dash and plus of "1.2.0-beta+7" stay. When nothing is left of the name, the version goes as
// well, so "!!" gives the bare "Morsund".
TEST(SaveStamp, ProducerText) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Tavlen", "0.8.1", "Morsund Tavlen 0.8.1"},
      {"Tavlen", "  1.2.0-beta+7 ", "Morsund Tavlen 1.2.0-beta+7"},
      {"Tavlen", "", "Morsund Tavlen"},
      {"Tavlen", "   ", "Morsund Tavlen"},
      {"!!", "0.8.1", "Morsund"},
      {" Tav len ", "0.8 .1/x", "Morsund Tavlen 0.8.1x"},
  };
  for (const auto& [name, version, text] : cases) EXPECT_EQ(producer_text(name, version), text);
}

// lastSaved is rebuilt from modified and never merged, so an old "by" or unknown key cannot
// survive. If modified is missing, empty or not text, the old lastSaved is removed. A manifest
// that is not an object stays as it is.
TEST(SaveStamp, ManifestGetsGeneratorAndLastSaved) {
  struct Case {
    const char* what;
    const char* manifest;
    // None when the name is switched off. A blank name has the same effect, but a name with outer
    // spaces is stored with them.
    std::optional<std::string> author;
    const char* expected;
  };
  const Case cases[] = {
      {"name given", R"({"modified":"2026-01-02"})", "Ada", R"({"generator":"G","lastSaved":{"at":"2026-01-02","by":"Ada"},"modified":"2026-01-02"})"},
      {"name switched off", R"({"modified":"2026-01-02"})", std::nullopt, R"({"generator":"G","lastSaved":{"at":"2026-01-02"},"modified":"2026-01-02"})"},
      {"blank name", R"({"modified":"2026-01-02"})", "  ", R"({"generator":"G","lastSaved":{"at":"2026-01-02"},"modified":"2026-01-02"})"},
      {"name kept untrimmed", R"({"modified":"m"})", " Ada ", R"({"generator":"G","lastSaved":{"at":"m","by":" Ada "},"modified":"m"})"},
      {"old lastSaved replaced whole", R"({"lastSaved":{"by":"Bo","x":1},"modified":"m"})", std::nullopt,
       R"({"generator":"G","lastSaved":{"at":"m"},"modified":"m"})"},
      {"no modified", R"({"generator":"old","lastSaved":{"by":"Bo"}})", "Ada", R"({"generator":"G"})"},
      {"empty modified", R"({"lastSaved":{},"modified":""})", "Ada", R"({"generator":"G","modified":""})"},
      {"modified not text", R"({"lastSaved":{},"modified":5})", "Ada", R"({"generator":"G","modified":5})"},
      {"not an object", R"([1])", "Ada", R"([1])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Value m = *quelt::json::parse(c.manifest);
    stamp_manifest(m, "G", c.author);
    // Stored manifests are written with sorted keys; compare in that form.
    EXPECT_EQ(quelt::json::to_string(*quelt::json::parse(quelt::json::to_pretty_string(m))), c.expected);
  }
}

// The first generator meta in the head is replaced where it stands and later ones in the head are
// removed. Without one, the tag goes right after the head's start tag, or to the very front when
// there is no head.
TEST(SaveStamp, GeneratorMetaInHtml) {
  const std::string meta = R"(<meta name="generator" content="G">)";
  struct Case {
    const char* what;
    std::string html;
    std::string expected;
  };
  // A match needs the attribute called name; its value may be unquoted, in any case and with
  // spaces around it. The end of a tag is found with quotes in mind, so the > inside data-x="a>b"
  // does not end the head tag.
  const Case cases[] = {
      {"replaced in place", R"(<html><head><meta charset="utf-8"><meta name="generator" content="Old"><title>x</title></head></html>)",
       R"(<html><head><meta charset="utf-8">)" + meta + R"(<title>x</title></head></html>)"},
      {"two in the head: first kept, second removed",
       R"(<head><meta name=generator content=a><b/><META NAME=" Generator " content='b'/></head>)",
       "<head>" + meta + "<b/></head>"},
      {"inserted after the head start tag", "<html><head lang=\"en\"><title>x</title></head>",
       "<html><head lang=\"en\">" + meta + "<title>x</title></head>"},
      {"one after the head is not touched", R"(<head></head><meta name="generator" content="x">)",
       "<head>" + meta + R"(</head><meta name="generator" content="x">)"},
      {"quoted > in the head tag", R"(<head data-x="a>b"><title/></head>)", R"(<head data-x="a>b">)" + meta + "<title/></head>"},
      {"<header> is not a head", "<header>x</header>", meta + "<header>x</header>"},
      {"no head at all", "<p>x</p>", meta + "<p>x</p>"},
      {"a generator meta before any </head> without a head", R"(<header><meta name="generator" content="x"></header>)",
       "<header>" + meta + "</header>"},
      {"meta whose name is another attribute", R"(<head><meta content="x" property="generator"></head>)",
       R"(<head>)" + meta + R"(<meta content="x" property="generator"></head>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stamp_html_text(c.html, "G"), c.expected);
  }
  // An unclosed head is enough for the insertion. The value stands in double quotes, so those are
  // escaped along with &, < and >, while the single quote stays.
  EXPECT_EQ(stamp_html_text("<head>", "A & \"B\" <C>'"), "<head><meta name=\"generator\" content=\"A &amp; &quot;B&quot; &lt;C&gt;'\">");
}

// The extension html counts in any case, but htm does not. A part without a head stays untouched
// here, although stamp_html_text on its own would put the tag in front of it.
TEST(SaveStamp, OnlyHtmlPartsWithAHeadAreStamped) {
  std::map<std::string, std::string> parts = {
      {"notes.HTML", "<HEAD></HEAD>"}, {"notes.htm", "<head></head>"}, {"data.json", "<head>"}, {"plain.html", "<p>"}};
  stamp_html_generator(parts, "G");
  EXPECT_EQ(parts["notes.HTML"], "<HEAD><meta name=\"generator\" content=\"G\"></HEAD>");
  EXPECT_EQ(parts["notes.htm"], "<head></head>");
  EXPECT_EQ(parts["data.json"], "<head>");
  EXPECT_EQ(parts["plain.html"], "<p>");
}

// The shape is checked and not the calendar, so 2026-13-45 passes. A time needs a zone, either Z
// or an offset with a colon. A fraction of a second is dropped but needs at least one digit, so
// "39.Z" is refused. Outer spaces are trimmed, and t and z may be small.
TEST(Metadata, PdfDates) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"2026-11-20", "D:20261120"},
      {"2026-11-20T04:43:39Z", "D:20261120044339Z"},
      {"2026-11-20T04:43:39.123456z", "D:20261120044339Z"},
      {" 2026-11-20T04:43:39+05:30 ", "D:20261120044339+05'30'"},
      {"2026-11-20t04:43:39-01:00", "D:20261120044339-01'00'"},
      {"2026-11-20T04:43:39", std::nullopt},
      {"2026-11-20 04:43:39Z", std::nullopt},
      {"2026-11-20T04:43:39.Z", std::nullopt},
      {"2026-13-45", "D:20261345"},
      {"26-11-20", std::nullopt},
      {"2026-11-20T04:43:39+0530", std::nullopt},
  };
  for (const auto& [text, pdf] : cases) EXPECT_EQ(format_meta_value(text), pdf) << text;
}

TEST(Metadata, XmpPacket) {
  // Only producer and modified date are set. The creator tool then falls back to the producer, and
  // the modified date serves as MetadataDate too.
  XmpFields f{"Morsund Tavlen 0.8.1", "2026-11-20T04:43:39Z", {}, {}, {}, {}, {}};
  const std::string head =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
      "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
      "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\" xmlns:quelt=\"https://example.test/ns/\">";
  const std::string tail = "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  const std::string basics =
      "<pdf:Producer>Morsund Tavlen 0.8.1</pdf:Producer><xmp:CreatorTool>Morsund Tavlen 0.8.1</xmp:CreatorTool>"
      "<xmp:ModifyDate>2026-11-20T04:43:39Z</xmp:ModifyDate><xmp:MetadataDate>2026-11-20T04:43:39Z</xmp:MetadataDate>";
  EXPECT_EQ(write_xmp_packet(f, "https://example.test/ns/"), head + basics + tail);

  f.producer = "A&B";
  f.creator_tool = "Writer";
  f.created = "yesterday";  // not a date: left out
  f.title = "T<1>";
  // Empty counts as not set here, so no author element is written.
  f.author = "";
  // This one field adds two things: the saved event in the history and the lastSavedBy element.
  // The event names the producer, "A&B", as its agent and not the creator tool "Writer".
  f.last_saved_by = "Ada";
  EXPECT_EQ(write_xmp_packet(f, "https://example.test/ns/"),
            head +
                "<pdf:Producer>A&amp;B</pdf:Producer><xmp:CreatorTool>Writer</xmp:CreatorTool>"
                "<xmp:ModifyDate>2026-11-20T04:43:39Z</xmp:ModifyDate><xmp:MetadataDate>2026-11-20T04:43:39Z</xmp:MetadataDate>"
                "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T&lt;1&gt;</rdf:li></rdf:Alt></dc:title>"
                "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType=\"Resource\"><stEvt:action>saved</stEvt:action>"
                "<stEvt:when>2026-11-20T04:43:39Z</stEvt:when><stEvt:softwareAgent>A&amp;B</stEvt:softwareAgent>"
                "<stEvt:changed>/</stEvt:changed></rdf:li></rdf:Seq></xmpMM:History><quelt:lastSavedBy>Ada</quelt:lastSavedBy>" +
                tail);
}

TEST(Metadata, CoreAndAppProperties) {
  const std::string open =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  // With just the modified date set, title, creator and created are left out, but lastModifiedBy
  // is written even when empty.
  CoreProperties p{"2026-11-20T04:43:39Z", {}, {}, {}, {}};
  EXPECT_EQ(write_core_properties(p),
            open + "<cp:lastModifiedBy></cp:lastModifiedBy><dcterms:modified xsi:type=\"dcterms:W3CDTF\">2026-11-20T04:43:39Z</dcterms:modified></cp:coreProperties>");
  // An empty title is not the same as none: it gives an empty element, unlike the empty author in
  // the XMP packet.
  p.title = "";
  p.creator = "O'Neil";
  // Replaced by the modified date, where the XMP packet leaves out a created value that is not a
  // date.
  p.created = "not a date";
  p.last_modified_by = "Ada";
  EXPECT_EQ(write_core_properties(p),
            open + "<dc:title></dc:title><dc:creator>O&apos;Neil</dc:creator><cp:lastModifiedBy>Ada</cp:lastModifiedBy>"
                   "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2026-11-20T04:43:39Z</dcterms:created>"
                   "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2026-11-20T04:43:39Z</dcterms:modified></cp:coreProperties>");
  EXPECT_EQ(write_app_properties("Morsund Tavlen"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Properties "
            "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
            "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><Application>Morsund "
            "Tavlen</Application></Properties>");
}

// Input that cannot be used gives empty fields and no error. In the unclosed case a complete
// creator comes before the fault and is still not returned, so nothing read up to a fault is kept.
TEST(Metadata, ReadingCoreProperties) {
  const std::string root =
      R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/">)";
  const std::string end = "</cp:coreProperties>";
  struct Case {
    const char* what;
    std::string xml;
    std::string creator, created;
  };
  // The Dublin Core names count through a prefix bound on the root; a binding on the child or a
  // default namespace finds nothing. Of several creators the last with text wins: "BC" replaces
  // "A", and the empty element after it does not clear it.
  const Case cases[] = {
      {"both", R"(<?xml version="1.0"?>)" + root + "<dc:creator> Ada &amp; Bo&#x21; </dc:creator><dcterms:created>2026-01-02T03:04:05Z</dcterms:created>" + end,
       "Ada & Bo!", "2026-01-02T03:04:05Z"},
      {"created not a date", root + "<dcterms:created>yesterday</dcterms:created>" + end, "", ""},
      {"prefix bound on the child", R"(<cp:coreProperties xmlns:cp="x"><dc:creator xmlns:dc="http://purl.org/dc/elements/1.1/">Ada</dc:creator></cp:coreProperties>)", "", ""},
      {"default namespace", R"(<coreProperties xmlns="http://purl.org/dc/elements/1.1/"><creator>Ada</creator></coreProperties>)", "", ""},
      {"later one wins, nested text and CDATA left out",
       root + "<dc:creator>A</dc:creator><dc:creator>B<x>nested</x><![CDATA[cd]]>C</dc:creator><dc:creator/>" + end, "BC", ""},
      {"a document type declaration", "<!DOCTYPE x>" + root + "<dc:creator>Ada</dc:creator>" + end, "", ""},
      {"not well-formed", root + "<dc:creator>Ada</dc:title>" + end, "", ""},
      {"unclosed", root + "<dc:creator>Ada</dc:creator>", "", ""},
      {"unknown entity adds nothing", root + "<dc:creator>A&nbsp;B</dc:creator>" + end, "AB", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = read_core_properties(c.xml);
    EXPECT_EQ(got.creator, c.creator);
    EXPECT_EQ(got.created, c.created);
  }
}
