// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A text held in one allocation behind one pointer: a table of millions of
// records with several texts each spends a quarter of std::string's 32
// bytes per text, and nothing for an empty one. Read it as a string_view
// or a zero-terminated text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace qvl {

class PackedText {
 public:
  PackedText() = default;
  PackedText(std::string_view text) { Assign(text); }  // NOLINT: stands in for a string
  PackedText(const char* text) { Assign(text != nullptr ? text : ""); }
  PackedText(const std::string& text) { Assign(text); }
  PackedText(const PackedText& other) { Assign(other.view()); }
  PackedText(PackedText&&) noexcept = default;
  PackedText& operator=(const PackedText& other) {
    if (this != &other) Assign(other.view());
    return *this;
  }
  PackedText& operator=(PackedText&&) noexcept = default;
  PackedText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  PackedText& operator=(const char* text) { return *this = std::string_view(text != nullptr ? text : ""); }
  PackedText& operator=(const std::string& text) { return *this = std::string_view(text); }

  [[nodiscard]] std::size_t size() const {
    if (!bytes_) return 0;
    std::uint32_t n = 0;
    std::memcpy(&n, bytes_.get(), sizeof n);
    return n;
  }
  [[nodiscard]] bool empty() const { return !bytes_; }
  [[nodiscard]] const char* c_str() const { return bytes_ ? bytes_.get() + kPrefix : ""; }
  [[nodiscard]] const char* data() const { return c_str(); }
  [[nodiscard]] std::string_view view() const { return {c_str(), size()}; }
  operator std::string_view() const { return view(); }  // NOLINT: reads as the text it holds
  [[nodiscard]] std::string str() const { return std::string(view()); }
  // Where a string is wanted, a copy: the few such callers are not on a
  // path taken per link.
  operator std::string() const { return str(); }  // NOLINT: as above
  [[nodiscard]] std::size_t find(std::string_view part, std::size_t from = 0) const {
    return view().find(part, from);
  }
  [[nodiscard]] std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }
  [[nodiscard]] bool ends_with(std::string_view tail) const { return view().ends_with(tail); }
  [[nodiscard]] bool starts_with(std::string_view head) const { return view().starts_with(head); }

  friend bool operator==(const PackedText& a, const PackedText& b) { return a.view() == b.view(); }
  friend bool operator==(const PackedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const PackedText& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const PackedText& a, const std::string& b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const PackedText& text) { return out << text.view(); }

 private:
  // The length, then the bytes and a terminator.
  static constexpr std::size_t kPrefix = sizeof(std::uint32_t);
  void Assign(std::string_view text) {
    if (text.empty()) {
      bytes_.reset();
      return;
    }
    auto bytes = std::make_unique_for_overwrite<char[]>(kPrefix + text.size() + 1);
    const auto n = static_cast<std::uint32_t>(text.size());
    std::memcpy(bytes.get(), &n, sizeof n);
    std::memcpy(bytes.get() + kPrefix, text.data(), text.size());
    bytes[kPrefix + text.size()] = '\0';
    bytes_ = std::move(bytes);
  }

  std::unique_ptr<char[]> bytes_;
};

}  // namespace qvl
