// Build-time generator of the embedded asset table.
//
//   embed_assets WEB_DIR OUT_DIR [KEY=FILE ...]
//
// Walks WEB_DIR (sorted, bytewise), Brotli-compresses every front-end file into
// OUT_DIR/web_assets.bin and writes OUT_DIR/web_assets.cpp, which pulls the blob in
// with .incbin and defines tavlen::embedded_assets() with the keys sorted (each with
// its decompressed size) and the SHA-256 hash of every script for the page's
// content-security policy.
// Left out: dot files, node_modules/, tests/ and the npm manifests (test tooling,
// not the page). Each KEY=FILE adds a file that lives outside WEB_DIR under the page
// path KEY (the body faces come from the system's font package, not the repository).
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct File {
  std::string key;  // "/" + path relative to WEB_DIR
  std::string bytes;
};

bool skipped(const fs::path& rel) {
  for (const auto& part : rel) {
    std::string p = part.string();
    if (!p.empty() && p[0] == '.') return true;
    if (p == "node_modules") return true;
  }
  std::string first = rel.begin()->string();
  if (first == "tests") return true;
  std::string name = rel.filename().string();
  return rel.has_parent_path() == false && (name == "package.json" || name == "package-lock.json");
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string compress(const std::string& in, const std::string& key) {
  BrotliEncoderMode mode = BROTLI_MODE_GENERIC;
  if (key.ends_with(".ttf") || key.ends_with(".otf") || key.ends_with(".woff")) mode = BROTLI_MODE_FONT;
  else if (key.ends_with(".js") || key.ends_with(".css") || key.ends_with(".html") || key.ends_with(".json") ||
           key.ends_with(".txt") || key.ends_with(".svg"))
    mode = BROTLI_MODE_TEXT;
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) size = in.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, in.size(),
                             reinterpret_cast<const uint8_t*>(in.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    std::cerr << "embed_assets: cannot compress " << key << "\n";
    std::exit(1);
  }
  out.resize(size);
  return out;
}

std::string csp_hash(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

// A C++ string literal of any bytes (octal escapes never swallow the next character).
std::string literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

void write_if_changed(const fs::path& p, const std::string& content) {
  if (fs::exists(p) && read_all(p) == content) return;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) {
    std::cerr << "embed_assets: cannot write " << p << "\n";
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: embed_assets WEB_DIR OUT_DIR [KEY=FILE ...]\n";
    return 2;
  }
  fs::path web = argv[1], out_dir = argv[2];
  std::vector<File> files;
  std::error_code ec;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0 || arg[0] == '/' || arg.find("..") != std::string::npos) {
      std::cerr << "embed_assets: expected KEY=FILE with a relative key, got " << arg << "\n";
      return 2;
    }
    fs::path file = arg.substr(eq + 1);
    if (!fs::is_regular_file(file, ec)) {
      std::cerr << "embed_assets: cannot read " << file << "\n";
      return 1;
    }
    files.push_back({"/" + arg.substr(0, eq), read_all(file)});
  }
  if (fs::is_directory(web, ec)) {
    for (auto it = fs::recursive_directory_iterator(web); it != fs::recursive_directory_iterator(); ++it) {
      fs::path rel = fs::relative(it->path(), web);
      if (skipped(rel)) {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file()) continue;
      std::string key = "/";
      key += rel.generic_string();
      files.push_back({std::move(key), read_all(it->path())});
    }
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (files[i].key == files[i - 1].key) {
      std::cerr << "embed_assets: " << files[i].key << " is given twice\n";
      return 2;
    }
  }

  std::string blob;
  std::ostringstream src;
  fs::create_directories(out_dir);
  fs::path blob_path = fs::absolute(out_dir / "web_assets.bin");
  src << "// Generated by tools/embed_assets.cpp from web/. Do not edit.\n"
      << "#include \"assets.hpp\"\n\n#include <cstdint>\n\n"
      << "__asm__(\".pushsection .rodata,\\\"a\\\",@progbits\\n\"\n"
      << "        \".balign 16\\n\"\n"
      << "        \".globl tavlen_web_assets_blob\\n\"\n"
      << "        \".hidden tavlen_web_assets_blob\\n\"\n"
      << "        \"tavlen_web_assets_blob:\\n\"\n"
      << "        \".incbin \\\"" << blob_path.string() << "\\\"\\n\"\n"
      << "        \".byte 0\\n\"\n"
      << "        \".popsection\\n\");\n"
      << "extern \"C\" const std::uint8_t tavlen_web_assets_blob[];\n\n"
      << "namespace tavlen {\n\nnamespace {\n\nconst std::uint8_t* const B = tavlen_web_assets_blob;\n\n";

  src << "const AssetEntry kEntries[] = {\n";
  for (const auto& f : files) {
    std::string c = compress(f.bytes, f.key);
    src << "    {std::string_view(" << literal(f.key) << ", " << f.key.size() << "), {B + " << blob.size() << ", "
        << c.size() << "}, " << f.bytes.size() << "},\n";
    blob += c;
  }
  if (files.empty()) src << "    {std::string_view(), {B, 0}},\n";
  src << "};\n\n";

  // Scripts in walk order: the sorted order above.
  src << "const CspHash kScriptHashes[] = {\n";
  std::size_t scripts = 0;
  for (const auto& f : files)
    if (f.key.ends_with(".js")) src << "    {HashKind::Script, " << literal(csp_hash(f.bytes)) << "},\n", ++scripts;
  if (scripts == 0) src << "    {HashKind::Script, \"\"},\n";
  src << "};\n\n";

  // Our pages carry no inline scripts: each HTML page has an empty list of its own.
  src << "const PageHashes kPages[] = {\n";
  std::size_t pages = 0;
  for (const auto& f : files)
    if (f.key.ends_with(".html")) src << "    {std::string_view(" << literal(f.key) << "), {}},\n", ++pages;
  if (pages == 0) src << "    {std::string_view(), {}},\n";
  src << "};\n\n}  // namespace\n\n";

  src << "const AssetTable& embedded_assets() {\n"
      << "  static const AssetTable table{std::span<const AssetEntry>(kEntries, " << files.size() << "),\n"
      << "                                std::span<const CspHash>(kScriptHashes, " << scripts << "),\n"
      << "                                std::span<const PageHashes>(kPages, " << pages << ")};\n"
      << "  return table;\n}\n\n}  // namespace tavlen\n";

  write_if_changed(out_dir / "web_assets.bin", blob);
  write_if_changed(out_dir / "web_assets.cpp", src.str());
  return 0;
}
