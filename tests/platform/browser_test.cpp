// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/bounded.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ScopedEnv;
using testing_support::ScratchDir;
using Argv = std::vector<std::string>;

// A desktop made by the test: its own XDG config and data directories.
class FakeDesktop : public ::testing::Test {
 protected:
  FakeDesktop()
      : configHome_("XDG_CONFIG_HOME", scratch_ / "config"),
        configDirs_("XDG_CONFIG_DIRS", scratch_ / "etc1:" + scratch_ / "etc2"),
        dataHome_("XDG_DATA_HOME", scratch_ / "data"),
        dataDirs_("XDG_DATA_DIRS", scratch_ / "share1:" + scratch_ / "share2"),
        // Only the programs the test puts in its own bin are found.
        path_("PATH", scratch_ / "bin"),
        browser_("BROWSER", nullptr) {}

  std::string Program(const std::string& name) {
    std::string path = scratch_.Write("bin/" + name, "#!/bin/sh\n");
    chmod(path.c_str(), 0755);
    return path;
  }

  // Writes a handler list for http between decoys: an added association for the same scheme and a
  // default for text/html, neither of which may be picked. The blanks around the equals sign have
  // to be trimmed. The handlers argument may hold several ids separated by semicolons.
  void Default(const std::string& configDir, const std::string& handlers) {
    scratch_.Write(configDir + "/mimeapps.list",
                   "[Added Associations]\nx-scheme-handler/http=added.desktop;\n"
                   "[Default Applications]\ntext/html=html.desktop\n"
                   "x-scheme-handler/http = " +
                       handlers + "\n");
  }
  // The localised Exec and the one in the action group are decoys; only the plain key inside the
  // Desktop Entry group counts.
  void Entry(const std::string& dataDir, const std::string& id, const std::string& exec) {
    scratch_.Write(dataDir + "/applications/" + id,
                   "[Desktop Entry]\nName=Browser\nExec[de]=localised %u\nExec=" + exec +
                       "\n\n[Desktop Action new]\nExec=action %u\n");
  }
  std::string Registered() {
    char out[255];
    return RegisteredBrowserCommand(out, sizeof out) ? std::string(out) : std::string("<none>");
  }

  ScratchDir scratch_;
  ScopedEnv configHome_, configDirs_, dataHome_, dataDirs_, path_, browser_;
};

// A Debian desktop without a mimeapps.list default: x-www-browser and the
// handlers installed programs declare, after the user's $BROWSER.
TEST_F(FakeDesktop, FallsBackToBrowserVariableXWwwBrowserAndMimeinfoCache) {
  scratch_.Write("share2/applications/mimeinfo.cache",
                 "[MIME Cache]\nx-scheme-handler/http=chromium.desktop;\n");
  Entry("share2", "chromium.desktop", "/usr/bin/chromium %U");
  EXPECT_EQ(Registered(), "/usr/bin/chromium %U");
  const std::string system = Program("x-www-browser");
  EXPECT_EQ(Registered(), system + " %u");
  const std::string mine = Program("my browser");
  ScopedEnv browser("BROWSER", "not-installed:my browser");
  EXPECT_EQ(Registered(), "'" + mine + "' %u");
  char detected[255];
  ASSERT_TRUE(DetectBrowser(detected, sizeof detected));
  EXPECT_EQ(std::string(detected), "'" + mine + "'");  // quoted as one word, and found again
  EXPECT_TRUE(BrowserProgramExists(detected));
  Default("config", "chromium.desktop");
  EXPECT_EQ(Registered(), "/usr/bin/chromium %U") << "the desktop's own default comes first";
}

