// SPDX-License-Identifier: GPL-3.0-or-later
// The live view on a real terminal: redrawn in place at every size, each
// line within the width, no number cut, and the failures listed at the end.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/qvl_process.h"
#include "support/scoped_env.h"
#include "support/test_http_server.h"

namespace qvl {
namespace {

using qvl::testing_support::Reply;
using testing_support::QvlResult;

constexpr int kSlowPages = 30;
constexpr int kMissingPages = 22;

std::string SlowPage(int i) {
  return "/a-rather-long-directory-name/of-the-site/slow-page-" + std::to_string(i) + ".htm";
}

// What a terminal shows of a piece of output: escape sequences and carriage
// returns take no columns.
std::string Visible(const std::string& line) {
  static const std::regex escape("\x1b\\[[0-9;]*[A-Za-z]|\r");
  return std::regex_replace(line, escape, "");
}

struct Frames {
  std::vector<std::vector<std::string>> frames;  // the lines drawn between two clears
  std::vector<int> movedUp;                      // how far each clear went up
};

// Splits the output at every "up N lines, erase to the end" of a redraw.
Frames SplitFrames(const std::string& out) {
  static const std::regex clear("\x1b\\[([0-9]+)A\r\x1b\\[J");
  Frames result;
  std::vector<std::string> current;
  auto addLines = [&current](const std::string& text) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      current.push_back(text.substr(start, end - start));
  };
  std::size_t at = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), clear), end; it != end; ++it) {
    addLines(out.substr(at, static_cast<std::size_t>(it->position()) - at));
    result.frames.push_back(current);
    current.clear();
    result.movedUp.push_back(std::stoi((*it)[1]));
    at = static_cast<std::size_t>(it->position() + it->length());
  }
  addLines(out.substr(at));
  result.frames.push_back(current);
  return result;
}

class QvlLiveView : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string home = "<html><title>Home</title>";
    for (int i = 0; i < kSlowPages; ++i) {
      home += "<a href=\"" + SlowPage(i) + "\">s</a>";
      server_.Route(SlowPage(i), Reply::Html(std::string(3000, 'x')).InPieces(300, 120));
    }
    for (int i = 0; i < kMissingPages; ++i)
      home += "<a href=\"/missing-" + std::to_string(i) + ".htm\">m</a>";
    server_.Route("/", Reply::Html(home + "</html>"));
  }

  qvl::testing_support::TestHttpServer server_;
  qvl::testing_support::ScratchDir home_;
  qvl::testing_support::ScratchDir work_;
};

TEST_F(QvlLiveView, RedrawsInPlaceWithinTheTerminalAtEverySize) {
  static const std::regex received("Received [0-9]+ bytes( \\([0-9]+(\\.[0-9])? K?B/s\\))?$");
  // All slow pages at once: under the default per-host limit they would
  // arrive six at a time, and the test would mostly wait. Thirty rows still
  // overflow the small terminal and fill the large one.
  const QvlResult prefs = testing_support::RunQvl({"prefs", "--per-host", "30"}, home_.Path());
  ASSERT_EQ(prefs.status, 0) << prefs.out << prefs.err;
  for (const auto& [cols, rows] : {std::pair{80, 24}, std::pair{120, 40}}) {
    const std::string dir = "copy" + std::to_string(cols);
    const QvlResult result = testing_support::RunQvlOnTerminal(
        {"mirror", server_.Url("/"), dir, "--connections", "30", "--remove-unused=no"}, home_.Path(),
        work_.Path(), cols, rows);
    ASSERT_EQ(result.status, 1) << result.out;
    const Frames split = SplitFrames(result.out);
    ASSERT_GT(split.movedUp.size(), 2u) << "a live view was drawn";
    bool wholeAddressShown = false;
    for (std::size_t i = 0; i < split.frames.size(); ++i) {
      const auto& frame = split.frames[i];
      // Before the first clear comes the caption, after the last the end
      // report: only what lies between is a frame of the live view.
      if (i == 0 || i + 1 == split.frames.size()) continue;
      // Each redraw goes up exactly over the frame before it: nothing is
      // left behind in the scrollback.
      EXPECT_EQ(split.movedUp[i], static_cast<int>(frame.size())) << cols << "x" << rows << " frame " << i;
      EXPECT_LT(frame.size(), static_cast<std::size_t>(rows)) << cols << "x" << rows << " frame " << i;
      for (const auto& raw : frame) {
        const std::string line = Visible(raw);
        EXPECT_LT(line.size(), static_cast<std::size_t>(cols)) << line;
        const std::size_t status = line.find("Received ");
        if (status != std::string::npos) {
          EXPECT_TRUE(std::regex_search(line.substr(status), received)) << "a number cut: " << line;
        }
        if (line.find(server_.Url(SlowPage(1))) != std::string::npos) wholeAddressShown = true;
      }
    }
    EXPECT_EQ(wholeAddressShown, cols >= 120) << "addresses use the width there is";
    const std::string end =
        Visible(split.frames.back().empty() ? "" : result.out.substr(result.out.rfind("Failed:")));
    EXPECT_NE(end.find("missing-"), std::string::npos) << end;
    EXPECT_NE(end.find("and 2 more in "), std::string::npos) << end;
    // The end report's sentences break at blanks within the width, so the
    // terminal never splits a word or a number.
    std::string joined;
    for (std::size_t start = 0, stop; start < end.size(); start = stop + 1) {
      stop = std::min(end.find('\n', start), end.size());
      const std::string line = end.substr(start, stop - start);
      EXPECT_LT(line.size(), static_cast<std::size_t>(cols)) << line;
      joined += line + " ";
    }
    EXPECT_NE(
        joined.find(
            "22 links in 1 page lead to 22 failed addresses; they work after the next successful update"),
        std::string::npos)
        << end;
    EXPECT_NE(Visible(result.out).find("53 addresses: 31 fetched, 0 fresh, 22 failed"), std::string::npos)
        << Visible(result.out);
  }
}

}  // namespace
}  // namespace qvl
