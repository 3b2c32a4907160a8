// One in-memory Hunspell dictionary.
//
// Hunspell reads only from paths and never says that a load failed (a dictionary it
// could not read marks every word wrong), so the texts are handed over through
// anonymous memory files and the load is checked here: the word list must start with
// its count, the affix text must declare UTF-8 (words travel as UTF-8), and the loaded
// dictionary must know some of its own words. Not thread-safe: callers serialise.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace quelt::spell {

class Checker {
 public:
  // Errors: "the word list has no count on its first line", "the affix text does not
  // declare SET UTF-8", "the checker knows none of the dictionary's own words",
  // or the system's description of a failed memory file.
  [[nodiscard]] static std::expected<Checker, std::string> build(std::string_view affix, std::string_view words);

  Checker(Checker&&) noexcept;
  Checker& operator=(Checker&&) noexcept;
  ~Checker();

  bool check(const std::string& word) const;
  std::vector<std::string> suggest(const std::string& word) const;
  // False when the checker refuses the word.
  bool add(const std::string& word);

 private:
  explicit Checker(std::unique_ptr<Hunspell> h);
  std::unique_ptr<Hunspell> hunspell_;
};

}  // namespace quelt::spell
