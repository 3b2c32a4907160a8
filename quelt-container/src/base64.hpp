// Standard base64 (RFC 4648 alphabet, "=" padding) for data URLs.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quelt::container {

// Appends the encoding of `bytes` to `out`, padded to a multiple of four characters.
void base64_encode(std::string_view bytes, std::string& out);

// Strict decoding: a length that is a multiple of four, "=" only as the last one or two
// characters, no white space. Appends to `out`; on failure `out` is unspecified and the
// error describes the first fault ("invalid character at offset 12").
[[nodiscard]] std::expected<void, std::string> base64_decode(std::string_view text, std::string& out);

// The exact decoded length of a text that decodes (length / 4 * 3 less the padding).
std::size_t base64_decoded_length(std::string_view text);

}  // namespace quelt::container
