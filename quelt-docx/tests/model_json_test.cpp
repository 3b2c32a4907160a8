// The model's JSON rules, record by record: both forms, defaults, what the writer leaves
// out, and every failure text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/model.hpp"
#include "model_test_support.hpp"

using namespace quelt::docx;
using quelt::json::Value;
using model_test::records;

namespace {

// EXPECT does not stop the caller, so a text that fails to parse is reported here with its error
// and the test goes on with a null value. Inputs must therefore be valid JSON; a text that is
// meant to fail in the parser belongs in the document_from_text cases instead.
Value parse(std::string_view text) {
  auto v = quelt::json::parse(text);
  EXPECT_TRUE(v.has_value()) << text << ": " << (v ? "" : v.error());
  return v ? *v : Value();
}

// Exactly one of `written` and `error` is set, and the test decides by `written` alone: when it is
// null, reading must fail with `error`. `record` is the key into records(), which gives the
// function that reads and writes that record type.
struct Case {
  const char* record;
  const char* input;
  const char* written;  // nullptr when reading fails
  const char* error;    // the failure text, when reading fails
};

// What `{"kind":"p"}` writes: the 26 keys a Block always carries.
#define BLOCK_P                                                                                                \
  R"({"kind":"p","style":"","align":"","indentEm":0.0,"keepNext":false,"keepTogether":false,"runs":[],)"      \
  R"("ordered":false,"start":0,"items":[],"head":[],"rows":[],"mime":"","data":"","alt":"","widthPx":0.0,)"   \
  R"("heightPx":0.0,"tex":"","omml":"","count":0,"gapMm":0.0,"rule":false,"sidebar":"","sideBlocks":0,)"      \
  R"("sideWidthPct":0.0,"blocks":[]})"
// `extra` must be a string literal that starts with a comma, because the compiler joins it to the
// text before it, right after "blocks". It therefore suits only keys written after "blocks", such
// as tableIndent. A key written earlier needs its whole text spelled out: crop, for example, comes
// between heightPx and tex.
#define BLOCK_P_WITH(extra)                                                                                    \
  R"({"kind":"p","style":"","align":"","indentEm":0.0,"keepNext":false,"keepTogether":false,"runs":[],)"      \
  R"("ordered":false,"start":0,"items":[],"head":[],"rows":[],"mime":"","data":"","alt":"","widthPx":0.0,)"   \
  R"("heightPx":0.0,"tex":"","omml":"","count":0,"gapMm":0.0,"rule":false,"sidebar":"","sideBlocks":0,)"      \
  R"("sideWidthPct":0.0,"blocks":[])" extra "}"
// What both `{}` and `[]` give: a page of 210 by 297 with four margins of 25, and everything else
// empty. Float members are written with a fraction even when whole (210.0), integer members
// without one (numberFrom 0), so a change of a member's type shows up here.
#define EMPTY_DOC                                                                                              \
  R"({"title":"","author":"","page":{"widthMm":210.0,"heightMm":297.0,"margins":[25.0,25.0,25.0,25.0],)"      \
  R"("landscape":false},"header":"","footer":"","pageNumbers":false,"bodyFont":"","bodySizePt":0.0,)"         \
  R"("blocks":[],"numberFrom":0,"differentFirstPage":false,"differentOddEven":false,"importNotes":[]})"
// The members a Run writes even at their defaults. The others, such as noteId, comments,
// citeLocators and picture, are left out while empty, and a case below gives them explicitly empty
// and expects this same text.
#define EMPTY_RUN                                                                                              \
  R"({"text":"","br":false,"b":false,"i":false,"u":false,"strike":false,"sup":false,"sub":false,)"            \
  R"("mono":false,"color":"","highlight":"","sizePt":0.0,"font":"","link":""})"
// A position writes `from` and `offset` even at their defaults but leaves out an empty `align`. A
// Wrap writes two of these, as `h` and `v`, even when its input names neither.
#define POS0 R"({"from":"","offset":0.0})"

// In the array form members go by position, and missing ones take their defaults until a required
// one is reached. The length in the failure is the index of that member: `["bar"]` for a Chart has
// no title, which defaults, and then no columns at index 2, so it reports length 2 although one
// element was given. Null means none for an optional member and is refused for others. Optional
// numbers are written even when zero (numberAt 0), while a plain zero such as tableIndent 0 is
// left out. Unknown keys are ignored.
const Case kCases[] = {
    // ---- Document
    {"Document", "{}", EMPTY_DOC, nullptr},
    {"Document", "[]", EMPTY_DOC, nullptr},
    {"Document", R"({"Title":"x"})", EMPTY_DOC, nullptr},
    {"Document", R"({"page":null})", nullptr, "invalid type: null, expected struct Page"},
    {"Document", R"({"page":7})", nullptr, "invalid type: integer `7`, expected struct Page"},
    {"Document", R"({"lineNumbers":null,"protection":null})", EMPTY_DOC, nullptr},
    {"Document", R"({"numberFrom":2.0})", nullptr, "invalid type: floating point `2.0`, expected i64"},
    {"Document", R"({"bodySizePt":"12"})", nullptr, "invalid type: string \"12\", expected f32"},
    {"Document", R"({"blocks":[{}]})", nullptr, "missing field `kind`"},
    {"Document", R"({"blocks":[5]})", nullptr, "invalid type: integer `5`, expected struct Block"},
    {"Document", R"({"importNotes":null})", nullptr, "invalid type: null, expected a sequence"},
    {"Document", R"(["T","A","2024-01-01T00:00:00Z"])",
     R"({"title":"T","author":"A","created":"2024-01-01T00:00:00Z","page":{"widthMm":210.0,"heightMm":297.0,)"
     R"("margins":[25.0,25.0,25.0,25.0],"landscape":false},"header":"","footer":"","pageNumbers":false,)"
     R"("bodyFont":"","bodySizePt":0.0,"blocks":[],"numberFrom":0,"differentFirstPage":false,)"
     R"("differentOddEven":false,"importNotes":[]})",
     nullptr},
    {"Document",
     R"(["","","","","",[100,200,[1,2,3,4]],"","",false,"","","",0,[],[],[],0,"",false,null,null,false,null,)"
     R"(null,[],[],[],[],[],[],"","",[],[],[],[],[],[],[],[],[],false,"",[],"extra"])",
     nullptr, "invalid length 45, expected fewer elements in array"},
    {"Document", R"({"generator":"g","lastSavedBy":"s","lang":"en-US","numberFormat":"lowerRoman"})",
     R"({"title":"","author":"","generator":"g","lastSavedBy":"s","page":{"widthMm":210.0,"heightMm":297.0,)"
     R"("margins":[25.0,25.0,25.0,25.0],"landscape":false},"header":"","footer":"","pageNumbers":false,)"
     R"("lang":"en-US","bodyFont":"","bodySizePt":0.0,"blocks":[],"numberFrom":0,"numberFormat":"lowerRoman",)"
     R"("differentFirstPage":false,"differentOddEven":false,"importNotes":[]})",
     nullptr},
    {"Document", R"({"tableStyles":[["TableGrid","<w:style/>"]],"headingLists":[[{}]]})",
     R"({"title":"","author":"","page":{"widthMm":210.0,"heightMm":297.0,"margins":[25.0,25.0,25.0,25.0],)"
     R"("landscape":false},"header":"","footer":"","pageNumbers":false,"bodyFont":"","bodySizePt":0.0,)"
     R"("blocks":[],"numberFrom":0,"differentFirstPage":false,"differentOddEven":false,)"
     R"("tableStyles":[["TableGrid","<w:style/>"]],"importNotes":[],)"
     R"("headingLists":[[{"fmt":"","text":"","start":0,"legal":false}]]})",
     nullptr},

    // ---- Block
    {"Block", R"({"kind":"p"})", BLOCK_P, nullptr},
    {"Block", "{}", nullptr, "missing field `kind`"},
    {"Block", "[]", nullptr, "invalid length 0, expected struct Block with 110 elements"},
    {"Block", R"(["rule"])",
     R"({"kind":"rule","style":"","align":"","indentEm":0.0,"keepNext":false,"keepTogether":false,"runs":[],)"
     R"("ordered":false,"start":0,"items":[],"head":[],"rows":[],"mime":"","data":"","alt":"","widthPx":0.0,)"
     R"("heightPx":0.0,"tex":"","omml":"","count":0,"gapMm":0.0,"rule":false,"sidebar":"","sideBlocks":0,)"
     R"("sideWidthPct":0.0,"blocks":[]})",
     nullptr},
    {"Block", "null", nullptr, "invalid type: null, expected struct Block"},
    {"Block",
     R"({"kind":"p","noLineNumbers":false,"rtl":false,"numberOff":false,"unpopulated":false,"tocBreakEnd":false,)"
     R"("numberList":0,"numberLevel":0,"numberStep":0,"tableIndent":0,"levels":0})",
     BLOCK_P, nullptr},
    {"Block", R"({"kind":"p","tableIndent":-720})", BLOCK_P_WITH(R"(,"tableIndent":-720)"), nullptr},
    {"Block", R"({"kind":"table","colWidths":[-1]})", nullptr, "invalid value: integer `-1`, expected u32"},
    {"Block", R"({"kind":"table","colWidths":[1.5]})", nullptr, "invalid type: floating point `1.5`, expected u32"},
    {"Block", R"({"kind":"p","cellMargins":[-1,0,-1,0]})", BLOCK_P_WITH(R"(,"cellMargins":[-1,0,-1,0])"), nullptr},
    {"Block", R"({"kind":"image","crop":[1,2,3]})", nullptr, "invalid length 3, expected an array of length 4"},
    {"Block", R"({"kind":"image","crop":[1,2,3,4,5]})", nullptr, "invalid length 5, expected fewer elements in array"},
    {"Block", R"({"kind":"image","crop":[1,2,3,2.5]})", nullptr, "invalid type: floating point `2.5`, expected i32"},
    {"Block", R"({"kind":"p","crop":null})", BLOCK_P, nullptr},
    {"Block", R"({"kind":"p","crop":[0,0,0,0]})",
     R"({"kind":"p","style":"","align":"","indentEm":0.0,"keepNext":false,"keepTogether":false,"runs":[],)"
     R"("ordered":false,"start":0,"items":[],"head":[],"rows":[],"mime":"","data":"","alt":"","widthPx":0.0,)"
     R"("heightPx":0.0,"crop":[0,0,0,0],"tex":"","omml":"","count":0,"gapMm":0.0,"rule":false,"sidebar":"",)"
     R"("sideBlocks":0,"sideWidthPct":0.0,"blocks":[]})",
     nullptr},
    {"Block", R"({"kind":"p","tableFloat":[["overlap","never"]]})",
     BLOCK_P_WITH(R"(,"tableFloat":[["overlap","never"]])"), nullptr},
    {"Block", R"({"kind":"p","tableFloat":["overlap"]})", nullptr,
     "invalid type: string \"overlap\", expected a tuple of size 2"},
    {"Block", R"({"kind":"p","rowKept":[[3,"cnfStyle=100000000000"]]})",
     BLOCK_P_WITH(R"(,"rowKept":[[3,"cnfStyle=100000000000"]])"), nullptr},
    {"Block", R"({"kind":"p","rowKept":[[-1,"x"]]})", nullptr, "invalid value: integer `-1`, expected u32"},
    {"Block", R"({"kind":"p","rowKept":[[1,"a","b"]]})", nullptr, "invalid length 3, expected fewer elements in array"},
    {"Block", R"({"kind":"p","rowKept":[[1]]})", nullptr, "invalid length 1, expected a tuple of size 2"},
    {"Block", R"({"kind":"p","rowKept":[[]]})", nullptr, "invalid length 0, expected a tuple of size 2"},
    {"Block", R"({"kind":"p","numberAt":0})",
     R"({"kind":"p","style":"","align":"","indentEm":0.0,"keepNext":false,"keepTogether":false,"runs":[],)"
     R"("ordered":false,"start":0,"items":[],"head":[],"rows":[],"mime":"","data":"","alt":"","widthPx":0.0,)"
     R"("heightPx":0.0,"tex":"","omml":"","count":0,"gapMm":0.0,"rule":false,"sidebar":"","sideBlocks":0,)"
     R"("sideWidthPct":0.0,"blocks":[],"numberAt":0})",
     nullptr},
    {"Block", R"({"kind":"p","numberAt":null,"spaceBeforePt":null,"wrap":null})", BLOCK_P, nullptr},
    {"Block", R"({"kind":"list","start":3.0})", nullptr, "invalid type: floating point `3.0`, expected i64"},
    {"Block", R"({"kind":"list","start":1.5})", nullptr, "invalid type: floating point `1.5`, expected i64"},
    {"Block", R"({"kind":"list","start":-0})", nullptr, "invalid type: floating point `-0.0`, expected i64"},
    {"Block", R"({"kind":"list","start":9223372036854775808})", nullptr,
     "invalid value: integer `9223372036854775808`, expected i64"},
    {"Block", R"({"kind":"p","indentEm":1})",
     R"({"kind":"p","style":"","align":"","indentEm":1.0,"keepNext":false,"keepTogether":false,"runs":[],)"
     R"("ordered":false,"start":0,"items":[],"head":[],"rows":[],"mime":"","data":"","alt":"","widthPx":0.0,)"
     R"("heightPx":0.0,"tex":"","omml":"","count":0,"gapMm":0.0,"rule":false,"sidebar":"","sideBlocks":0,)"
     R"("sideWidthPct":0.0,"blocks":[]})",
     nullptr},
    {"Block", R"({"kind":"columns","count":-1})", nullptr, "invalid value: integer `-1`, expected u32"},
    {"Block", R"({"kind":"columns","count":4294967296})", nullptr, "invalid value: integer `4294967296`, expected u32"},
    {"Block", R"({"kind":"p","numberList":-1})", nullptr, "invalid value: integer `-1`, expected u32"},
    {"Block", R"({"kind":"p","tableIndent":2147483648})", nullptr, "invalid value: integer `2147483648`, expected i32"},
    {"Block", R"({"kind":"p","keepNext":1})", nullptr, "invalid type: integer `1`, expected a boolean"},
    {"Block", R"({"kind":"p","runs":null})", nullptr, "invalid type: null, expected a sequence"},
    {"Block", R"({"kind":"p","runs":{}})", nullptr, "invalid type: map, expected a sequence"},
    {"Block", R"({"kind":"p","style":null})", nullptr, "invalid type: null, expected a string"},
    {"Block", R"({"kind":"p","style":[]})", nullptr, "invalid type: sequence, expected a string"},
    {"Block", R"({"kind":"p","style":true})", nullptr, "invalid type: boolean `true`, expected a string"},
    {"Block", R"({"kind":"p","widthPx":"\"a\\\n\t"})", nullptr,
     "invalid type: string \"\\\"a\\\\\\n\\t\", expected f32"},
    {"Block", R"({"kind":"p","gapMm":null})", nullptr, "invalid type: null, expected f32"},
    {"Block", R"({"kind":"p","wrap":{}})", nullptr, "missing field `mode`"},
    {"Block", R"({"kind":"p","rows":[[],{}]})", nullptr, "invalid type: map, expected a sequence"},
    // the first bad key in byte order wins; a bad value wins over a missing `kind`
    {"Block", R"({"style":2,"align":1})", nullptr, "invalid type: integer `1`, expected a string"},
    {"Block", R"({"style":2})", nullptr, "invalid type: integer `2`, expected a string"},
    {"Block", R"({"kind":"sideways","Style":"Heading1"})",
     R"({"kind":"sideways","style":"","align":"","indentEm":0.0,"keepNext":false,"keepTogether":false,"runs":[],)"
     R"("ordered":false,"start":0,"items":[],"head":[],"rows":[],"mime":"","data":"","alt":"","widthPx":0.0,)"
     R"("heightPx":0.0,"tex":"","omml":"","count":0,"gapMm":0.0,"rule":false,"sidebar":"","sideBlocks":0,)"
     R"("sideWidthPct":0.0,"blocks":[]})",
     nullptr},
    {"Block", R"({"kind":"p","wordNumbering":{"level":3}})", BLOCK_P, nullptr},

    // ---- Run and Locator
    {"Run", "{}", EMPTY_RUN, nullptr},
    {"Run", "[]", EMPTY_RUN, nullptr},
    {"Run", R"({"noProof":false,"hidden":false,"rtl":false,"caps":false,"smallCaps":false,"lang":"","kept":"",)"
            R"("noteId":"","fldForm":"","comments":[],"citeLocators":{},"picture":null})",
     EMPTY_RUN, nullptr},
    {"Run", R"({"sizePt":11})",
     R"({"text":"","br":false,"b":false,"i":false,"u":false,"strike":false,"sup":false,"sub":false,)"
     R"("mono":false,"color":"","highlight":"","sizePt":11.0,"font":"","link":""})",
     nullptr},
    {"Run", R"({"sizePt":0.1})",
     R"({"text":"","br":false,"b":false,"i":false,"u":false,"strike":false,"sup":false,"sub":false,)"
     R"("mono":false,"color":"","highlight":"","sizePt":0.1,"font":"","link":""})",
     nullptr},
    {"Run", R"({"sizePt":null})", nullptr, "invalid type: null, expected f32"},
    {"Run", R"({"text":null})", nullptr, "invalid type: null, expected a string"},
    {"Run", R"({"b":null})", nullptr, "invalid type: null, expected a boolean"},
    {"Run", R"({"comments":[1]})", nullptr, "invalid type: integer `1`, expected a string"},
    {"Run", R"({"citeLocators":null})", nullptr, "invalid type: null, expected a map"},
    {"Run", R"({"citeLocators":[]})", nullptr, "invalid type: sequence, expected a map"},
    {"Run", R"({"citeLocators":{"a":5}})", nullptr, "invalid type: integer `5`, expected struct Locator"},
    {"Run", R"({"citeLocators":{"a":{}}})", nullptr, "missing field `locator`"},
    {"Run", R"({"cite":"b a","citeLocators":{"b":{"locator":"2"},"a":["1","page"]}})",
     R"({"text":"","br":false,"b":false,"i":false,"u":false,"strike":false,"sup":false,"sub":false,)"
     R"("mono":false,"color":"","highlight":"","sizePt":0.0,"font":"","link":"","cite":"b a",)"
     R"("citeLocators":{"a":{"locator":"1","label":"page"},"b":{"locator":"2","label":""}}})",
     nullptr},
    {"Run", R"({"picture":{"mime":"image/png","data":"AA=="},"br":true,"noteId":"wf1"})",
     R"({"text":"","br":true,"b":false,"i":false,"u":false,"strike":false,"sup":false,"sub":false,)"
     R"("mono":false,"color":"","highlight":"","sizePt":0.0,"font":"","link":"","noteId":"wf1",)"
     R"("picture":{"mime":"image/png","data":"AA==","widthPx":0.0,"heightPx":0.0}})",
     nullptr},
    {"Locator", R"({"locator":"p. 4"})", R"({"locator":"p. 4","label":""})", nullptr},
    {"Locator", "{}", nullptr, "missing field `locator`"},
    {"Locator", "[]", nullptr, "invalid length 0, expected struct Locator with 2 elements"},
    {"Locator", R"(["12","chapter","x"])", nullptr, "invalid length 3, expected fewer elements in array"},

    // ---- Section, Page, LineNumbers, SectionDirection
    {"Section", R"({"id":"ws1","break":"nextPage"})",
     R"({"id":"ws1","break":"nextPage","differentFirstPage":false,"hidden":false})", nullptr},
    {"Section", R"({"id":"ws1"})", nullptr, "missing field `break`"},
    {"Section", "{}", nullptr, "missing field `id`"},
    {"Section", R"(["ws1"])", nullptr, "invalid length 1, expected struct Section with 11 elements"},
    {"Section", R"({"id":"ws1","break":"x","restart":1.5})", nullptr,
     "invalid type: floating point `1.5`, expected i64"},
    {"Section", R"({"id":"ws1","break":"sideways","restart":-3,"format":"upperLetter"})",
     R"({"id":"ws1","break":"sideways","restart":-3,"format":"upperLetter","differentFirstPage":false,)"
     R"("hidden":false})",
     nullptr},
    {"Section", R"({"id":"s","break":"continuous","direction":{},"noLineNumbers":true,"lineNumbers":{}})",
     R"({"id":"s","break":"continuous","differentFirstPage":false,"hidden":false,"lineNumbers":{"countBy":0},)"
     R"("noLineNumbers":true,"direction":{}})",
     nullptr},
    {"Section", R"({"id":"s","break":"nextPage","lineNumbers":null,"page":null,"direction":null})",
     R"({"id":"s","break":"nextPage","differentFirstPage":false,"hidden":false})", nullptr},
    {"Section", R"(["s","oddPage",null,"",true,true,[["header"]],[100,200.5,[1,2,3,4],true]])",
     R"({"id":"s","break":"oddPage","differentFirstPage":true,"hidden":true,)"
     R"("furniture":[{"role":"header","blocks":[]}],)"
     R"("page":{"widthMm":100.0,"heightMm":200.5,"margins":[1.0,2.0,3.0,4.0],"landscape":true}})",
     nullptr},
    {"Page", R"({"widthMm":210,"heightMm":297})", nullptr, "missing field `margins`"},
    {"Page", R"({"widthMm":210,"heightMm":297,"margins":[20,20,20]})",
     R"({"widthMm":210.0,"heightMm":297.0,"margins":[20.0,20.0,20.0],"landscape":false})", nullptr},
    {"Page", "[210,297]", nullptr, "invalid length 2, expected struct Page with 4 elements"},
    {"Page", "[210,297,[0,0,0,0]]",
     R"({"widthMm":210.0,"heightMm":297.0,"margins":[0.0,0.0,0.0,0.0],"landscape":false})", nullptr},
    {"Page", R"({"widthMm":null,"heightMm":297,"margins":[]})", nullptr, "invalid type: null, expected f32"},
    {"LineNumbers", "{}", R"({"countBy":0})", nullptr},
    {"LineNumbers", "[]", R"({"countBy":0})", nullptr},
    {"LineNumbers", R"({"countBy":40000,"start":0,"distance":null,"restart":"newPage"})",
     R"({"countBy":40000,"start":0,"restart":"newPage"})", nullptr},
    {"LineNumbers", R"({"start":-1})", nullptr, "invalid value: integer `-1`, expected u32"},
    {"SectionDirection", "{}", "{}", nullptr},
    {"SectionDirection", "[]", "{}", nullptr},
    {"SectionDirection", R"([true,"tbRl","docGrid=lines"])",
     R"({"bidi":true,"textDirection":"tbRl","kept":"docGrid=lines"})", nullptr},

    // ---- Furniture and Note
    {"Furniture", R"({"role":"header"})", R"({"role":"header","blocks":[]})", nullptr},
    {"Furniture", R"(["footer"])", R"({"role":"footer","blocks":[]})", nullptr},
    {"Furniture", "{}", nullptr, "missing field `role`"},
    {"Furniture", "[]", nullptr, "invalid length 0, expected struct Furniture with 2 elements"},
    {"Furniture", R"({"role":"header","blocks":null})", nullptr, "invalid type: null, expected a sequence"},
    {"Note", R"({"id":"wf1","kind":"side"})", R"({"id":"wf1","kind":"side","runs":[]})", nullptr},
    {"Note", R"({"id":"wf1"})", nullptr, "missing field `kind`"},
    {"Note", R"(["wf1"])", nullptr, "invalid length 1, expected struct Note with 3 elements"},
    {"Note", R"(["wf1","foot"])", R"({"id":"wf1","kind":"foot","runs":[]})", nullptr},

    // ---- Change, Thread, Reply
    {"Change", R"({"id":"wt7","kind":"del"})", R"({"id":"wt7","kind":"del","author":"","at":""})", nullptr},
    {"Change", R"({"id":"wt7"})", nullptr, "missing field `kind`"},
    {"Change", R"(["wt7","moveTo","A","2026-01-01T00:00:00Z","move1"])",
     R"({"id":"wt7","kind":"moveTo","author":"A","at":"2026-01-01T00:00:00Z","move":"move1"})", nullptr},
    {"Change", R"(["wt7","moveTo","A","2026-01-01T00:00:00Z","move1","x"])", nullptr,
     "invalid length 6, expected fewer elements in array"},
    {"Thread", R"({"id":"wc1"})", R"({"id":"wc1","author":"","at":"","text":"","replies":[],"resolved":false})",
     nullptr},
    {"Thread", R"({"id":"wc1","para":"1a2b3c4d","replies":[["wc2"]]})",
     R"({"id":"wc1","author":"","at":"","text":"","replies":[{"id":"wc2","author":"","at":"","text":""}],)"
     R"("resolved":false,"para":"1a2b3c4d"})",
     nullptr},
    {"Thread", R"({"author":"x"})", nullptr, "missing field `id`"},
    {"Thread", R"({"id":"c","resolved":"true"})", nullptr, "invalid type: string \"true\", expected a boolean"},
    {"Thread", R"({"id":"c","replies":null})", nullptr, "invalid type: null, expected a sequence"},
    {"Thread", "[]", nullptr, "invalid length 0, expected struct Thread with 7 elements"},
    {"Reply", R"({"id":"r","para":"00000010"})", R"({"id":"r","author":"","at":"","text":"","para":"00000010"})",
     nullptr},
    {"Reply", "{}", nullptr, "missing field `id`"},
    {"Reply", "[]", nullptr, "invalid length 0, expected struct Reply with 5 elements"},

    // ---- Cell and SdtLayer
    {"Cell", "{}", R"({"runs":[],"head":false,"align":"","colspan":0,"rowspan":0})", nullptr},
    {"Cell", "[]", R"({"runs":[],"head":false,"align":"","colspan":0,"rowspan":0})", nullptr},
    {"Cell", R"({"colspan":-1})", nullptr, "invalid value: integer `-1`, expected u32"},
    {"Cell", R"({"head":null})", nullptr, "invalid type: null, expected a boolean"},
    {"Cell", R"({"margins":[0,2.5]})", nullptr, "invalid type: floating point `2.5`, expected i32"},
    {"Cell", R"({"underBorders":[[],["nil","","single:8:FF0000",""]],"rowspan":3,"borders":["thick"]})",
     R"({"runs":[],"head":false,"align":"","colspan":0,"rowspan":3,"borders":["thick"],)"
     R"("underBorders":[[],["nil","","single:8:FF0000",""]]})",
     nullptr},
    {"Cell", R"({"blocks":[{"kind":"table","rows":[[{"blocks":[["p"]]}]]}]})",
     R"({"runs":[],"head":false,"align":"","colspan":0,"rowspan":0,"blocks":[)"
     R"({"kind":"table","style":"","align":"","indentEm":0.0,"keepNext":false,"keepTogether":false,"runs":[],)"
     R"("ordered":false,"start":0,"items":[],"head":[],"rows":[[{"runs":[],"head":false,"align":"","colspan":0,)"
     R"("rowspan":0,"blocks":[)" BLOCK_P R"(]}]],"mime":"","data":"","alt":"","widthPx":0.0,"heightPx":0.0,)"
     R"("tex":"","omml":"","count":0,"gapMm":0.0,"rule":false,"sidebar":"","sideBlocks":0,"sideWidthPct":0.0,)"
     R"("blocks":[]}]})",
     nullptr},
    {"SdtLayer", "{}", R"({"id":"","pr":""})", nullptr},
    {"SdtLayer", R"(["sdt1"])", R"({"id":"sdt1","pr":""})", nullptr},

    // ---- Item, TabStop, TocLine, HeadingLevel
    {"Item", "{}", R"({"runs":[],"level":0})", nullptr},
    {"Item", R"({"level":-1})", nullptr, "invalid value: integer `-1`, expected u32"},
    {"Item", R"({"spaceBeforePt":null,"hangPt":0.5,"tabs":[[720,"left"]]})",
     R"({"runs":[],"level":0,"hangPt":0.5,"tabs":[{"pos":720,"kind":"left"}]})", nullptr},
    {"TabStop", "{}", R"({"pos":0,"kind":""})", nullptr},
    {"TabStop", R"({"pos":-360,"kind":"left"})", R"({"pos":-360,"kind":"left"})", nullptr},
    {"TabStop", R"({"pos":12.5})", nullptr, "invalid type: floating point `12.5`, expected i32"},
    {"TocLine", "{}", R"({"level":0,"text":""})", nullptr},
    {"TocLine", R"({"level":2,"text":"A\t3","breakBefore":false,"anchor":"_Toc1"})",
     R"({"level":2,"text":"A\t3","anchor":"_Toc1"})", nullptr},
    {"HeadingLevel", "{}", R"({"fmt":"","text":"","start":0,"legal":false})", nullptr},
    {"HeadingLevel", R"({"left":0,"hanging":0,"restart":null})", R"({"fmt":"","text":"","start":0,"legal":false})",
     nullptr},
    {"HeadingLevel", R"({"restart":0,"left":-360,"hanging":360})",
     R"({"fmt":"","text":"","start":0,"legal":false,"left":-360,"hanging":360,"restart":0})", nullptr},
    {"HeadingLevel", R"({"start":1.5})", nullptr, "invalid type: floating point `1.5`, expected i64"},

    // ---- StyleLook, Protection, KeptSettings
    {"StyleLook", R"({"style":"Heading1"})", R"({"style":"Heading1"})", nullptr},
    {"StyleLook", R"({"style":"Body","bold":false,"italic":null})", R"({"style":"Body","bold":false})", nullptr},
    {"StyleLook", "{}", nullptr, "missing field `style`"},
    {"StyleLook", "[]", nullptr, "invalid length 0, expected struct StyleLook with 13 elements"},
    {"Protection", "{}", R"({"edit":"","enforced":false})", nullptr},
    {"Protection", "[]", R"({"edit":"","enforced":false})", nullptr},
    {"Protection", R"({"kept":[["w:hash","a","b"]]})", nullptr, "invalid length 3, expected fewer elements in array"},
    {"Protection", R"({"edit":"readOnly","kept":[["w:hash","a b"]]})",
     R"({"edit":"readOnly","enforced":false,"kept":[["w:hash","a b"]]})", nullptr},
    {"KeptSettings", "{}", R"({"attrs":[],"items":[]})", nullptr},

    // ---- Picture, Turn, Wrap, Pos, PageBox
    {"Picture", R"({"mime":"image/png"})", nullptr, "missing field `data`"},
    {"Picture", "{}", nullptr, "missing field `mime`"},
    {"Picture", R"({"Mime":"image/png","data":""})", nullptr, "missing field `mime`"},
    {"Picture", R"({"mime":"image/png","data":""})",
     R"({"mime":"image/png","data":"","widthPx":0.0,"heightPx":0.0})", nullptr},
    {"Picture", R"(["image/png"])", nullptr, "invalid length 1, expected struct Picture with 11 elements"},
    {"Picture", R"({"mime":"m","data":"d","widthPx":120,"heightPx":120.0,"turn":{}})",
     R"({"mime":"m","data":"d","widthPx":120.0,"heightPx":120.0,"turn":{"rot":0}})", nullptr},
    {"Picture", R"({"mime":"m","data":"d","turn":[5400000,true],"crop":null})",
     R"({"mime":"m","data":"d","widthPx":0.0,"heightPx":0.0,"turn":{"rot":5400000,"flipH":true}})", nullptr},
    {"Picture", R"({"mime":"m","data":"d","turn":[1,false,false,true]})", nullptr,
     "invalid length 4, expected fewer elements in array"},
    {"Turn", "[]", R"({"rot":0})", nullptr},
    {"Turn", R"({"rot":-5400000})", R"({"rot":-5400000})", nullptr},
    {"Turn", R"({"rot":"x"})", nullptr, "invalid type: string \"x\", expected i32"},
    {"Wrap", "{}", nullptr, "missing field `mode`"},
    {"Wrap", "[]", nullptr, "invalid length 0, expected struct Wrap with 6 elements"},
    {"Wrap", R"(["front"])",
     R"({"mode":"front","dist":[0.0,0.0,0.0,0.0],"h":)" POS0 R"(,"v":)" POS0 R"(})", nullptr},
    {"Wrap", R"({"mode":"square","dist":[1,2,3]})", nullptr, "invalid length 3, expected an array of length 4"},
    {"Wrap", R"({"mode":"square","dist":[1,2,3,4,5]})", nullptr, "invalid length 5, expected fewer elements in array"},
    {"Wrap", R"({"mode":"square","h":null})", nullptr, "invalid type: null, expected struct Pos"},
    {"Wrap", R"({"mode":"tight","side":"both","dist":[1.5,0,0,1e-7],"h":["page","center"],"v":{"offset":-12.25}})",
     R"({"mode":"tight","side":"both","dist":[1.5,0.0,0.0,1e-7],"h":{"from":"page","align":"center",)"
     R"("offset":0.0},"v":{"from":"","offset":-12.25}})",
     nullptr},
    {"Pos", "{}", POS0, nullptr},
    {"PageBox", "{}", R"({"align":"","valign":"","sizePt":0.0,"color":"","bold":false})", nullptr},
    {"PageBox", "[]", R"({"align":"","valign":"","sizePt":0.0,"color":"","bold":false})", nullptr},

    // ---- Shape, ShapeRel, Chart, KeptPart, KeptRel
    {"Shape", "{}", R"({"id":""})", nullptr},
    {"Shape", "[]", R"({"id":""})", nullptr},
    {"Shape", R"({"id":"shape1","rels":[["rId1","t","media/a.png",false]],"media":[["a.png","image/png","AA=="]]})",
     R"({"id":"shape1","rels":[{"id":"rId1","type":"t","target":"media/a.png"}],)"
     R"("media":[{"name":"a.png","contentType":"image/png","data":"AA=="}]})",
     nullptr},
    {"ShapeRel", R"({"id":"r","type":"t"})", nullptr, "missing field `target`"},
    {"ShapeRel", "{}", nullptr, "missing field `id`"},
    {"ShapeRel", R"({"id":"r","type":"t","target":"x","external":true})",
     R"({"id":"r","type":"t","target":"x","external":true})", nullptr},
    {"Chart", R"({"type":"bar","columns":[]})", nullptr, "missing field `rows`"},
    {"Chart", R"({"type":"bar","columns":null,"rows":[]})", nullptr, "invalid type: null, expected a sequence"},
    {"Chart", R"({"type":"bar","columns":["Category"],"rows":[["a",12]]})", nullptr,
     "invalid type: integer `12`, expected a string"},
    {"Chart", R"(["bar"])", nullptr, "invalid length 2, expected struct Chart with 5 elements"},
    {"Chart", R"(["bar","t"])", nullptr, "invalid length 2, expected struct Chart with 5 elements"},
    {"Chart", R"(["bar","t",[]])", nullptr, "invalid length 3, expected struct Chart with 5 elements"},
    {"Chart", R"({"type":"pie","columns":["Category","Series 1"],"rows":[["a","1.5"]]})",
     R"({"type":"pie","title":"","columns":["Category","Series 1"],"rows":[["a","1.5"]]})", nullptr},
    {"Chart", R"(["line","",["C","S"],[["a","1"]],20000])",
     R"({"type":"line","title":"","columns":["C","S"],"rows":[["a","1"]],"rowsInFile":20000})", nullptr},
    {"KeptPart", R"({"name":"docProps/custom.xml","data":"AA=="})",
     R"({"name":"docProps/custom.xml","contentType":"","data":"AA=="})", nullptr},
    {"KeptPart", "{}", nullptr, "missing field `name`"},
    {"KeptPart", R"(["n"])", nullptr, "invalid length 2, expected struct KeptPart with 3 elements"},
    {"KeptPart", R"(["n","ct"])", nullptr, "invalid length 2, expected struct KeptPart with 3 elements"},
    {"KeptPart", "[]", nullptr, "invalid length 0, expected struct KeptPart with 3 elements"},
    {"KeptRel", R"({"from":"x","id":"i","type":"t"})", nullptr, "missing field `target`"},
    {"KeptRel", "{}", nullptr, "missing field `from`"},
    {"KeptRel", R"(["elsewhere","rId9","t","custom.xml"])",
     R"({"from":"elsewhere","id":"rId9","type":"t","target":"custom.xml"})", nullptr},
};