// The desktop's own answer comes before mimeapps.list; a failing, silent or
// hanging xdg-settings is passed over.
TEST_F(FakeDesktop, AsksXdgSettingsFirst) {
  Default("config", "listed.desktop");
  Entry("share1", "listed.desktop", "listed %u");
  Entry("share2", "desktops.desktop", "desktops-choice --new-window %u");
  const auto settings = [this](const std::string& body) {
    const std::string path = scratch_.Write("bin/xdg-settings", "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
  };
  struct Row {
    const char* body;
    const char* expected;
  };
  const Row rows[] = {
      {"[ \"$1 $2\" = 'get default-web-browser' ] && echo ' desktops.desktop ' && exit 0; exit 1",
       "desktops-choice --new-window %u"},
      {"echo desktops.desktop; exit 2", "listed %u"},
      {"exit 0", "listed %u"},
      {"echo ../share2/applications/desktops.desktop", "listed %u"},
      {"echo missing.desktop", "listed %u"},
      {"exec /bin/sleep 10", "listed %u"},
  };
  for (const Row& row : rows) {
    settings(row.body);
    EXPECT_EQ(Registered(), row.expected) << row.body;
  }
}

TEST_F(FakeDesktop, DetectsACommonBrowserWhenNothingIsRegistered) {
  char detected[255];
  EXPECT_FALSE(DetectBrowser(detected, sizeof detected));
  const std::string firefox = Program("firefox");
  ASSERT_TRUE(DetectBrowser(detected, sizeof detected));
  EXPECT_EQ(std::string(detected), firefox);
}

TEST_F(FakeDesktop, ReadsTheDefaultHandlersExecLine) {
  // The user's directories hold nothing here, so the search has to go on to etc1 for the setting
  // and to the last data directory for the entry.
  Default("etc1", "web.desktop;");
  Entry("share2", "web.desktop", "/opt/web/bin/web --new-tab %u");
  EXPECT_EQ(Registered(), "/opt/web/bin/web --new-tab %u");
}

TEST_F(FakeDesktop, UserSettingsComeFirst) {
  Default("config", "mine.desktop");
  Default("etc1", "system.desktop");
  // The system handler is installed too, so it would win if etc1 were read before the user's
  // config. The same id in share1 and data shows that the user's entry hides the shared one.
  Entry("share1", "system.desktop", "system %u");
  Entry("share1", "mine.desktop", "mine-share1 %u");
  Entry("data", "mine.desktop", "mine %u");
  EXPECT_EQ(Registered(), "mine %u");
}

TEST_F(FakeDesktop, SkipsHandlersThatAreNotInstalled) {
  Default("config", "gone.desktop;../escape.desktop;;second.desktop");
  scratch_.Write("escape.desktop", "[Desktop Entry]\nExec=escaped %u\n");
  // The list is tried from left to right, past an id without an entry and an empty item, until
  // this one is found. The value in the file is second\s%U, where \s is the desktop entry escape
  // for a blank.
  Entry("share2", "second.desktop", "second\\s%U");
  EXPECT_EQ(Registered(), "second %U");  // string escapes undone
}

TEST_F(FakeDesktop, FailsWithoutAUsableCommand) {
  EXPECT_EQ(Registered(), "<none>");  // nothing registered
  Default("config", "long.desktop");
  // A command that is too long is refused as a whole; cut short, it would name another program.
  Entry("data", "long.desktop", "/x" + std::string(253, 'a'));
  EXPECT_EQ(Registered(), "<none>");  // 255 characters do not fit
  // 1 + 253 = 254 characters, which together with the terminating NUL fill the 255 bytes exactly.
  Entry("data", "long.desktop", "/" + std::string(253, 'a'));
  EXPECT_EQ(Registered().size(), 254u);
  Entry("data", "long.desktop", "");
  EXPECT_EQ(Registered(), "<none>");
}

TEST(SplitCommandLine, SplitsAsAShellWouldWithoutExpanding) {
  // In the fourth row the adjoining pieces 'it' and 's' join into one word, and inside double
  // quotes a backslash escapes a quote or a backslash but stays in place before x. The last row
  // shows that an empty pair of quotes adds nothing inside a word, yet makes an empty word when it
  // stands alone.
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"firefox", {"firefox"}},
      {"  a \t b  ", {"a", "b"}},
      {"\"/opt/My Browser/br\" --new", {"/opt/My Browser/br", "--new"}},
      {"'it''s' \"a\\\"b\\\\c\\x\"", {"its", "a\"b\\c\\x"}},
      {"a\\ b $HOME `id` ;rm", {"a b", "$HOME", "`id`", ";rm"}},
      {"x\"\"y ''", {"xy", ""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    EXPECT_TRUE(SplitCommandLine(c.line, &words)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
  std::vector<std::string> words;
  // A blank line has no program word, and an unclosed quote makes the whole line invalid instead
  // of ending at the end of the text.
  for (const char* bad : {"", "   ", "\"open", "a 'open"}) EXPECT_FALSE(SplitCommandLine(bad, &words)) << bad;
}

TEST(ProgramFileExists, LooksBareNamesUpInPath) {
  ScratchDir scratch;
  std::string tool = scratch.Write("bin/mybrowser", "#!/bin/sh\n");
  chmod(tool.c_str(), 0755);
  scratch.Write("bin/notexec", "x");
  // The missing directory comes first, so the search must carry on past it.
  ScopedEnv path("PATH", "/nonexistent:" + scratch / "bin");
  EXPECT_TRUE(ProgramFileExists("mybrowser"));
  // A name with a slash is checked as a path, without going through PATH.
  EXPECT_TRUE(ProgramFileExists(tool.c_str()));
  EXPECT_FALSE(ProgramFileExists("notexec"));
  EXPECT_FALSE(ProgramFileExists("missing"));
  // Directories normally carry execute bits as well, so testing those bits alone would accept this
  // one.
  EXPECT_FALSE(ProgramFileExists((scratch / "bin").c_str()));  // a directory
  EXPECT_FALSE(ProgramFileExists(""));
}

TEST(StartProgram, ReportsWhetherTheProgramStarted) {
  EXPECT_TRUE(StartProgram({"/bin/true", "an argument"}));
  // The reason comes with the failure, not through errno.
  EXPECT_EQ(StartProgram({"/nonexistent/program"}).error, ENOENT);
  EXPECT_EQ(StartProgram({}).error, ENOENT);
}

class RecordingStarter : public ProgramStarter {
 public:
  IoResult Start(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return {};
  }
  std::vector<std::vector<std::string>> started;
};

TEST(OpenDocument, PassesThePathAsOneArgument) {
  RecordingStarter starter;
  EXPECT_TRUE(OpenDocument("/base/My Site/index.htm", starter));
  // xdg-open would take a leading dash for an option, so the name is passed as ./-rf.htm, which
  // means the same file.
  EXPECT_TRUE(OpenDocument("-rf.htm", starter));
  EXPECT_FALSE(OpenDocument("", starter));
  using Argv = std::vector<std::string>;
  // Two records for three calls: the empty path was refused before it reached the starter.
  EXPECT_EQ(starter.started,
            (std::vector<Argv>{{"xdg-open", "/base/My Site/index.htm"}, {"xdg-open", "./-rf.htm"}}));
}

// The command is cut before the first word that begins with a dash or the first field code, and
// trailing blanks go. "env A=1 web %i %u" stops at %i and gives "env A=1 web", while %% is a
// literal percent sign and does not stop the scan. Quotes and backslashes are kept, so the result
// can still be split as a command line.
TEST(BrowserProgramOf, KeepsTheProgramPartOfTheCommand) {
  struct Case {
    const char* command;
    const char* program;
  } cases[] = {
      {"/usr/bin/firefox %u", "/usr/bin/firefox"},
      {"firefox-esr --new-window %u", "firefox-esr"},  // "-" inside a name is no option
      {"\"/opt/My Browser/br\" -new %U", "\"/opt/My Browser/br\""},
      {"\"/opt/a -b/br\" %U", "\"/opt/a -b/br\""},
      {"/opt/a\\ -b/br -x", "/opt/a\\ -b/br"},      // an escaped blank starts no word
      {"/usr/bin/browser   ", "/usr/bin/browser"},  // no code, no option: whole, trimmed
      {"env A=1 web %i %u", "env A=1 web"},
      {"web100%% %f", "web100%"},
      {"--only-options", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char program[255];
    // The return value says whether anything is left; when nothing is, the buffer still receives
    // an empty string.
    EXPECT_EQ(BrowserProgramOf(c.command, program, sizeof program), c.program[0] != '\0');
    EXPECT_STREQ(program, c.program) << c.command;
  }
}

// The word holding the first page placeholder is the last one kept, so "--rest dropped" disappears
// in the second row. Codes such as %i, %c and %k vanish without leaving empty words. The command
// is split before the page goes in, so blanks in the page cannot make further words.
TEST(RegisteredBrowserArgv, PutsThePageInPlaceOfThePlaceholder) {
  struct Case {
    const char* command;
    const char* target;
    Argv argv;
  } cases[] = {
      {"firefox %u", "http://a.example/", {"firefox", "http://a.example/"}},
      {"web --new-window %U --rest dropped", "/s/My Page.htm", {"web", "--new-window", "/s/My Page.htm"}},
      {"web %i --class %c %k %F", "/p", {"web", "--class", "/p"}},
      {"web --url=%u", "/p", {"web", "--url=/p"}},
      {"web \"%u\"", "/p q", {"web", "/p q"}},  // a quoted placeholder still gives one word
      {"\"/opt/My Web/web\" %f", "/p", {"/opt/My Web/web", "/p"}},
      {"web -x", "/p", {"web", "-x"}},  // no placeholder: started as it stands
      {"web %u", "/a \"b\".htm", {"web", "/a %22b%22.htm"}},
      {"web %u", "--evil.htm", {"web", "./--evil.htm"}},
  };
  // The page itself is altered in two cases: double quotes become %22, and a leading dash gets
  // "./" in front so that the browser does not read it as an option.
  for (const Case& c : cases) {
    Argv argv;
    EXPECT_TRUE(RegisteredBrowserArgv(c.command, c.target, &argv)) << c.command;
    EXPECT_EQ(argv, c.argv) << c.command;
  }
  Argv argv;
  EXPECT_FALSE(RegisteredBrowserArgv("", "/p", &argv));
  EXPECT_FALSE(RegisteredBrowserArgv("%u", "/p", &argv));  // the page as the program
  // %i vanishes, which would again leave the page as the first word and so as the program.
  EXPECT_FALSE(RegisteredBrowserArgv("%i %u", "/p", &argv));
  EXPECT_FALSE(RegisteredBrowserArgv("\"web %u", "/p", &argv));
}

TEST_F(FakeDesktop, LaunchWithRegisteredBrowserUsesTheDesktopEntry) {
  RecordingStarter starter;
  EXPECT_FALSE(LaunchWithRegisteredBrowser("/p.htm", starter));  // nothing registered
  Default("config", "web.desktop");
  Entry("data", "web.desktop", "");
  EXPECT_FALSE(LaunchWithRegisteredBrowser("/p.htm", starter));  // empty value
  EXPECT_TRUE(starter.started.empty());
  // Rewriting the entry takes effect at the next launch, so the registration is read anew for each
  // call.
  Entry("data", "web.desktop", "web --new %u");
  EXPECT_TRUE(LaunchWithRegisteredBrowser("/s/p q.htm", starter));
  EXPECT_EQ(starter.started, (std::vector<Argv>{{"web", "--new", "/s/p q.htm"}}));
}

TEST(LaunchWithBrowser, AddsThePageAsOneArgument) {
  RecordingStarter starter;
  char browser[255];
  CopyBounded(browser, "\"/opt/My Web/web\" --private");
  EXPECT_TRUE(LaunchWithBrowser(browser, "/s/a \"b\"; rm -rf ~.htm", starter));
  ASSERT_EQ(starter.started.size(), 1u);
  // No shell is involved: the semicolon, the blanks and the tilde reach the browser as plain
  // characters of one word.
  EXPECT_EQ(starter.started[0], (Argv{"/opt/My Web/web", "--private", "/s/a %22b%22; rm -rf ~.htm"}));

  // A command line that cannot hold the whole page is not started without
  // it; the page counts with the two quotes that would enclose it.
  std::string target = "/" + std::string(2023 - std::strlen(browser) - 4, 'a');
  // The browser text has 27 characters, so the target has 1 + 1992 = 1993. With the two quotes
  // that makes 2022, which is accepted; one more character is refused.
  EXPECT_TRUE(LaunchWithBrowser(browser, target.c_str(), starter));
  EXPECT_FALSE(LaunchWithBrowser(browser, (target + "a").c_str(), starter));
  CopyBounded(browser, "");
  EXPECT_FALSE(LaunchWithBrowser(browser, "/p", starter));
  // The first launch and the longest accepted page were started; the two refusals added nothing.
  EXPECT_EQ(starter.started.size(), 2u);

  // A browser chosen as a file whose path holds blanks is started as it is.
  ScratchDir bin;
  std::string spaced = bin.Write("My Web/web", "#!/bin/sh\n");
  chmod(spaced.c_str(), 0755);
  // Split at its blank, this text would name a program ending in "/My". Because the whole text
  // names an executable file, it is used as a single word.
  CopyBounded(browser, spaced.c_str());
  EXPECT_TRUE(LaunchWithBrowser(browser, "/p", starter));
  ASSERT_EQ(starter.started.size(), 3u);
  EXPECT_EQ(starter.started[2], (Argv{spaced, "/p"}));
}

}  // namespace
}  // namespace qvl
