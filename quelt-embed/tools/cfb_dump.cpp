// Lists a compound file's streams as the reader sees them (for the corpus comparison):
// "verdict <name>", then "<stream name>\t<size>\t<sha256>" per stream, control
// characters of names written as \xNN. Exit 2 when the file does not read.
#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "quelt-embed/src/cfb.hpp"

static std::string sha256(const std::string& s) {
  unsigned char md[32];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), md, &n, EVP_sha256(), nullptr);
  std::string out;
  char b[3];
  for (unsigned i = 0; i < n; ++i) { std::snprintf(b, sizeof b, "%02x", md[i]); out += b; }
  return out;
}

int main(int argc, char** argv) {
  if (argc != 2) { std::cerr << "usage: cfb_dump FILE\n"; return 64; }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  using quelt::embed::EmbeddedVerdict;
  const char* names[] = {"Macros", "Package", "Unreadable", "Clean"};
  auto v = quelt::embed::check_embedded_object("application/vnd.openxmlformats-officedocument.oleObject", bytes, 2000);
  std::cout << "verdict " << names[static_cast<int>(v)] << "\n";
  auto f = quelt::embed::read_cfb(bytes);
  if (!f) return 2;
  std::cout << "root " << quelt::embed::clsid_text(f->root_clsid) << "\n";
  for (const auto& e : f->entries) {
    if (e.type != 2) continue;
    std::string name;
    for (unsigned char c : e.name) {
      if (c < 0x20) { char b[5]; std::snprintf(b, sizeof b, "\\x%02x", c); name += b; } else name += static_cast<char>(c);
    }
    auto s = quelt::embed::read_cfb_stream(*f, e.name, ~0ull);
    std::cout << name << "\t" << e.size << "\t" << (s ? sha256(*s) : std::string("unreadable")) << "\n";
  }
  return 0;
}