// Reads the case's input, compares what is written or the failure, and, on success,
// reads the written text back: it must give the same text again.
TEST(ModelJson, RecordsReadWriteAndFailAsTheRulesSay) {
  for (const auto& c : kCases) {
    // Every case fails on the same few lines below, so the trace is what tells which record and
    // input a failure belongs to.
    SCOPED_TRACE(std::string(c.record) + " " + c.input);
    // at() throws for a name that records() does not hold, so a misspelt record fails the test
    // instead of being passed over.
    const auto& rw = records().at(c.record);
    // One call both reads the value into the record and writes it out again, so `got` is either
    // the written text or the reader's failure.
    auto got = rw(parse(c.input));
    if (c.written) {
      // ASSERT leaves the whole test, not just this case, so the cases after the first one to get
      // here are not run. It is needed because the next line reads the value, which is there only
      // on success.
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(*got, c.written);
      // Reads the output, not the input, a second time. The two may differ, as when `[]` becomes a
      // full object or an empty member is dropped, but the written form must be stable: whatever
      // the writer leaves out has to be what the reader fills in by default.
      auto again = rw(parse(*got));
      ASSERT_TRUE(again.has_value()) << again.error();
      EXPECT_EQ(*again, *got);
    } else {
      // The text after << is evaluated only when the assertion fails, that is, when reading
      // succeeded, so `*got` is there to print.
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

TEST(ModelJson, ObjectReadersRefuseOtherValuesWithTheRecordName) {
  EXPECT_EQ(page_from_json(Value(5)).error(), "invalid type: integer `5`, expected struct Page");
  // The two forms have separate readers, each of which takes only its own shape. An object given
  // to the array reader is refused as a map, just as an array given to block_from_json is refused
  // as a sequence; the `_from_value` readers are the ones that accept both.
  EXPECT_EQ(page_from_json_array(Value::object()).error(), "invalid type: map, expected struct Page");
  EXPECT_EQ(block_from_json(Value::array()).error(), "invalid type: sequence, expected struct Block");
  // An empty array is enough here because every PageBox member has a default. Page, in contrast,
  // needs its first three members and would fail on the same input.
  EXPECT_TRUE(page_box_from_json_array(Value::array()).has_value());
}

TEST(ModelJson, DefaultsOfMissingMembers) {
  auto doc = document_from_value(parse("{}"));
  ASSERT_TRUE(doc);
  // Compares with a value-initialized Document, so the reader's defaults and the defaults in the
  // type itself must be changed together.
  EXPECT_EQ(*doc, Document{});
  EXPECT_EQ(doc->page, default_page());
  EXPECT_EQ(doc->page.margins, (std::vector<float>{25, 25, 25, 25}));

  auto block = block_from_value(parse(R"({"kind":"p"})"));
  ASSERT_TRUE(block);
  // `kind` has no default in JSON, so it is set by hand here. Everything else must match what
  // new_block gives, which ties the reader's defaults to that function.
  Block expected = new_block();
  expected.kind = "p";
  EXPECT_EQ(*block, expected);
  // Checks that the optional members are truly unset, not set to a zero value. The writer shows
  // the difference: a numberAt of 0 is written out, while an unset one is left out.
  EXPECT_FALSE(block->outline || block->wrap || block->crop || block->turn || block->spaceBeforePt ||
               block->numberAt || block->tableLook || block->shape || block->chartPart || block->pageBox ||
               block->wordNumbering);

  auto run = run_from_value(parse("{}"));
  ASSERT_TRUE(run);
  EXPECT_EQ(*run, new_run());
  // Closes the circle for runs: the text written for an untouched run, with its defaults spelled
  // out, must read back as an untouched run.
  std::string empty_run;
  run_to_json(new_run(), empty_run);
  EXPECT_EQ(*run_from_value(parse(empty_run)), new_run());
}

TEST(ModelJson, NonFiniteFloatsAreWrittenAsNullAndRefusedOnTheWayBack) {
  Block b = new_block();
  b.kind = "columns";
  // JSON has no form for NaN or infinity, so the writer puts null in the number's place. gapMm is
  // not optional, so the reader then refuses that null: such a block can be written but not read
  // back.
  b.gapMm = std::numeric_limits<float>::quiet_NaN();
  std::string out;
  block_to_json(b, out);
  EXPECT_NE(out.find(R"("gapMm":null)"), std::string::npos);
  EXPECT_EQ(block_from_value(parse(out)).error(), "invalid type: null, expected f32");

  // beyond the 32-bit range a number reads as infinite
  auto big = run_from_value(parse(R"({"sizePt":1e39})"));
  // Reading succeeds although 1e39 is above the largest float, about 3.4e38: the value becomes
  // infinite without an error. The loss shows only later, when the run is written as null and
  // refused on the next read.
  ASSERT_TRUE(big);
  // The same string serves each record in turn, so it is emptied first; otherwise the search could
  // find text left by the record before.
  out.clear();
  run_to_json(*big, out);
  EXPECT_NE(out.find(R"("sizePt":null)"), std::string::npos);
  EXPECT_EQ(run_from_value(parse(out)).error(), "invalid type: null, expected f32");

  Item item;
  // An optional member that is set to infinity is still set, so it is written as null rather than
  // left out. On the way back null means none, so unlike gapMm it is lost without a failure.
  item.indentPt = std::numeric_limits<float>::infinity();
  out.clear();
  item_to_json(item, out);
  EXPECT_EQ(out, R"({"runs":[],"level":0,"indentPt":null})");
  // null for an optional member reads as none: the item comes back without an indent
  EXPECT_FALSE(item_from_value(parse(out))->indentPt);

  Wrap w;
  w.mode = "front";
  // `dist` holds doubles, not floats, and follows the same rule: only the bad entry turns into
  // null and its neighbours keep their places, so the array still has four entries.
  w.dist[1] = -std::numeric_limits<double>::infinity();
  out.clear();
  wrap_to_json(w, out);
  EXPECT_EQ(out, R"({"mode":"front","dist":[0.0,null,0.0,0.0],"h":)" POS0 R"(,"v":)" POS0 R"(})");
}

TEST(ModelJson, Float32MembersKeepTheNearestFloatAndItsShortestForm) {
  struct F {
    const char* in;
    float value;
    const char* out;
  };
  // 16777217 is 2^24 + 1, which a float cannot hold; it lies halfway between two floats and goes
  // to the even one, 16777216. 3.4028234663852886e38 is the largest float, whose shortest form
  // that reads back the same is 3.4028235e38. -1e-50 is too small for a float and becomes zero,
  // but keeps its sign.
  const F cases[] = {
      {"12", 12.0f, "12.0"},
      {"0.1", 0.1f, "0.1"},
      {"-0.0", -0.0f, "-0.0"},
      {"16777217", 16777216.0f, "16777216.0"},
      {"3.4028234663852886e38", 3.4028235e38f, "3.4028235e38"},
      {"1e-7", 1e-7f, "1e-7"},
      {"-1e-50", -0.0f, "-0.0"},
  };
  for (const auto& c : cases) {
    auto r = run_from_value(parse(std::string(R"({"sizePt":)") + c.in + "}"));
    ASSERT_TRUE(r) << c.in;
    EXPECT_EQ(r->sizePt, c.value) << c.in;
    // -0.0f == 0.0f is true, so the comparison above cannot see a lost minus sign. Only signbit
    // tells the two zeros apart.
    EXPECT_EQ(std::signbit(r->sizePt), std::signbit(c.value)) << c.in;
    std::string out;
    run_to_json(*r, out);
    // The closing comma pins the end of the number. Without it, "0.1" would also be found in a
    // longer form such as 0.10000000149011612, and the check for the shortest form would mean
    // nothing.
    EXPECT_NE(out.find(std::string(R"("sizePt":)") + c.out + ","), std::string::npos) << out;
  }
}

TEST(ModelJson, TextsAreEscapedAndCarriedByteForByte) {
  quelt::docx::Run r;
  // Covers the quote, the backslash, control bytes with and without a short escape, the byte 0x7f,
  // and characters of two and four UTF-8 bytes. When editing, keep in mind that a \x escape takes
  // in every hex digit after it: a letter from a to f put right behind \x7f would become part of
  // that escape.
  r.text = "a\"b\\c\n\t\x01\x1f\x7f \xc3\xa9 \xf0\x9d\x84\x9e";
  std::string out;
  run_to_json(r, out);
  const std::string expected = "{\"text\":\"a\\\"b\\\\c\\n\\t\\u0001\\u001f\x7f \xc3\xa9 \xf0\x9d\x84\x9e\",\"br\"";
  EXPECT_EQ(out.substr(0, expected.size()), expected);
  EXPECT_EQ(run_from_value(parse(out))->text, r.text);
}

// A record read from JSON text directly: a key met twice in one object is refused, and
// keys are visited in the order the text gives them.
TEST(ModelJson, TextReadingRefusesRepeatedMembers) {
  // A null `error` means that the text must read without a failure.
  struct T {
    const char* text;
    const char* error;
  };
  // Only a record's known members may not repeat: the unknown key x may, and so may an id inside
  // citeLocators, since that is a map and not a record. The pair with align and style fails on
  // whichever comes first in the text. In the table above, which goes through a parsed value,
  // align is reported for the same two keys even when style comes first.
  const T cases[] = {
      {R"({"title":"a","title":"b"})", "duplicate field `title`"},
      {R"({"blocks":[{"kind":"p","runs":[],"kind":"list"}]})", "duplicate field `kind`"},
      {R"({"blocks":[{"align":1,"style":2}]})", "invalid type: integer `1`, expected a string"},
      {R"({"blocks":[{"style":2,"align":1}]})", "invalid type: integer `2`, expected a string"},
      {R"({"x":1,"x":[]})", nullptr},
      {R"({"blocks":[{"kind":"p","runs":[{"cite":"a","citeLocators":{"a":{"locator":"1"},"a":{"locator":"2"}}}]}]})",
       nullptr},
      {"{", "EOF while parsing an object at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto doc = document_from_text(c.text);
    if (c.error) {
      ASSERT_FALSE(doc) << c.text;
      EXPECT_EQ(doc.error(), c.error) << c.text;
    } else {
      ASSERT_TRUE(doc) << c.text << ": " << doc.error();
    }
  }
  auto doc = document_from_text(
      R"({"blocks":[{"kind":"p","runs":[{"citeLocators":{"a":{"locator":"1"},"a":{"locator":"2"}}}]}]})");
  // In a map the later entry replaces the earlier one, so the locator is "2", not "1".
  EXPECT_EQ(doc->blocks[0].runs[0].citeLocators.at("a").locator, "2");
  // The usual parse keeps the last of repeated keys instead.
  auto parsed = document_from_value(parse(R"({"blocks":[{"kind":"p","kind":"list"}]})"));
  ASSERT_TRUE(parsed);
  // The repeated key is settled by the parser before the reader sees the value, so no duplicate is
  // left to refuse. The same text given to document_from_text would fail.
  EXPECT_EQ(parsed->blocks[0].kind, "list");
}

// Builds a chain of `depth` blocks, each holding the next: depth 1 is a lone block without
// children. The next block sits either in `blocks` or, with through_cells, in the `blocks` of a
// table cell, the two ways in which this test nests blocks.
Value nested_blocks(int depth, bool through_cells) {
  Value b = Value::object();
  b.push("kind", "p");
  if (depth > 1) {
    Value inner = nested_blocks(depth - 1, through_cells);
    if (through_cells) {
      Value cell = Value::object();
      cell.push("blocks", Value::array({std::move(inner)}));
      // Two arrays around the cell: the outer one is the list of rows, the inner one a single row
      // of cells.
      b.push("rows", Value::array({Value::array({std::move(cell)})}));
    } else {
      b.push("blocks", Value::array({std::move(inner)}));
    }
  }
  return b;
}

TEST(ModelJson, BlocksNestAtMostSixtyFourDeep) {
  // Both routes must count towards the same limit. If nesting through cells were not counted,
  // tables within tables could recurse without bound even though plain nesting was stopped.
  for (bool cells : {false, true}) {
    // The limit itself is still accepted and one more is refused, so a shift by one in the
    // reader's count fails one of these two lines.
    EXPECT_TRUE(block_from_value(nested_blocks(kMaxBlockDepth, cells)));
    EXPECT_EQ(block_from_value(nested_blocks(kMaxBlockDepth + 1, cells)).error(), "recursion limit exceeded");
    Value doc = Value::object();
    doc.push("blocks", Value::array({nested_blocks(kMaxBlockDepth + 1, cells)}));
    // The same failure must come out of the document reader with its text unchanged and without
    // the place where it happened.
    EXPECT_EQ(document_from_value(doc).error(), "recursion limit exceeded");
  }
}

// Five bytes of JSON make a Block of kilobytes: the records of one reading are bounded.
TEST(ModelJson, RecordsOfOneReadingAreBounded) {
  // The division rounds down, so adding one gives the smallest number of blocks whose records
  // alone pass the limit. With a limit of 1000 and records of 300 bytes, 1000 / 300 + 1 = 4, and 4
  // * 300 = 1200. The count follows sizeof(Block) when members are added or removed.
  const std::size_t n = kMaxRecordBytes / sizeof(Block) + 1;
  // The shortest form of a block, an array holding only its kind. The input stays small beside the
  // records it asks for, which is why the limit has to count records and not the length of the
  // text.
  std::vector<Value> blocks(n, Value::array({Value("p")}));
  Value doc = Value::object();
  // Moved, since the list holds a great many values and a copy would double the memory this test
  // needs.
  doc.push("blocks", Value::array(std::move(blocks)));
  EXPECT_EQ(document_from_value(doc).error(), "document too large: its records would take more than 1 GiB");
}

TEST(ModelJson, ListsOfAnnouncedLengthReadInFull) {
  std::string text = R"({"blocks":[)";
  // Without the std::string the sum would add two plain character pointers, which does not
  // compile. The comma goes before each entry but the first, as JSON allows none at the end.
  for (int i = 0; i < 10000; ++i) text += (i ? "," : "") + std::string(R"(["p"])");
  text += "]}";
  auto doc = document_from_value(parse(text));
  ASSERT_TRUE(doc);
  // The full count must arrive, however much room the reader sets aside in advance. 10,000 blocks
  // stay far below the limit on records, so this list must not be refused.
  EXPECT_EQ(doc->blocks.size(), 10000u);
}

TEST(ModelJson, KeyMatchersAreExactAndCaseSensitive) {
  // A matcher gives the key's number within its record, or -1 when there is no match. A different
  // case, a known key with a letter added and the empty string are all misses; the reader treats
  // such keys as unknown and passes over them.
  EXPECT_EQ(document_json_key("title"), 0);
  EXPECT_EQ(document_json_key("keptCharts"), 37);
  EXPECT_EQ(document_json_key("Title"), -1);
  EXPECT_EQ(document_json_key("titles"), -1);
  EXPECT_EQ(document_json_key(""), -1);
  EXPECT_EQ(block_json_key("kind"), 0);
  EXPECT_EQ(block_json_key("pageBox"), 91);
  // The member exists in Block but has no JSON key. That is why the table's case with a
  // wordNumbering object reads as a plain paragraph, and why the deep copy tests have to set it
  // directly.
  EXPECT_EQ(block_json_key("wordNumbering"), -1);
  EXPECT_EQ(run_json_key("fldForm"), 41);
  // This number and the one for target below equal the places of those members in the array form,
  // `["s","oddPage"]` and `["elsewhere","rId9","t","custom.xml"]`, counted from 0.
  EXPECT_EQ(section_json_key("break"), 1);
  EXPECT_EQ(kept_rel_json_key("target"), 3);
}

TEST(ModelJson, IntegerReadersOfTheObjectForm) {
  // Spelled as a subtraction because C++ has no negative literals: 9223372036854775808 would be
  // read first, without its minus, and does not fit in a signed 64-bit integer.
  EXPECT_EQ(*integer_from_value(Value(std::int64_t{-9223372036854775807LL - 1})), INT64_MIN);
  EXPECT_EQ(integer_from_value(Value()).error(), "invalid type: null, expected i64");
  // Two layers: the outer one says that reading succeeded, the inner one that there is no number.
  // Null is a failure for the plain reader above and a valid answer here, but a number with a
  // fraction is refused by both.
  EXPECT_EQ(optional_integer_from_value(Value()).value(), std::nullopt);
  EXPECT_EQ(optional_integer_from_value(Value(2.5)).error(), "invalid type: floating point `2.5`, expected i64");
  EXPECT_EQ(cite_locators_from_json(Value::array()).error(), "invalid type: sequence, expected a map");
}

// The `doc` argument of `export_docx`.
TEST(ModelCrossing, DocArgumentRefusalsNameTheArgumentAndTheCommand) {
  struct C {
    const char* doc;  // nullptr: no `doc` key
    const char* error;
  };
  // A missing `doc` key and a `doc` of null are different failures: the first is reported as a
  // missing required key, the second as a value of the wrong type. All failures carry the same
  // prefix, including those from deep inside the document, such as a block without its kind.
  const C cases[] = {
      {"5", "invalid args `doc` for command `export_docx`: invalid type: integer `5`, expected struct Document"},
      {"null", "invalid args `doc` for command `export_docx`: invalid type: null, expected struct Document"},
      {"\"x\"", "invalid args `doc` for command `export_docx`: invalid type: string \"x\", expected struct Document"},
      {R"({"blocks":[{"style":"Body"}]})", "invalid args `doc` for command `export_docx`: missing field `kind`"},
      {R"({"page":null})", "invalid args `doc` for command `export_docx`: invalid type: null, expected struct Page"},
      {nullptr, "invalid args `doc` for command `export_docx`: command export_docx missing required key doc"},
      {"{}", nullptr},
      {"[]", nullptr},
  };
  for (const auto& c : cases) {
    Value v = c.doc ? parse(c.doc) : Value();
    // The pointer carries the difference between the two: null when there is no key, and the
    // address of a null value when the key is there but holds null. Passing &v in both cases would
    // make the missing-key case fail with the wrong text.
    auto doc = doc_argument_from_invoke(c.doc ? &v : nullptr);
    if (c.error) {
      ASSERT_FALSE(doc);
      EXPECT_EQ(doc.error(), c.error);
    } else {
      ASSERT_TRUE(doc) << doc.error();
      // Both the empty object and the empty array give the default document.
      EXPECT_EQ(*doc, Document{});
    }
  }
}

TEST(ModelCrossing, ReplyCarriesTheThirteenKeysAndNoneOfTheExportOnlyOnes) {
  Document d;
  std::string out = document_to_json(d);
  // keep_order makes members() follow the text, so the comparison below checks the order in which
  // the keys are written as well as which keys there are.
  auto v = quelt::json::parse(out, {.keep_order = true});
  ASSERT_TRUE(v);
  std::vector<std::string> keys;
  for (const auto& [k, x] : v->members()) keys.push_back(k);
  // Compares the whole list, so a member that starts to be written while empty fails here, as does
  // one that is no longer written or has moved. The keys are the same as in EMPTY_DOC, which must
  // be changed along with this list.
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "author", "page", "header", "footer", "pageNumbers", "bodyFont",
                                            "bodySizePt", "blocks", "numberFrom", "differentFirstPage",
                                            "differentOddEven", "importNotes"}));
}

}  // namespace
