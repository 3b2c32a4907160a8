// Charts met by the body reader: what it keeps of them while it reads, and the hooks the
// body loop calls at a chart's elements.
#pragma once

#include <cstddef>
#include <string_view>

#include "import/chart_reading.hpp"
#include "xml/reader.hpp"

namespace quelt::docx {

struct BodyState;

// A c:chart element: a "chart" block drawn from its data, its parts kept when they pass.
void read_chart_drawing(BodyState& s, const XmlEvent& e);
// The whole text of an mc:Choice that requires "cx1".
void read_chartex_choice(BodyState& s, std::string_view fragment);
// The mc:Fallback after such a choice is read; its one picture takes the kept parts.
// It begins after `blocks` paragraph blocks, its start tag at reader depth `depth`.
void chartex_fallback_started(ChartReading& c, std::size_t blocks, std::size_t depth);
// The end tag at reader depth `depth` closes the fallback that was started.
bool chartex_fallback_ends(const ChartReading& c, std::size_t depth);
void chartex_fallback_ended(BodyState& s);
// An mc:AlternateContent ended: a chartEx chart no fallback took is counted.
void chartex_alternate_ended(BodyState& s);

}  // namespace quelt::docx
