// What records really hold in memory, for the reader's budget: the record itself, the
// heap of its texts, the storage of its lists and of the members kept behind a pointer.
#include <map>
#include <type_traits>

#include "model/desc.hpp"
#include "model/model.hpp"

namespace quelt::docx {
namespace {

template <class T>
concept Record = requires { desc::Desc<T>::fields; };

template <class T>
std::size_t held(const T& v);

template <class T>
std::size_t held_list(const std::vector<T>& v) {
  std::size_t n = v.capacity() * sizeof(T);
  if constexpr (!std::is_arithmetic_v<T>)
    for (const auto& x : v) n += held(x);
  return n;
}

template <class T>
struct Kind {
  static constexpr int value = 0;
};
template <class T>
struct Kind<std::vector<T>> {
  static constexpr int value = 1;
};
template <class T>
struct Kind<Vec<T>> {
  static constexpr int value = 2;
};
template <class T>
struct Kind<Boxed<T>> {
  static constexpr int value = 3;
};
template <class T>
struct Kind<std::optional<T>> {
  static constexpr int value = 4;
};
template <class A, class B>
struct Kind<std::pair<A, B>> {
  static constexpr int value = 5;
};

template <class R>
std::size_t held_members(const R& r) {
  return std::apply([&](const auto&... f) { return (std::size_t{0} + ... + held(r.*(f.member))); },
                    desc::Desc<R>::fields);
}

template <class T>
std::size_t held(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) return string_heap_bytes(v);
  else if constexpr (std::is_same_v<T, Text>) return v.held_bytes();
  else if constexpr (Kind<T>::value == 1) return held_list(v);
  else if constexpr (Kind<T>::value == 2) return v.empty() ? 0 : sizeof(v.vec()) + held_list(v.vec());
  else if constexpr (Kind<T>::value == 3) return v ? sizeof(*v) + held(*v) : 0;
  else if constexpr (Kind<T>::value == 4) return v ? held(*v) : 0;
  else if constexpr (Kind<T>::value == 5) return held(v.first) + held(v.second);
  else if constexpr (std::is_same_v<T, std::map<std::string, Locator>>) {
    std::size_t n = 0;
    for (const auto& [key, loc] : v) n += 64 + sizeof(key) + sizeof(loc) + held(key) + held(loc);
    return n;
  } else if constexpr (Record<T>) return held_members(v);
  else return 0;  // numbers, flags, fixed arrays: inside the record
}

}  // namespace

std::size_t held_bytes(const Run& run) {
  std::size_t n = sizeof(Run) + held_members(run);
  // A picture's bytes are charged to the picture budget, not here.
  if (run.picture) n -= held(run.picture->data) + held(run.picture->preview);
  return n;
}

std::size_t held_bytes(const Block& block) {
  // The runs, blocks, items and cells a block holds are counted one by one as they are made.
  return sizeof(Block) + held_members(block) - held(block.runs) - held(block.blocks) - held(block.items) -
         held(block.rows) - held(block.head) - held(block.bibItems);
}

}  // namespace quelt::docx
