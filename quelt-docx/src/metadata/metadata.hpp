// Document metadata of a Word file: the author and creation time of docProps/core.xml
// and the sensitivity label's metadata part with its one package relationship.
//
// The label is never interpreted: its part and relationship travel only in their plain
// form. Every check answers nothing when the input passes, else one fixed lower-case
// reason without a full stop. Limits: the label part 256 KiB, 20,000 elements and 64
// open at once; the package relationships 1 MiB.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/model.hpp"

namespace quelt::docx {

inline constexpr std::string_view LABEL_PART = "docMetadata/LabelInfo.xml";
inline constexpr std::string_view LABEL_REL_TYPE =
    "http://schemas.microsoft.com/office/2020/02/relationships/classificationlabels";
inline constexpr std::string_view LABEL_NAMESPACE = "http://schemas.microsoft.com/office/2020/mipLabelMetadata";
inline constexpr std::size_t kLabelMaxBytes = 262144;
inline constexpr std::size_t kLabelMaxElements = 20000;
inline constexpr std::size_t kLabelMaxOpen = 64;
inline constexpr std::size_t kLabelRelsMaxBytes = 1048576;

// The creator and the creation time of docProps/core.xml, as written.
std::pair<std::string, std::string> read_core_properties(std::optional<std::string_view> core_xml);

// The check of a label metadata part, on import and before it is written back.
[[nodiscard]] std::expected<void, std::string> check_label_metadata(std::string_view bytes);
// The one label relationship of "_rels/.rels", or why the label cannot travel.
[[nodiscard]] std::expected<KeptRel, std::string> check_label_relationships(std::string_view rels_xml);
// From "package", of the label type, to the label part, with a plain id.
bool is_label_relationship(const KeptRel& rel);

// The text of XML bytes: UTF-16 after a byte-order mark FF FE or FE FF, else UTF-8
// with leading U+FEFF skipped. An odd last UTF-16 byte is a fault only when
// `odd_is_fault`.
enum class TextFault : std::uint8_t { None, OddUtf16, BadUtf16, BadUtf8 };
TextFault decode_xml_bytes(std::string_view bytes, std::string& out, bool odd_is_fault);

}  // namespace quelt::docx
