// Ids the library mints: ULIDs for libraries and works, device ids for this device's log.
//
// A ULID is 26 characters of Crockford's base 32: ten for the 48-bit time in
// milliseconds since 1970 (so ids sort by time), sixteen from secure random bytes.
// A device id is 6 random bytes as 12 lower-case hex digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace quelt::cite {

inline constexpr char kUlidAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// The ULID for a time, or "a time past the 48 bits a ULID has" / "no secure randomness
// here, so no id can be minted: {reason}".
[[nodiscard]] std::expected<std::string, std::string> mint_ulid(std::uint64_t ms);
// The ULID made of a time and 16 given bytes (each gives its low 5 bits).
[[nodiscard]] std::expected<std::string, std::string> ulid_from(std::uint64_t ms, std::span<const std::uint8_t, 16> random);

// Bytes from the system's secure random source (getrandom), or the system's reason.
[[nodiscard]] std::expected<void, std::string> secure_random(std::span<std::uint8_t> out);

std::string hex_string(std::span<const std::uint8_t> bytes);

}  // namespace quelt::cite
