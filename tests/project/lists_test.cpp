// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/lists.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace qvl {
namespace {

// With a log, the destructor appends the value, so a test can read when and in which order items
// were freed. The log must outlive the item.
struct Item {
  explicit Item(int v, std::vector<int>* log = nullptr) : value(v), released(log) {}
  ~Item() {
    if (released) released->push_back(value);
  }
  int value;
  std::vector<int>* released;
};

std::unique_ptr<Item> MakeItem(int value) { return std::make_unique<Item>(value); }

// Zero means a match, as with strcmp.
int MatchValue(const Item& item, const int& key) { return item.value == key ? 0 : 1; }

// SaveItem and LoadItem must agree on width and order, since the file holds bare values without
// any tags.
void SaveItem(TRecordFile& file, const Item& item) { file.WriteS32(item.value); }

std::unique_ptr<Item> LoadItem(TRecordFile& file) {
  std::int32_t value = 0;
  file.ReadS32(value);
  return MakeItem(value);
}

TEST(PtrList, CapacityGrowsOneInsertEarlyAndInsertBoundsAreExact) {
  // The first number is the starting capacity, the second the step by which it grows.
  TPtrList<Item> list(20, 5);
  EXPECT_EQ(list.Capacity(), 20);
  for (int i = 0; i < 19; ++i) ASSERT_EQ(list.Append(MakeItem(i)), i);
  EXPECT_EQ(list.Capacity(), 20) << "19 items leave one free slot";
  EXPECT_EQ(list.Append(MakeItem(19)), 19);
  EXPECT_EQ(list.Capacity(), 25) << "the 20th insert grows before storing";

  auto refused = MakeItem(99);
  // The count is 20, so index 21 is out of range. std::move only offers the pointer: it is emptied
  // when the list takes it, which is why the same variable can be tried again after a refusal.
  EXPECT_EQ(list.Insert(list.Count() + 1, std::move(refused)), -1);
  EXPECT_EQ(list.Insert(-1, std::move(refused)), -1);
  ASSERT_TRUE(refused) << "a refused item stays with the caller";
  EXPECT_EQ(list.Insert(list.Count(), std::move(refused)), 20) << "insert at count appends";
  EXPECT_EQ(list.Get(20)->value, 99);
  EXPECT_EQ(list.Insert(0, MakeItem(-5)), 0);
  EXPECT_EQ(list.Get(0)->value, -5);
  EXPECT_EQ(list.Get(1)->value, 0) << "items from the index move up";
  // The index equal to the count is valid for Insert but not for Get, which answers null.
  EXPECT_EQ(list.Get(list.Count()), nullptr);

  // 20 appended items and two inserted ones make 22, so the request for 3 ends at 22.
  list.SetCapacity(3);
  EXPECT_EQ(list.Capacity(), list.Count()) << "capacity is never below the count";
}

TEST(PtrList, CeilingRefusesTheNextInsertAndKeepsTheItemWithTheCaller) {
  TPtrList<Item> list(20, 5);
  for (int i = 0; i < kMaxListItems; ++i) ASSERT_EQ(list.Append(MakeItem(i)), i);
  // Growing early or by a whole step would pass the ceiling here, so the capacity is held at it.
  EXPECT_EQ(list.Capacity(), kMaxListItems);
  auto extra = MakeItem(-1);
  EXPECT_EQ(list.Append(std::move(extra)), -1);
  EXPECT_EQ(list.Insert(0, std::move(extra)), -1);
  ASSERT_TRUE(extra);
  EXPECT_EQ(list.Count(), kMaxListItems);
  list.SetCapacity(100000);
  EXPECT_EQ(list.Capacity(), kMaxListItems);
}

TEST(PtrList, FindStopsAtTheFirstMatchEvenWhenItIsExcluded) {
  TPtrList<Item> list(4, 4);
  for (int v : {7, 8, 7}) EXPECT_GE(list.Append(MakeItem(v)), 0);
  // The list holds 7, 8, 7. With key 7 and index 0 excluded, the search stops at index 0 and
  // answers -1, though index 2 matches as well. Excluding -1 excludes nothing.
  struct Case {
    int key;
    int excluded;
    int expected;
  } cases[] = {{7, -1, 0}, {7, 0, -1}, {7, 2, 0}, {8, 1, -1}, {8, 0, 1}, {9, -1, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(list.Find(c.key, c.excluded, MatchValue), c.expected) << c.key << " excluding " << c.excluded;
}

TEST(PtrList, RemoveHandsBackReplaceReleasesAndDestroyReleasesInOrder) {
  std::vector<int> released;
  {
    TPtrList<Item> list(2, 1);
    for (int v : {1, 2, 3}) EXPECT_GE(list.Append(std::make_unique<Item>(v, &released)), 0);
    std::unique_ptr<Item> taken;
    // Three items have the indexes 0 to 2, so 3 removes nothing and returns 0.
    EXPECT_EQ(list.Remove(3, &taken), 0);
    EXPECT_EQ(list.Remove(1, &taken), 1);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->value, 2);
    EXPECT_TRUE(released.empty()) << "Remove does not release";
    // taken is destroyed at the end of the block, before the list. With its log still set, it
    // would put a 2 in front of the expected 4 and 3.
    taken->released = nullptr;

    auto replacement = std::make_unique<Item>(4, &released);
    // After the removal only the indexes 0 and 1 are left, so this is refused and the replacement
    // stays usable for the next call.
    EXPECT_EQ(list.Replace(2, std::move(replacement)), 0);
    ASSERT_TRUE(replacement);
    EXPECT_EQ(list.Replace(0, std::move(replacement)), 1);
    // The replaced item is freed at once, not when the list goes.
    EXPECT_EQ(released, std::vector<int>{1});
    released.clear();
  }
  // The list held 4 and 3 and frees them from front to back.
  EXPECT_EQ(released, (std::vector<int>{4, 3}));
}

TEST(PtrList, SaveWritesCountThenItemsAndLoadHonoursSignedCount) {
  testing_support::ScratchDir dir;
  std::string path = dir / "list.bin";
  {
    TPtrList<Item> list(2, 2, SaveItem, LoadItem);
    for (int v : {5, -6}) EXPECT_GE(list.Append(MakeItem(v)), 0);
    auto file = TRecordFile::Open(path.c_str(), true);
    ASSERT_TRUE(file);
    EXPECT_EQ(list.Save(*file), 2);
    ASSERT_TRUE(file->Close());
  }
  EXPECT_EQ(testing_support::ReadWholeFile(path),
            std::string("\x02\x00\x05\x00\x00\x00\xfa\xff\xff\xff", 10));
  {
    TPtrList<Item> list(2, 2, SaveItem, LoadItem);
    auto file = TRecordFile::Open(path.c_str(), false);
    EXPECT_EQ(list.Load(*file), 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(1)->value, -6);
  }
  dir.Write("negative.bin", std::string("\xff\xff\x01\x00\x00\x00", 6));
  TPtrList<Item> list(2, 2, SaveItem, LoadItem);
  auto file = TRecordFile::Open((dir / "negative.bin").c_str(), false);
  EXPECT_EQ(list.Load(*file), -1);
  EXPECT_EQ(list.Count(), 0);
}

TEST(SortedList, SearchFindsTheFirstOfEqualKeys) {
  auto compare = [](const int& a, const int& b) { return a < b ? -1 : (a > b ? 1 : 0); };
  auto keyOf = [](const Item& item) { return item.value; };
  // The third argument allows equal keys; the list further down passes false.
  TSortedList<Item, int> list(4, 4, true, compare, keyOf);
  auto empty = list.Search(3);
  EXPECT_FALSE(empty.found);
  EXPECT_EQ(empty.position, 0);

  for (int v : {5, 3, 1, 3}) EXPECT_GE(list.Add(MakeItem(v)), 0);
  struct Case {
    int key;
    bool found;
    int position;
  } cases[] = {{3, true, 1}, {0, false, 0}, {4, false, 3}, {5, true, 3}, {6, false, 4}, {1, true, 0}};
  // The stored order is 1, 3, 3, 5. Key 3 gives position 1, the first of the pair. A missing key
  // gives the place where it would be inserted: 4 belongs before the 5 at position 3, and 6 at the
  // end, position 4.
  for (const auto& c : cases) {
    auto result = list.Search(c.key);
    EXPECT_EQ(result.found, c.found) << c.key;
    EXPECT_EQ(result.position, c.position) << c.key;
  }
  EXPECT_EQ(list.IndexOf(3), 1);
  EXPECT_EQ(list.IndexOf(4), -1);

  TSortedList<Item, int> unique(4, 4, false, compare, keyOf);
  EXPECT_EQ(unique.Add(MakeItem(2)), 0);
  auto duplicate = MakeItem(2);
  EXPECT_EQ(unique.Add(std::move(duplicate)), -1);
  EXPECT_TRUE(duplicate) << "a refused duplicate stays with the caller";
  EXPECT_EQ(unique.Count(), 1);
}

TEST(StringSet, OrdersUnsignedBytesKeepsDuplicatesAndWritesLines) {
  TStringSet set(100, 50);
  for (const char* text : {"b", "\xe9t\xe9", "abc", "ab", "b", "Z"}) EXPECT_GE(set.Add(text), 0);
  std::vector<std::string> sorted;
  for (int i = 0; i < set.Count(); ++i) sorted.push_back(set.Get(i));
  EXPECT_EQ(sorted, (std::vector<std::string>{"Z", "ab", "abc", "b", "b", "\xe9t\xe9"}));
  EXPECT_EQ(set.IndexOf("b"), 3);
  EXPECT_EQ(set.IndexOf("c"), -1);

  testing_support::ScratchDir dir;
  std::string path = dir / "mail.txt";
  EXPECT_TRUE(set.WriteLines(path.c_str()));
  EXPECT_EQ(testing_support::ReadWholeFile(path), "Z\nab\nabc\nb\nb\n\xe9t\xe9\n");

  TStringSet empty(10, 5);
  std::string emptyPath = dir / "empty.txt";
  EXPECT_TRUE(empty.WriteLines(emptyPath.c_str()));
  struct stat info;
  ASSERT_EQ(stat(emptyPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(set.WriteLines((dir / "missing/mail.txt").c_str()).error, ENOENT);
}

TEST(StringSet, LoadKeepsAtMost4095Characters) {
  testing_support::ScratchDir dir;
  std::string path = dir / "set.bin";
  {
    TStringSet set(10, 5);
    EXPECT_GE(set.Add(std::string(5000, 'x').c_str()), 0);
    EXPECT_GE(set.Add("y"), 0);
    auto file = TRecordFile::Open(path.c_str(), true);
    set.Save(*file);
    ASSERT_TRUE(file->Close());
  }
  TStringSet set(10, 5);
  auto file = TRecordFile::Open(path.c_str(), false);
  EXPECT_EQ(set.Load(*file), 2);
  ASSERT_EQ(set.Count(), 2);
  EXPECT_EQ(std::string(set.Get(0)), std::string(4095, 'x'));
  EXPECT_STREQ(set.Get(1), "y") << "the rest of the long text was skipped";
}

TEST(PtrQueue, FirstInFirstOutWithTotals) {
  TPtrQueue<Item> queue(10, 5);
  EXPECT_EQ(queue.Pop(), nullptr);
  for (int v : {1, 2, 3}) EXPECT_EQ(queue.Push(MakeItem(v)), 1);
  EXPECT_EQ(queue.Pop()->value, 1);
  // Pushed after a Pop, so the order has to hold when the two are mixed.
  EXPECT_EQ(queue.Push(MakeItem(4)), 1);
  std::vector<int> order;
  while (auto item = queue.Pop()) order.push_back(item->value);
  EXPECT_EQ(order, (std::vector<int>{2, 3, 4}));
  // Total counts the accepted pushes, 3 + 1, and does not drop when items are popped; Pending
  // counts what is still waiting.
  EXPECT_EQ(queue.Total(), 4);
  EXPECT_EQ(queue.Pending(), 0);
}

TEST(PtrQueue, FullQueueRefusesWithoutCountingTheItem) {
  TPtrQueue<Item> queue(10, 5);
  for (int i = 0; i < kMaxListItems; ++i) ASSERT_EQ(queue.Push(MakeItem(i)), 1);
  auto extra = MakeItem(-1);
  // The refusal leaves the item with the caller, the total unchanged and the head of the queue in
  // place.
  EXPECT_EQ(queue.Push(std::move(extra)), 0);
  EXPECT_TRUE(extra);
  EXPECT_EQ(queue.Pending(), kMaxListItems);
  EXPECT_EQ(queue.Total(), kMaxListItems);
  EXPECT_EQ(queue.Pop()->value, 0);
}

}  // namespace
}  // namespace qvl
