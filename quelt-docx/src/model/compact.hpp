// Pointer-sized stand-ins for the members most records leave empty: `Text` reads as a
// std::string, `Boxed<T>` as a std::optional<T>, `Vec<T>` as a std::vector<T>. Each is
// one pointer, null (and nothing allocated) while empty, so a paragraph that sets none of
// a hundred rare members takes a few hundred bytes instead of kilobytes. `held_bytes`
// says what one really holds on the heap, for the reader's budget.
#pragma once

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quelt::docx {

// Heap bytes a std::string holds beyond its own object (none while it fits inline).
inline std::size_t string_heap_bytes(const std::string& s) noexcept {
  // Up to 15 characters count as held inside the object. Beyond that the buffer has one more byte
  // for the terminating null, so a capacity of 30 counts as 31.
  return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

// ---------------------------------------------------------------- Text

class Text {
 public:
  using value_type = char;
  using size_type = std::string::size_type;
  using const_iterator = std::string::const_iterator;
  using iterator = std::string::const_iterator;
  static constexpr size_type npos = std::string::npos;

  Text() noexcept = default;
  // Copies the characters, never the pointer, since each Text deletes its own string. A source
  // that is allocated but empty gives a null copy.
  Text(const Text& o) : p_(o.empty() ? nullptr : new std::string(*o.p_)) {}
  // Takes the pointer and leaves the source null, so a moved-from Text is empty and ready for use.
  Text(Text&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // One template takes strings, views and C strings. Text is excluded, because it converts to a
  // view as well and would otherwise compete with the copy and move constructors.
  template <class S>
    requires(std::is_convertible_v<S &&, std::string_view> && !std::is_same_v<std::remove_cvref_t<S>, Text>)
  Text(S&& s) {  // NOLINT: reads like a std::string
    assign(std::forward<S>(s));
  }
  Text(size_type n, char c) { if (n) p_ = new std::string(n, c); }
  // For iterator pairs. Two `const char*` do not match, as that type converts to a view; give such
  // a range as a string_view.
  template <class It>
    requires(!std::is_convertible_v<It, std::string_view>)
  Text(It first, It last) {
    if (first != last) p_ = new std::string(first, last);
  }
  ~Text() { delete p_; }

  // Goes through `assign`, so an existing heap string is reused and an empty source frees it.
  Text& operator=(const Text& o) {
    if (this != &o) assign(o.str());
    return *this;
  }
  Text& operator=(Text&& o) noexcept {
    if (this != &o) {
      delete p_;
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  template <class S>
    requires(std::is_convertible_v<S &&, std::string_view> && !std::is_same_v<std::remove_cvref_t<S>, Text>)
  Text& operator=(S&& s) {
    assign(std::forward<S>(s));
    return *this;
  }
  // The view has length 1 whatever the character is, so assigning '\0' gives a text of one
  // character, not an empty one.
  Text& operator=(char c) {
    assign(std::string_view(&c, 1));
    return *this;
  }
  // Also what `x = {}` picks: the empty text, as for std::string.
  Text& operator=(std::initializer_list<char> l) {
    assign(std::string_view(l.begin(), l.size()));
    return *this;
  }

  // Replaces the text; an empty one frees the heap string.
  template <class S>
    requires std::is_convertible_v<S &&, std::string_view>
  Text& assign(S&& s) {
    // Only a std::string passed as an rvalue gets here, and its buffer can be taken over. A named
    // string deduces `S` as a reference and is copied through the view below, which leaves it
    // unchanged.
    if constexpr (std::is_same_v<std::remove_cvref_t<S>, std::string> && !std::is_lvalue_reference_v<S>) {
      if (s.empty()) clear();
      else if (p_) *p_ = std::move(s);
      else p_ = new std::string(std::move(s));
    } else {
      const std::string_view v(s);
      if (v.empty()) clear();
      else if (p_) p_->assign(v.data(), v.size());
      else p_ = new std::string(v);
    }
    return *this;
  }
  Text& assign(size_type n, char c) { return assign(std::string(n, c)); }
  template <class It>
    requires(!std::is_convertible_v<It, std::string_view>)
  Text& assign(It first, It last) {
    return assign(std::string(first, last));
  }

  // Gives a reference in both states: to the own string, or to one shared empty string. The first
  // kind ends with the next `clear`, empty assignment or move, so do not keep it across changes.
  const std::string& str() const noexcept { return p_ ? *p_ : empty_string(); }
  // The text to change in place (allocated on first use).
  std::string& mut() {
    // Allocates even if the caller then adds nothing, so use `str()` for reading.
    if (!p_) p_ = new std::string;
    return *p_;
  }
  operator const std::string&() const noexcept { return str(); }  // NOLINT
  operator std::string_view() const noexcept { return str(); }    // NOLINT

  // Counts the string object itself as well, because it lives on the heap here, unlike that of a
  // plain std::string member. A null text holds 0.
  std::size_t held_bytes() const noexcept { return p_ ? sizeof(std::string) + string_heap_bytes(*p_) : 0; }

  // Both tests are needed: a string emptied by `erase` or `pop_back` stays allocated.
  bool empty() const noexcept { return !p_ || p_->empty(); }
  size_type size() const noexcept { return p_ ? p_->size() : 0; }
  size_type length() const noexcept { return size(); }
  const char* data() const noexcept { return str().data(); }
  const char* c_str() const noexcept { return str().c_str(); }
  const_iterator begin() const noexcept { return str().begin(); }
  const_iterator end() const noexcept { return str().end(); }
  auto rbegin() const noexcept { return str().rbegin(); }
  auto rend() const noexcept { return str().rend(); }
  // Needs a character to be there, as with std::string; the shared empty string has none.
  char front() const { return str().front(); }
  char back() const { return str().back(); }
  // An index equal to the size gives '\0', also on a null text, because the read goes to the
  // shared empty string.
  char operator[](size_type i) const { return str()[i]; }
  // Throws std::out_of_range for an index past the end, on a null text for every index.
  char at(size_type i) const { return str().at(i); }

  template <class... A>
  size_type find(A&&... a) const { return str().find(std::forward<A>(a)...); }
  template <class... A>
  size_type rfind(A&&... a) const { return str().rfind(std::forward<A>(a)...); }
  template <class... A>
  size_type find_first_of(A&&... a) const { return str().find_first_of(std::forward<A>(a)...); }
  template <class... A>
  size_type find_first_not_of(A&&... a) const { return str().find_first_not_of(std::forward<A>(a)...); }
  template <class... A>
  size_type find_last_not_of(A&&... a) const { return str().find_last_not_of(std::forward<A>(a)...); }
  template <class... A>
  int compare(A&&... a) const { return str().compare(std::forward<A>(a)...); }
  template <class A>
  bool starts_with(A&& a) const { return str().starts_with(std::forward<A>(a)); }
  template <class A>
  bool ends_with(A&& a) const { return str().ends_with(std::forward<A>(a)); }
  // Searches through a view, whose `find` takes a character, a view or a C string alike.
  template <class A>
  bool contains(A&& a) const { return std::string_view(str()).find(std::forward<A>(a)) != npos; }
  std::string substr(size_type pos = 0, size_type n = npos) const { return str().substr(pos, n); }

  // Gives the memory back, unlike std::string, which keeps its capacity. Setting the pointer to
  // null keeps the destructor from deleting twice.
  void clear() noexcept {
    delete p_;
    p_ = nullptr;
  }
  template <class A>
  Text& operator+=(A&& a) {
    mut() += std::forward<A>(a);
    return *this;
  }
  template <class... A>
  Text& append(A&&... a) {
    mut().append(std::forward<A>(a)...);
    return *this;
  }
  void push_back(char c) { mut().push_back(c); }
  // The text must not be empty.
  void pop_back() { mut().pop_back(); }
  template <class... A>
  Text& insert(size_type pos, A&&... a) {
    mut().insert(pos, std::forward<A>(a)...);
    return *this;
  }
  // A null text has nothing to erase and ignores `pos`, where std::string would throw for a
  // position past its end. The string stays allocated even when all of it is erased.
  Text& erase(size_type pos = 0, size_type n = npos) {
    if (p_) p_->erase(pos, n);
    return *this;
  }
  template <class... A>
  Text& replace(A&&... a) {
    mut().replace(std::forward<A>(a)...);
    return *this;
  }
  // Size 0 frees the string and so drops any reserved capacity.
  void resize(size_type n, char c = '\0') {
    if (n == 0) clear();
    else mut().resize(n, c);
  }
  // Reserving 0 allocates nothing. Any other count allocates at once, and the text is then empty
  // but not null.
  void reserve(size_type n) {
    if (n) mut().reserve(n);
  }
  void shrink_to_fit() {
    if (p_) p_->shrink_to_fit();
  }
  void swap(Text& o) noexcept { std::swap(p_, o.p_); }
  // Exchanges contents with a plain string, so this side has to be allocated first; it may end up
  // holding an empty string.
  void swap(std::string& s) { mut().swap(s); }

  // Text converts both to `const std::string&` and to a view, so each usual operand type gets an
  // exact overload instead of a choice between conversions. C++20 also tries them with the
  // operands swapped, which covers "abc" == text.
  friend bool operator==(const Text& a, const Text& b) noexcept { return a.str() == b.str(); }
  friend bool operator==(const Text& a, const std::string& b) noexcept { return a.str() == b; }
  friend bool operator==(const Text& a, std::string_view b) noexcept { return a.str() == b; }
  friend bool operator==(const Text& a, const char* b) noexcept { return a.str() == b; }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) noexcept { return a.str() <=> b.str(); }
  friend std::strong_ordering operator<=>(const Text& a, const std::string& b) noexcept { return a.str() <=> b; }
  friend std::strong_ordering operator<=>(const Text& a, std::string_view b) noexcept {
    return std::string_view(a.str()) <=> b;
  }
  friend std::strong_ordering operator<=>(const Text& a, const char* b) noexcept { return a.str() <=> b; }

  friend std::string operator+(const Text& a, const Text& b) { return a.str() + b.str(); }
  friend std::string operator+(const Text& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const std::string& a, const Text& b) { return a + b.str(); }
  // Moves the left side on, so a chain of `+` keeps growing one buffer instead of copying it at
  // each step.
  friend std::string operator+(std::string&& a, const Text& b) { return std::move(a) + b.str(); }
  friend std::string operator+(const Text& a, const char* b) { return a.str() + b; }
  friend std::string operator+(const char* a, const Text& b) { return a + b.str(); }
  friend std::string operator+(const Text& a, char b) { return a.str() + b; }
  friend std::string operator+(char a, const Text& b) { return a + b.str(); }
  friend std::string operator+(const Text& a, std::string_view b) { return a.str() + std::string(b); }
  friend std::string operator+(std::string_view a, const Text& b) { return std::string(a) + b.str(); }

  friend std::ostream& operator<<(std::ostream& o, const Text& t) { return o << t.str(); }

 private:
  // Built on first use and shared by all null texts. It is const, and changes go through `mut()`,
  // which allocates an own string instead.
  static const std::string& empty_string() noexcept {
    static const std::string e;
    return e;
  }
  // Owned by this object alone. Null means empty, but a non-null string can be empty too, so test
  // with `empty()` and not with the pointer.
  std::string* p_ = nullptr;
};

// std::string's own `+=` and `append` taking a Text.
inline std::string& operator+=(std::string& s, const Text& t) { return s += t.str(); }

// ---------------------------------------------------------------- Boxed

template <class T>
class Boxed {
 public:
  using value_type = T;

  // Null means no value. Unlike Text and Vec, a box holding an empty T is not null: a
  // `Boxed<std::string>` made from "" has a value.
  Boxed() noexcept = default;
  Boxed(std::nullopt_t) noexcept {}  // NOLINT
  Boxed(const Boxed& o) : p_(o.p_ ? new T(*o.p_) : nullptr) {}
  Boxed(Boxed&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // Leaves Boxed, std::optional and nullopt to their own overloads; without that, a T
  // constructible from one of them could be built from the wrapper itself. The default `U = T`
  // lets a braced list stand for a T.
  template <class U = T>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Boxed> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
  Boxed(U&& v) : p_(new T(std::forward<U>(v))) {}  // NOLINT
  Boxed(const std::optional<T>& o) : p_(o ? new T(*o) : nullptr) {}  // NOLINT
  Boxed(std::optional<T>&& o) : p_(o ? new T(std::move(*o)) : nullptr) {}  // NOLINT
  ~Boxed() { delete p_; }

  Boxed& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  // Assigns into the existing T when both sides have one, which saves an allocation; an empty
  // source empties this box.
  Boxed& operator=(const Boxed& o) {
    if (this != &o) {
      if (o.p_) *this = *o.p_;
      else reset();
    }
    return *this;
  }
  // Hands over the pointer without moving the T. The source is empty afterwards, whereas a
  // moved-from std::optional still has its value, and references to the T stay valid in the new
  // box.
  Boxed& operator=(Boxed&& o) noexcept {
    if (this != &o) {
      delete p_;
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  // A filled box assigns to its T and an empty one constructs it, so T needs both operations for
  // `U`.
  template <class U = T>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Boxed> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
  Boxed& operator=(U&& v) {
    if (p_) *p_ = std::forward<U>(v);
    else p_ = new T(std::forward<U>(v));
    return *this;
  }
  // A template, so that `x = {}` means the empty box as it does for std::optional.
  template <class O>
    requires std::is_same_v<std::remove_cvref_t<O>, std::optional<T>>
  Boxed& operator=(O&& o) {
    // Forwarding `o` before the `*` lets a temporary optional give its value by move; a named one
    // is copied.
    if (o) *this = *std::forward<O>(o);
    else reset();
    return *this;
  }

  bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Unchecked, as are the other `*` and `->`: the box must have a value. The const forms give a
  // const T, so a const record cannot be changed through its pointer.
  T& operator*() & noexcept { return *p_; }
  const T& operator*() const& noexcept { return *p_; }
  T&& operator*() && noexcept { return std::move(*p_); }
  T* operator->() noexcept { return p_; }
  const T* operator->() const noexcept { return p_; }
  // The checked access, throwing the same exception as std::optional.
  T& value() & {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  const T& value() const& {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  T&& value() && {
    if (!p_) throw std::bad_optional_access();
    return std::move(*p_);
  }
  // Returns a T by value, so the stored one is copied, and the default is used only when the box
  // is empty.
  template <class U>
  T value_or(U&& d) const& {
    return p_ ? *p_ : static_cast<T>(std::forward<U>(d));
  }
  void reset() noexcept {
    delete p_;
    p_ = nullptr;
  }
  // The old value is destroyed first, so the arguments must not refer to it. If the constructor
  // throws, the box is left empty and not dangling.
  template <class... A>
  T& emplace(A&&... a) {
    reset();
    p_ = new T(std::forward<A>(a)...);
    return *p_;
  }
  void swap(Boxed& o) noexcept { std::swap(p_, o.p_); }
  // Copies the T; the box keeps its own.
  operator std::optional<T>() const {  // NOLINT
    return p_ ? std::optional<T>(*p_) : std::nullopt;
  }

  // Two empty boxes are equal, an empty and a filled one are not, and T is compared only when both
  // have a value.
  friend bool operator==(const Boxed& a, const Boxed& b) {
    if (!a.p_ || !b.p_) return !a.p_ && !b.p_;
    return *a.p_ == *b.p_;
  }
  friend bool operator==(const Boxed& a, std::nullopt_t) noexcept { return !a.p_; }
  // An empty box equals no T, not even a default one.
  friend bool operator==(const Boxed& a, const T& b) { return a.p_ && *a.p_ == b; }
  friend bool operator==(const Boxed& a, const std::optional<T>& b) {
    if (!a.p_ || !b) return !a.p_ && !b;
    return *a.p_ == *b;
  }

 private:
  T* p_ = nullptr;
};

// ---------------------------------------------------------------- Vec

template <class T>
class Vec {
 public:
  using V = std::vector<T>;
  using value_type = T;
  using size_type = typename V::size_type;
  using difference_type = typename V::difference_type;
  using reference = T&;
  using const_reference = const T&;
  using iterator = typename V::iterator;
  using const_iterator = typename V::const_iterator;

  // The same scheme as Text: null stands for the empty list, while a list emptied in place may
  // stay allocated.
  Vec() noexcept = default;
  Vec(const Vec& o) : p_(o.empty() ? nullptr : new V(*o.p_)) {}
  Vec(Vec&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Vec(const V& v) : p_(v.empty() ? nullptr : new V(v)) {}          // NOLINT
  // After a move from a non-empty vector the elements stay where they were, so references to them
  // remain valid.
  Vec(V&& v) : p_(v.empty() ? nullptr : new V(std::move(v))) {}     // NOLINT
  Vec(std::initializer_list<T> l) : p_(l.size() ? new V(l) : nullptr) {}
  explicit Vec(size_type n) : p_(n ? new V(n) : nullptr) {}
  Vec(size_type n, const T& x) : p_(n ? new V(n, x) : nullptr) {}
  // The constraint keeps integers out: `Vec<int>(3, 5)` means three fives, and would otherwise
  // match this template better than the count and value form.
  template <class It>
    requires(!std::is_integral_v<It>)
  Vec(It first, It last) {
    if (first != last) p_ = new V(first, last);
  }
  ~Vec() { delete p_; }

  // Ends in the vector overload below, so an empty source frees the list and any other one reuses
  // the memory already there.
  Vec& operator=(const Vec& o) {
    if (this != &o) *this = o.vec();
    return *this;
  }
  Vec& operator=(Vec&& o) noexcept {
    if (this != &o) {
      delete p_;
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  Vec& operator=(const V& v) {
    if (v.empty()) clear();
    else if (p_) *p_ = v;
    else p_ = new V(v);
    return *this;
  }
  Vec& operator=(V&& v) {
    if (v.empty()) clear();
    else if (p_) *p_ = std::move(v);
    else p_ = new V(std::move(v));
    return *this;
  }
  Vec& operator=(std::initializer_list<T> l) { return *this = V(l); }

  // The const access never allocates; a null list reads as a shared empty vector.
  const V& vec() const noexcept { return p_ ? *p_ : empty_vector(); }
  // The list to change in place (allocated on first use).
  V& mut() {
    if (!p_) p_ = new V;
    return *p_;
  }
  operator const V&() const noexcept { return vec(); }  // NOLINT

  bool empty() const noexcept { return !p_ || p_->empty(); }
  size_type size() const noexcept { return p_ ? p_->size() : 0; }
  size_type capacity() const noexcept { return p_ ? p_->capacity() : 0; }
  // On a null list `begin` and `end` are both value-initialised iterators and compare equal, so a
  // loop runs zero times and nothing is allocated. They belong to no vector, so they must not be
  // compared with iterators taken after the first insertion.
  iterator begin() noexcept { return p_ ? p_->begin() : iterator(); }
  iterator end() noexcept { return p_ ? p_->end() : iterator(); }
  const_iterator begin() const noexcept { return vec().begin(); }
  const_iterator end() const noexcept { return vec().end(); }
  auto rbegin() noexcept { return std::make_reverse_iterator(end()); }
  auto rend() noexcept { return std::make_reverse_iterator(begin()); }
  auto rbegin() const noexcept { return vec().rbegin(); }
  auto rend() const noexcept { return vec().rend(); }
  // The element must exist; on a null list there is no vector to index. The same goes for `front`,
  // `back` and `pop_back`.
  T& operator[](size_type i) { return (*p_)[i]; }
  const T& operator[](size_type i) const { return (*p_)[i]; }
  // Goes through `mut()` so that a null list throws std::out_of_range as an empty vector does, at
  // the price of allocating that vector.
  T& at(size_type i) { return mut().at(i); }
  const T& at(size_type i) const { return vec().at(i); }
  T& front() { return p_->front(); }
  const T& front() const { return p_->front(); }
  T& back() { return p_->back(); }
  const T& back() const { return p_->back(); }
  T* data() noexcept { return p_ ? p_->data() : nullptr; }
  const T* data() const noexcept { return p_ ? p_->data() : nullptr; }

  // Frees the elements and the capacity too, so a list that is cleared and refilled in a loop
  // allocates again each round.
  void clear() noexcept {
    delete p_;
    p_ = nullptr;
  }
  void push_back(const T& x) { mut().push_back(x); }
  void push_back(T&& x) { mut().push_back(std::move(x)); }
  template <class... A>
  T& emplace_back(A&&... a) {
    return mut().emplace_back(std::forward<A>(a)...);
  }
  void pop_back() { p_->pop_back(); }
  void reserve(size_type n) {
    if (n) mut().reserve(n);
  }
  void shrink_to_fit() {
    if (p_) p_->shrink_to_fit();
  }
  // Size 0 returns the list to null; any other size allocates it if needed.
  void resize(size_type n) {
    if (n == 0) clear();
    else mut().resize(n);
  }
  void resize(size_type n, const T& x) {
    if (n == 0) clear();
    else mut().resize(n, x);
  }
  template <class... A>
  void assign(A&&... a) {
    mut().assign(std::forward<A>(a)...);
  }
  // The offset has to be taken before `mut()`: on a null list `pos` belongs to no vector, `index`
  // gives 0, and the element goes to the front of the new one.
  template <class... A>
  iterator insert(const_iterator pos, A&&... a) {
    const auto at = index(pos);
    V& v = mut();
    return v.insert(v.begin() + at, std::forward<A>(a)...);
  }
  template <class... A>
  iterator emplace(const_iterator pos, A&&... a) {
    const auto at = index(pos);
    V& v = mut();
    return v.emplace(v.begin() + at, std::forward<A>(a)...);
  }
  // Needs a position of an existing element, so the list cannot be null here.
  iterator erase(const_iterator pos) { return p_->erase(pos); }
  // A null list can only be given its own empty range, so there is nothing to do.
  iterator erase(const_iterator first, const_iterator last) {
    if (!p_) return iterator();
    return p_->erase(first, last);
  }
  void swap(Vec& o) noexcept { std::swap(p_, o.p_); }
  void swap(V& v) { mut().swap(v); }

  // Compares through `vec()`, so a null list equals an allocated one without elements.
  friend bool operator==(const Vec& a, const Vec& b) { return a.vec() == b.vec(); }
  friend bool operator==(const Vec& a, const V& b) { return a.vec() == b; }

 private:
  // Must not subtract on a null list, where `pos` has no vector to be measured against.
  difference_type index(const_iterator pos) const { return p_ ? pos - p_->cbegin() : 0; }
  static const V& empty_vector() noexcept {
    static const V e;
    return e;
  }
  // Owned by this object alone; the copy operations duplicate the vector and the move operations
  // leave the source null.
  V* p_ = nullptr;
};

}  // namespace quelt::docx
