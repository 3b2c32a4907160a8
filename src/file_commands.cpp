/*
 * Ties the name of each file command to the body that runs it. Name and function are spelled
 * alike, and a new command needs both its declaration in the header and a line in this list.
 */
#include "file_commands.hpp"

namespace tavlen {

void register_file_commands() {
  register_body("pick_file", bodies::pick_file);
  register_body("pick_files", bodies::pick_files);
  register_body("pick_save", bodies::pick_save);
  register_body("save_document", bodies::save_document);
  register_body("open_document", bodies::open_document);
  register_body("export_html", bodies::export_html);
  register_body("read_text_file", bodies::read_text_file);
  register_body("write_text_file", bodies::write_text_file);
  register_body("read_as_data_url", bodies::read_as_data_url);
  register_body("keep_original", bodies::keep_original);
  register_body("reveal_in_folder", bodies::reveal_in_folder);
  register_body("launch_document", bodies::launch_document);
  register_body("launch_refusal", bodies::launch_refusal);
}

}  // namespace tavlen
