// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/text_addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/entry.h"
#include "project/lists.h"

namespace qvl {
namespace {

std::vector<std::string> Urls(const TProject& project) {
  std::vector<std::string> urls;
  for (int i = 0; i < project.Entries.Count(); ++i) urls.push_back(project.Entries.Get(i)->URL);
  return urls;
}

TEST(AddAddressesFromText, AddsNewAddressesAfterTheSelectedEntryInTheirOrder) {
  auto project = NewProject();
  for (const char* url : {"http://a/", "http://b/", "http://c/"})
    (void)AddEntry(*project, NewEntryFromURL(url));
  project->SelIndex = 0;
  const auto added =
      AddAddressesFromText(*project,
                           "see http://x/one.htm, and http://b (known, no slash)\nthen http://y/two.htm.")
          .added;
  EXPECT_EQ(added, (std::vector<int>{1, 2}));
  EXPECT_EQ(Urls(*project), (std::vector<std::string>{"http://a/", "http://x/one.htm", "http://y/two.htm",
                                                      "http://b/", "http://c/"}));
  EXPECT_EQ(project->SelIndex, 2) << "the selection follows the last added";
  const TEntry& entry = *project->Entries.Get(1);
  EXPECT_EQ(entry.Enabled, 1);
  EXPECT_EQ(entry.MaxLevels, 1);
}

TEST(AddAddressesFromText, TakesEachAddressOnceAndOnlyWhatItCanKeep) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> urls;
  };
  const std::vector<Case> cases = {
      {"twice in the text", "http://x/ and again http://x/", {"http://x/"}},
      {"with and without the slash", "http://x http://x/", {"http://x"}},
      {"only the exact lower-case prefixes", "HTTP://x/ www.y.com/ https://z/ httpx://w/", {"https://z/"}},
      {"letter case of a known address", "http://X/ http://x", {"http://X/"}},
      {"the bare prefix", "http:// alone", {}},
      {"too long for an entry", "http://x/" + std::string(300, 'a'), {}},
      {"no text", "", {}},
      {"a NUL ends the text", std::string("http://x/\0http://y/", 19), {"http://x/"}},
  };
  for (const Case& c : cases) {
    auto project = NewProject();
    (void)AddAddressesFromText(*project, c.text);
    EXPECT_EQ(Urls(*project), c.urls) << c.what;
  }
}

// A project that fills up says how many it could not take; the scan's time
// grows with the text, not with the text times the entries.
TEST(AddAddressesFromText, CountsWhatAFullProjectLeftOut) {
  auto project = NewProject();
  std::string text;
  for (int i = 0; i < 16500; ++i) text += "http://127.0.0.1/page" + std::to_string(i) + ".htm\n";
  text += "http://127.0.0.1/" + std::string(300, 'a') + "\n";
  const TextAddresses result = AddAddressesFromText(*project, text);
  EXPECT_EQ(static_cast<int>(result.added.size()), project->Entries.Count());
  EXPECT_EQ(result.leftOut, 16500 - project->Entries.Count());
  EXPECT_GT(result.leftOut, 0);
  EXPECT_EQ(result.tooLong, 1);
}

// The search runs apart from the project: what it found is added later,
// and a project that filled up in between keeps what it can and counts the
// rest.
TEST(AddAddressesFromText, TheSearchAndTheAddingApart) {
  auto project = NewProject();
  (void)AddEntry(*project, NewEntryFromURL("http://known/"));
  FoundAddresses found = FindNewAddresses("http://known http://a/ http://b/", TakeKnownAddresses(*project));
  ASSERT_EQ(found.entries.size(), 2u);
  EXPECT_EQ(project->Entries.Count(), 1) << "the search adds nothing";
  for (int i = project->Entries.Count(); i < kMaxListItems - 1; ++i)
    (void)AddEntry(*project, NewEntryFromURL(("http://h/" + std::to_string(i)).c_str()));
  const TextAddresses result = AddFoundAddresses(*project, std::move(found));
  EXPECT_EQ(result.added.size(), 1u);
  EXPECT_EQ(result.leftOut, 1);
  EXPECT_STREQ(project->Entries.Get(result.added[0])->URL, "http://a/");
}

}  // namespace
}  // namespace qvl
