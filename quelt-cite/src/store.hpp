// Library folders: where the default library and this account's device ids live, how
// a folder is recognised, created and opened, and the library's one error type.
//
// A library folder holds "library.json" (the marker), "log" (one "{device}.jsonl" per
// device) and "cache". The state folder (outside every library) holds
// "devices/{library id}": this device's id for that library.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quelt::cite {

// A sentence, an operating-system error or a JSON error; it prints as its text alone.
struct CiteError {
  enum class Kind { Sentence, Io, Json };
  Kind kind = Kind::Sentence;
  std::string text;
};
std::string fmt_cite_error(const CiteError& e);
inline CiteError sentence(std::string text) { return {CiteError::Kind::Sentence, std::move(text)}; }
inline CiteError json_error(std::string text) { return {CiteError::Kind::Json, std::move(text)}; }
// The system's message for an errno value.
CiteError io_error(int errnum);

template <class T>
using CiteResult = std::expected<T, CiteError>;

struct Library {
  std::filesystem::path path;  // as the caller gave it
  std::string id;              // the marker's id
  std::string device;          // this device's id for the library
};

// Empty OLVAR_STORE and OLVAR_DATA count as unset (an empty value would put device ids
// and libraries under whatever folder the program happens to run in).
[[nodiscard]] CiteResult<std::filesystem::path> library_state_dir();
[[nodiscard]] CiteResult<std::filesystem::path> library_data_dir();

[[nodiscard]] CiteResult<Library> open_default_library();
[[nodiscard]] CiteResult<Library> open_library(const std::filesystem::path& path);
// Builds the folder beside its target and renames it into place, so no reader ever
// meets a library without its marker.
[[nodiscard]] CiteResult<Library> create_library(const std::filesystem::path& path);

// 10 to 40 ASCII letters and digits.
bool is_library_id(std::string_view id);

[[nodiscard]] CiteResult<std::string> read_device_id(std::string_view library_id);
[[nodiscard]] CiteResult<std::string> mint_device_id();

// A path as text, with U+FFFD where it is not valid UTF-8.
std::string path_text(const std::filesystem::path& path);

// Writes the bytes to a fresh temporary file in `folder`, flushes it and links it to
// `target`; false (and nothing changed) when `target` already exists.
[[nodiscard]] CiteResult<bool> publish_new_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quelt::cite
