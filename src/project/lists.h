// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own containers. Every list owns its items (freeing an item is
// its destructor), holds at most kMaxListItems of them, and keeps an emulated
// capacity that grows by a fixed step, so its growth is the same on every
// platform. A list saves itself as a signed 16-bit count followed by its
// items, through the save and load functions it was created with.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/record_file.h"

namespace qvl {

inline constexpr int kMaxListItems = 16380;

// Reads a signed 16-bit count n, then n items through load, handing every
// item it returns to store. A negative n reads nothing. Result: n.
template <typename T, typename Store>
int LoadCountedItems(TRecordFile& file, const std::function<std::unique_ptr<T>(TRecordFile&)>& load,
                     Store store) {
  std::int16_t n = 0;
  file.ReadS16(n);
  if (!load) return n;
  for (int i = 0; i < n; ++i) {
    std::unique_ptr<T> item = load(file);
    if (item) store(std::move(item));
  }
  return n;
}

template <typename T>
class TPtrList {
 public:
  using SaveFunction = std::function<void(TRecordFile&, const T&)>;
  using LoadFunction = std::function<std::unique_ptr<T>(TRecordFile&)>;

  TPtrList(int initialCapacity, int growBy, SaveFunction save = {}, LoadFunction load = {})
      : growBy_(growBy > 0 ? growBy : 1), save_(std::move(save)), load_(std::move(load)) {
    SetCapacity(initialCapacity);
  }
  TPtrList(const TPtrList&) = delete;
  TPtrList& operator=(const TPtrList&) = delete;
  // Items are released in index order.
  ~TPtrList() { Clear(); }

  [[nodiscard]] int Count() const { return static_cast<int>(items_.size()); }
  [[nodiscard]] int Capacity() const { return capacity_; }

  // n is raised to the count and lowered to the ceiling.
  void SetCapacity(int n) {
    if (n < Count()) n = Count();
    if (n > kMaxListItems) n = kMaxListItems;
    // Only the number is kept: the storage itself grows geometrically, so
    // loading a long list is not quadratic.
    capacity_ = n;
  }

  // Nothing for an index outside the list.
  T* Get(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
  }

  // Result index, or -1 when index < 0, index > count, the list is full or
  // the item is empty; a refused item stays with the caller.
  [[nodiscard]] int Insert(int index, std::unique_ptr<T>&& item) {
    if (index < 0 || index > Count() || Count() >= kMaxListItems || !item) return -1;
    // Grows while one free slot is left, so the insert never fills the array.
    if (Count() + 1 >= capacity_) SetCapacity(capacity_ + growBy_);
    items_.insert(items_.begin() + index, std::move(item));
    return index;
  }
  [[nodiscard]] int Append(std::unique_ptr<T>&& item) { return Insert(Count(), std::move(item)); }

  // 1 when index named an item. The item is not freed: it goes to *removed
  // when given, and is freed only when the caller passes nothing to take it.
  [[nodiscard]] int Remove(int index, std::unique_ptr<T>* removed = nullptr) {
    if (index < 0 || index >= Count()) return 0;
    auto position = items_.begin() + index;
    std::unique_ptr<T> item = std::move(*position);
    items_.erase(position);
    if (removed) *removed = std::move(item);
    return 1;
  }

  // Frees the old item and stores the new one; 0 (item stays with the
  // caller) when index is outside the list or the item is empty.
  [[nodiscard]] int Replace(int index, std::unique_ptr<T>&& item) {
    if (index < 0 || index >= Count() || !item) return 0;
    items_[static_cast<std::size_t>(index)] = std::move(item);
    return 1;
  }

  // Index of the first item for which match(item, key) returns 0, or -1.
  // When that first match is the excluded index the result is -1: the walk
  // does not go on to later items.
  template <typename Key, typename Match>
  [[nodiscard]] int Find(const Key& key, int excludedIndex, Match match) const {
    for (int i = 0; i < Count(); ++i) {
      if (match(*items_[static_cast<std::size_t>(i)], key) == 0) {
        return (excludedIndex != -1 && excludedIndex == i) ? -1 : i;
      }
    }
    return -1;
  }

  // Signed 16-bit count, then every item in index order. Result: the count.
  int Save(TRecordFile& file) const {
    file.WriteS16(static_cast<std::int16_t>(Count()));
    if (save_) {
      for (const auto& item : items_) save_(file, *item);
    }
    return Count();
  }

  // Reads a signed 16-bit count n and n items, appending each one that the
  // load function returns (past the ceiling they are read and dropped).
  // A negative n loads nothing. Result: n.
  int Load(TRecordFile& file) {
    return LoadCountedItems<T>(file, load_, [this](std::unique_ptr<T>&& item) {
      // Past the ceiling an item is read, to stay aligned, and dropped.
      static_cast<void>(Append(std::move(item)));
    });
  }

  void Clear() {
    for (auto& item : items_) item.reset();
    items_.clear();
  }

