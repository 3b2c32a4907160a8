/*
 * Builds a Hunspell dictionary from two texts in memory and refuses one that does not show that it
 * works. The build tests the count line, writes both texts to memory files, lets Hunspell read
 * them through their paths, then tests the encoding and tries some of the list's own stems. The
 * memory files end with the build; the finished object keeps just the Hunspell instance and passes
 * checks, suggestions and additions on to it.
 */
#include "checker.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <hunspell/hunspell.hxx>

namespace quelt::spell {

namespace {

// An anonymous file holding `bytes`, closed when it goes out of scope.
class MemoryFile {
 public:
  static std::expected<MemoryFile, std::string> make(const char* name, std::string_view bytes) {
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    // The object owns the descriptor from here on, so an error return in the loop below closes it.
    MemoryFile f(fd);
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A write may take fewer bytes than offered, so the loop goes on from `done`. An interrupted
      // call is tried again, while a result of 0 counts as a failure, since it could otherwise
      // repeat for ever.
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::unexpected(std::string(n < 0 ? std::strerror(errno) : "short write"));
      done += static_cast<std::size_t>(n);
    }
    return f;
  }
  // The source is left with -1, so the descriptor is closed once and not twice.
  MemoryFile(MemoryFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Opening this path starts reading at offset 0, although fd_ itself stands at the end after the
  // writes. It names the file only while fd_ is open.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  explicit MemoryFile(int fd) : fd_(fd) {}
  int fd_;
};

std::string_view without_bom(std::string_view s) {
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  return s;
}

bool has_count_line(std::string_view words) {
  words = without_bom(words);
  std::string_view line = words.substr(0, words.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // Nine digits at most keep the count within a 32-bit int: 999999999 still fits.
  if (line.empty() || line.size() > 9) return false;
  for (char c : line)
    if (c < '0' || c > '9') return false;
  return true;
}

// The stems of the first lines of a word list: the text before an unescaped "/" or a tab.
std::vector<std::string> first_stems(std::string_view words, std::size_t wanted) {
  std::vector<std::string> stems;
  words = without_bom(words);
  // Starting at the first newline skips the count line. A list without a newline gives no stems,
  // and the build then refuses it.
  std::size_t at = words.find('\n');
  while (at != std::string_view::npos && stems.size() < wanted) {
    std::size_t end = words.find('\n', at + 1);
    std::string_view line = words.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
    std::string stem;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      // An escaped slash belongs to the word: `and\/or/S` gives the stem "and/or", and the second
      // slash ends it.
      if (c == '\\' && i + 1 < line.size() && line[i + 1] == '/') {
        stem += '/';
        ++i;
        continue;
      }
      if (c == '/' || c == '\t' || c == '\r' || c == ' ') break;
      stem += c;
    }
    if (!stem.empty()) stems.push_back(std::move(stem));
    at = end;
  }
  return stems;
}

}  // namespace

// These members are defined here because unique_ptr needs the complete Hunspell type to destroy
// it, and the header only declares that class.
Checker::Checker(std::unique_ptr<Hunspell> h) : hunspell_(std::move(h)) {}
Checker::Checker(Checker&&) noexcept = default;
Checker& Checker::operator=(Checker&&) noexcept = default;
Checker::~Checker() = default;

std::expected<Checker, std::string> Checker::build(std::string_view affix, std::string_view words) {
  if (!has_count_line(words)) return std::unexpected(std::string("the word list has no count on its first line"));
  auto aff = MemoryFile::make("quelt-spell-aff", affix);
  if (!aff) return std::unexpected(aff.error());
  auto dic = MemoryFile::make("quelt-spell-dic", words);
  if (!dic) return std::unexpected(dic.error());
  // Hunspell reads both files inside its constructor, so aff and dic must still be open here but
  // are not needed afterwards.
  auto h = std::make_unique<Hunspell>(aff->path().c_str(), dic->path().c_str());
  if (h->get_dict_encoding() != "UTF-8")
    return std::unexpected(std::string("the affix text does not declare SET UTF-8"));
  bool knows_one = false;
  // One known stem is enough, because a sound list may hold stems that are not words by
  // themselves.
  for (const auto& stem : first_stems(words, 200)) {
    if (h->spell(stem)) {
      knows_one = true;
      break;
    }
  }
  if (!knows_one) return std::unexpected(std::string("the checker knows none of the dictionary's own words"));
  return Checker(std::move(h));
}

bool Checker::check(const std::string& word) const { return hunspell_->spell(word); }

std::vector<std::string> Checker::suggest(const std::string& word) const { return hunspell_->suggest(word); }

// The word lives in this loaded object alone; nothing is written to disk here.
bool Checker::add(const std::string& word) { return hunspell_->add(word) == 0; }

}  // namespace quelt::spell
