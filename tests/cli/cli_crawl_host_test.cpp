// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_crawl_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qvl::cli {
namespace {

// The live display moves the cursor up over what it drew last; taller than
// the screen it would scroll and pile up copies of itself instead.
TEST(CliCrawlHost, LiveDisplayFitsTheScreenHowManyRowsThereAre) {
  for (int rows : {3, 21, 40}) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    ASSERT_NE(out, nullptr);
    {
      CliCrawlHost host(DisplayMode::Live, nullptr, RemovalAnswer::No, out, stderr);
      host.BeginCrawlDisplay("caption", rows);
      for (int i = 0; i < rows; ++i)
        host.AddRow(i, ("http://h/page" + std::to_string(i)).c_str(), "Receiving");
      host.ShowCounters({});
      std::fflush(out);
    }
    std::fclose(out);
    const std::string text(buffer, size);
    std::free(buffer);
    const std::string display = text.substr(text.find('\n') + 1);  // after the caption
    // Not a terminal: the size read is the 80 x 24 fallback.
    const auto lines = std::count(display.begin(), display.end(), '\n');
    EXPECT_LE(lines, 23) << rows << " rows:\n" << display;
    EXPECT_EQ(display.find("more connections") != std::string::npos, rows > 21) << display;
    EXPECT_NE(display.find("http://h/page0"), std::string::npos);
  }
}

}  // namespace
}  // namespace qvl::cli