  using const_iterator = typename std::vector<std::unique_ptr<T>>::const_iterator;
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<T>> items_;
  int capacity_ = 0;
  int growBy_;
  SaveFunction save_;
  LoadFunction load_;
};

// Items kept in ascending key order, with binary search.
template <typename T, typename Key>
class TSortedList {
 public:
  using CompareFunction = std::function<int(const Key&, const Key&)>;
  using KeyOfFunction = std::function<Key(const T&)>;

  struct SearchResult {
    bool found;
    int position;  // the first index whose key is not less than the key
  };

  TSortedList(int initialCapacity, int growBy, bool allowDuplicates, CompareFunction compare,
              KeyOfFunction keyOf, typename TPtrList<T>::SaveFunction save = {},
              typename TPtrList<T>::LoadFunction load = {})
      : list_(initialCapacity, growBy, std::move(save)),
        allowDuplicates_(allowDuplicates),
        compare_(std::move(compare)),
        keyOf_(std::move(keyOf)),
        load_(std::move(load)) {}

  SearchResult Search(const Key& key) const {
    int low = 0;
    int high = list_.Count() - 1;
    bool found = false;
    while (high >= low) {
      int middle = (low + high) / 2;
      int c = compare_(keyOf_(*list_.Get(middle)), key);
      if (c < 0) {
        low = middle + 1;
      } else {
        high = middle - 1;
        if (c == 0) found = true;
      }
    }
    return {found, low};
  }

  // The first of the equal items, or -1.
  [[nodiscard]] int IndexOf(const Key& key) const {
    SearchResult result = Search(key);
    return result.found ? result.position : -1;
  }

  // Position of the new item, or -1 (item stays with the caller) when its
  // key is present and duplicates are not allowed, or the list is full.
  [[nodiscard]] int Add(std::unique_ptr<T>&& item) {
    if (!item) return -1;
    SearchResult result = Search(keyOf_(*item));
    if (result.found && !allowDuplicates_) return -1;
    return list_.Insert(result.position, std::move(item));
  }

  T* Get(int index) const { return list_.Get(index); }
  [[nodiscard]] int Count() const { return list_.Count(); }
  [[nodiscard]] int Capacity() const { return list_.Capacity(); }
  [[nodiscard]] int Remove(int index, std::unique_ptr<T>* removed = nullptr) {
    return list_.Remove(index, removed);
  }
  int Save(TRecordFile& file) const { return list_.Save(file); }

  // As TPtrList::Load, but each item goes to its sorted place.
  int Load(TRecordFile& file) {
    return LoadCountedItems<T>(file, load_, [this](std::unique_ptr<T>&& item) {
      static_cast<void>(Add(std::move(item)));  // dropped past the ceiling, as above
    });
  }

  typename TPtrList<T>::const_iterator begin() const { return list_.begin(); }
  typename TPtrList<T>::const_iterator end() const { return list_.end(); }

 private:
  TPtrList<T> list_;
  bool allowDuplicates_;
  CompareFunction compare_;
  KeyOfFunction keyOf_;
  typename TPtrList<T>::LoadFunction load_;
};

// Zero-terminated strings in byte order (unsigned bytes; a prefix sorts
// first), duplicates allowed. Callers that want each string once test
// IndexOf first.
class TStringSet {
 public:
  static constexpr int kMaxLoadedText = 4095;

  TStringSet(int initialCapacity, int growBy);

  [[nodiscard]] int Add(const char* text);
  [[nodiscard]] int IndexOf(const char* text) const;
  const char* Get(int index) const;
  [[nodiscard]] int Count() const { return list_.Count(); }
  [[nodiscard]] int Capacity() const { return list_.Capacity(); }
  int Save(TRecordFile& file) const { return list_.Save(file); }
  int Load(TRecordFile& file) { return list_.Load(file); }

  // Every string in sorted order, each followed by "\n"; fails with the
  // reason when the file cannot be written.
  IoResult WriteLines(const char* path) const;

 private:
  TSortedList<std::string, const char*> list_;
};

// First in, first out. Items are taken from the front by moving the whole
// array down one slot, accepted for the queue sizes of a crawl.
template <typename T>
class TPtrQueue {
 public:
  TPtrQueue(int initialCapacity, int growBy) : list_(initialCapacity, growBy) {}

  // 1, or 0 when the queue is full (the item then stays with the caller and
  // is not counted).
  [[nodiscard]] int Push(std::unique_ptr<T>&& item) {
    if (list_.Insert(pending_, std::move(item)) < 0) return 0;
    ++pending_;
    ++total_;
    return 1;
  }

  // The oldest item, or nothing when none is waiting.
  [[nodiscard]] std::unique_ptr<T> Pop() {
    if (pending_ <= 0) return nullptr;
    --pending_;
    std::unique_ptr<T> item;
    static_cast<void>(list_.Remove(0, &item));  // an item is pending, so index 0 exists
    return item;
  }

  [[nodiscard]] int Pending() const { return pending_; }
  [[nodiscard]] int Total() const { return total_; }
  [[nodiscard]] int Count() const { return list_.Count(); }
  [[nodiscard]] int Capacity() const { return list_.Capacity(); }
  T* Get(int index) const { return list_.Get(index); }

 private:
  TPtrList<T> list_;
  int pending_ = 0;
  int total_ = 0;
};

}  // namespace qvl
