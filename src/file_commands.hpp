// The file commands of the page: choosing files, saving and opening documents, and the
// smaller reads and writes on chosen files. Every command that touches a file takes a
// chosen-file id (allowed.hpp) and answers `kNotChosenRefusal` for any other.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "src/allowed.hpp"
#include "src/command.hpp"

namespace tavlen {

// Registers every body below with the dispatcher.
void register_file_commands();

namespace bodies {
// Dialogs (asynchronous commands: they block their worker while the person chooses).
[[nodiscard]] Reply pick_file(const Args& args, CallContext& ctx);
[[nodiscard]] Reply pick_files(const Args& args, CallContext& ctx);
[[nodiscard]] Reply pick_save(const Args& args, CallContext& ctx);
// The native package and the HTML export.
[[nodiscard]] Reply save_document(const Args& args, CallContext& ctx);
[[nodiscard]] Reply open_document(const Args& args, CallContext& ctx);
[[nodiscard]] Reply export_html(const Args& args, CallContext& ctx);
// Smaller file commands.
[[nodiscard]] Reply read_text_file(const Args& args, CallContext& ctx);
[[nodiscard]] Reply write_text_file(const Args& args, CallContext& ctx);
[[nodiscard]] Reply read_as_data_url(const Args& args, CallContext& ctx);
[[nodiscard]] Reply keep_original(const Args& args, CallContext& ctx);
[[nodiscard]] Reply reveal_in_folder(const Args& args, CallContext& ctx);
[[nodiscard]] Reply launch_document(const Args& args, CallContext& ctx);
[[nodiscard]] Reply launch_refusal(const Args& args, CallContext& ctx);
}  // namespace bodies

// --------------------------------------------------- parts the bodies are made of

// Holds the watched id's entry lock around the write and re-stamps after a good one,
// so the program's own save or Word export is not reported as a change.
[[nodiscard]] std::expected<void, std::string> write_watched(const CallContext& ctx, const std::string& id,
                                               const std::function<std::expected<void, std::string>()>& write);

// Whether the name's extension is docx, qtvn or qixy (ASCII case ignored).
bool is_document_extension(std::string_view name);

// The first command-line argument that is an existing document, registered, its folder kept for
// the next dialog; none.
std::optional<PickedFile> launch_document_from(Allowed& allowed, const std::vector<std::string>& arguments);
// Why the first existing non-document file named on the command line was not opened.
std::optional<std::string> launch_refusal_from(const std::vector<std::string>& arguments);
// The process's arguments after the program itself.
std::vector<std::string> command_line_arguments();

// "file://" and the path with every byte but letters, digits and "-._~/" escaped.
std::string file_uri(const std::filesystem::path& path);

// Runs a program with its arguments (standard streams to nothing); with `wait`, true
// only when it exited with status 0, else true once it started.
using ProgramRunner = std::function<bool(const std::string& program, const std::vector<std::string>& arguments, bool wait)>;
[[nodiscard]] bool run_program(const std::string& program, const std::vector<std::string>& arguments, bool wait);

// Shows the file in the file manager: the FileManager1 call through gdbus, else the
// folder through xdg-open. Errors: "The file's location is not known.", "The file is no
// longer there.", "The folder could not be opened ({} did not run)."
[[nodiscard]] std::expected<void, std::string> reveal_file(const std::filesystem::path& path, const ProgramRunner& run = run_program);

}  // namespace tavlen
