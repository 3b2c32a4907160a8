// Runs libxml2's xmllint over a text: "" when it finds the text well-formed, else its
// complaint. The tests use it as the independent judge of everything written.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

inline std::string xmllint(std::string_view xml) {
  char path[] = "/tmp/tavlen-xmllint-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "cannot make a temporary file";
  const bool written = write(fd, xml.data(), xml.size()) == static_cast<ssize_t>(xml.size());
  close(fd);
  if (!written) {
    unlink(path);
    return "cannot write the temporary file";
  }
  const std::string command = std::string("xmllint --noout --nonet ") + path + " 2>&1";
  std::string complaint;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 512> buf;
    for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) complaint.append(buf.data(), n);
    const int status = pclose(p);
    if (status != 0 && complaint.empty()) complaint = "xmllint failed with status " + std::to_string(status);
  } else {
    complaint = "cannot run xmllint";
  }
  unlink(path);
  return complaint;
}
