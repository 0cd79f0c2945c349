// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "project/project.h"
#include "project/project_file.h"
#include "render/page_renderer.h"
#include "support/qvl_process.h"
#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::QvlResult;
using testing_support::RunQvl;

class QvlCommands : public ::testing::Test {
 protected:
  // The input text becomes the program's standard input, which is how the password tests hand over
  // a secret.
  QvlResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return RunQvl(args, home_.Path(), work_.Path(), input);
  }
  std::string Path(const char* name) { return work_ / name; }
  // Reads the project with the library instead of parsing printed output, so fields that no
  // command shows can be checked too. The result is a snapshot: load again after each command that
  // changes the file. A failed load is recorded but does not stop the test.
  std::unique_ptr<TProject> Load(const char* name) {
    // The password key lives in the configuration directory qvl used.
    qvl::testing_support::ScopedEnv config("QUORVALEN_HOME",
                                           testing_support::ConfigDirectoryUnder(home_.Path()));
    auto project = NewProject();
    EXPECT_EQ(LoadProject(Path(name).c_str(), *project), ProjectLoad::Loaded);
    return project;
  }
  // A missing file gives an empty string.
  std::string Bytes(const char* name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  qvl::testing_support::ScratchDir home_;
  qvl::testing_support::ScratchDir work_;
};

TEST_F(QvlCommands, EditsRoundTripThroughTheProjectFile) {
  ASSERT_EQ(Run({"new", "p.QVL", "--description", "Docs", "--storage", "long", "--days", "3",
                 "--extract-email", "yes", "--remove-unused", "yes", "--base-dir", "/srv/copies"})
                .status,
            0);
  // Expands to several fields at once; the checks below expect 99 levels, SameDir and Other from
  // this one option.
  ASSERT_EQ(Run({"add", "p.QVL", "http://a.example/", "--quick", "dir-all"}).status, 0);
  ASSERT_EQ(Run({"add", "p.QVL", "www.b.example/x/", "--levels", "3", "--images", "--external", "--include",
                 "*.htm", "--user", "me", "--description", "B"})
                .status,
            0);
  // Without --after this entry would go in second place, as the one before it did; --after 2 puts
  // it third, at index 2.
  ASSERT_EQ(Run({"add", "p.QVL", "http://c.example/", "--disabled", "--after", "2"}).status, 0);

  auto project = Load("p.QVL");
  EXPECT_STREQ(project->Description, "Docs");
  EXPECT_STREQ(project->BaseDir, "/srv/copies");
  EXPECT_EQ(project->StorageMode, TStorageMode::smLong);
  EXPECT_EQ(project->DaysUpdate, 3);
  EXPECT_EQ(project->ExtractEmail, 1);
  EXPECT_EQ(project->RemoveUnused, 1);
  ASSERT_EQ(project->Entries.Count(), 3);
  const TEntry& a = *project->Entries.Get(0);
  const TEntry& b = *project->Entries.Get(1);
  const TEntry& c = *project->Entries.Get(2);
  EXPECT_EQ(a.QuickFilter, TQuickFilter::qfDirAll);
  EXPECT_EQ(a.MaxLevels, 99);
  EXPECT_EQ(a.SameDir, 1);
  EXPECT_EQ(a.Other, 1);
  EXPECT_STREQ(b.URL, "www.b.example/x/") << "no selection: the new entry becomes the second";
  EXPECT_EQ(b.MaxLevels, 3);
  EXPECT_EQ(b.Images, 1);
  // Asking for images must not switch on the other kinds of file.
  EXPECT_EQ(b.Audio, 0);
  EXPECT_EQ(b.External, 1);
  EXPECT_STREQ(b.Include, "*.htm");
  EXPECT_STREQ(b.User, "me");
  EXPECT_STREQ(c.URL, "http://c.example/");
  EXPECT_EQ(c.Enabled, 0);

  // Entries are numbered from 1 on the command line, so 2 is index 1 here. The edit has to come
  // before the delete: once entry 1 is gone, number 2 would mean the c.example entry.
  ASSERT_EQ(Run({"edit", "p.QVL", "2", "--url", "http://b2.example/", "--levels", "5", "--no-images"}).status,
            0);
  ASSERT_EQ(Run({"delete", "p.QVL", "1"}).status, 0);
  ASSERT_EQ(Run({"set", "p.QVL", "--storage", "single", "--extract-email", "no"}).status, 0);
  project = Load("p.QVL");
  ASSERT_EQ(project->Entries.Count(), 2);
  EXPECT_STREQ(project->Entries.Get(0)->URL, "http://b2.example/");
  EXPECT_EQ(project->Entries.Get(0)->MaxLevels, 5);
  EXPECT_EQ(project->Entries.Get(0)->Images, 0);
  // The edit did not mention the description, so it must survive unchanged.
  EXPECT_STREQ(project->Entries.Get(0)->Description, "B");
  EXPECT_EQ(project->StorageMode, TStorageMode::smSingle);
  EXPECT_EQ(project->ExtractEmail, 0);

  // A relative base directory is kept as the place it names now, so a run
  // started elsewhere later stores into the same place.
  ASSERT_EQ(Run({"set", "p.QVL", "--base-dir", "./copies/here"}).status, 0);
  char work[PATH_MAX];
  // The working directory may be reached through a symbolic link, while the program may see its
  // resolved name; realpath makes the two comparable. The stored value has also lost its leading
  // "./".
  ASSERT_NE(::realpath(work_.Path().c_str(), work), nullptr);
  EXPECT_EQ(std::string(Load("p.QVL")->BaseDir), std::string(work) + "/copies/here");

  const QvlResult list = Run({"list", "p.QVL"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("http://b2.example/"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Build Single Directory for all the project."), std::string::npos) << list.out;
}

TEST_F(QvlCommands, RobotsPaceHeadersAndCookiesAreSetPerEntryAndProject) {
  ASSERT_EQ(Run({"new", "p.QVL", "--keep-cookies", "yes", "--cookies", "jar.txt"}).status, 0);
  ASSERT_EQ(Run({"add", "p.QVL", "http://a.example/", "--ignore-robots", "--delay", "500", "--header",
                 "X-Token: one", "--header", "Accept-Language: de", "--header", "x-token: two"})
                .status,
            0);
  auto project = Load("p.QVL");
  EXPECT_EQ(project->KeepCookies, 1);
  EXPECT_EQ(std::string(project->CookieFile), Path("jar.txt")) << "kept as an absolute path";
  const TEntry& entry = *project->Entries.Get(0);
  EXPECT_EQ(entry.IgnoreRobots, 1);
  EXPECT_EQ(entry.DelayMs, 500u);
  EXPECT_EQ(entry.Headers, (std::vector<std::string>{"Accept-Language: de", "x-token: two"}));
  const QvlResult list = Run({"list", "p.QVL"});
  EXPECT_NE(list.out.find("robots.txt ignored; delay 500 ms; headers: Accept-Language x-token"),
            std::string::npos)
      << list.out;
  EXPECT_EQ(list.out.find("two"), std::string::npos) << "header values may be secrets";
  ASSERT_EQ(Run({"edit", "p.QVL", "1", "--obey-robots", "--no-headers", "--delay", "0"}).status, 0);
  ASSERT_EQ(Run({"set", "p.QVL", "--keep-cookies", "no", "--cookies", ""}).status, 0);
  // Nothing of the new options left: the file is the old layout again.
  ASSERT_EQ(Run({"new", "plain.QVL"}).status, 0);
  ASSERT_EQ(Run({"add", "plain.QVL", "http://a.example/"}).status, 0);
  EXPECT_EQ(Bytes("p.QVL"), Bytes("plain.QVL"));
}

// Running the pages' scripts needs Chromium: with it the options are kept
// (storing as shown implies running them); without it qvl refuses and names
// the package.
TEST_F(QvlCommands, RenderingOptionsAreKeptOrRefusedWithThePackage) {
  ASSERT_EQ(Run({"new", "p.QVL"}).status, 0);
  ASSERT_EQ(Run({"add", "p.QVL", "http://a.example/"}).status, 0);
  const QvlResult added = Run({"add", "p.QVL", "http://b.example/", "--store-shown"});
  if (FindChromium().empty()) {
    EXPECT_NE(added.status, 0);
    EXPECT_NE(added.err.find("install the Debian package chromium"), std::string::npos) << added.err;
    EXPECT_EQ(Load("p.QVL")->Entries.Count(), 1);
    return;
  }
  ASSERT_EQ(added.status, 0) << added.err;
  ASSERT_EQ(Run({"edit", "p.QVL", "1", "--render"}).status, 0);
  auto project = Load("p.QVL");
  EXPECT_TRUE(RunsScripts(*project->Entries.Get(0)));
  EXPECT_FALSE(StoresPageShown(*project->Entries.Get(0)));
  EXPECT_TRUE(StoresPageShown(*project->Entries.Get(1)));
  ASSERT_EQ(Run({"edit", "p.QVL", "2", "--no-render"}).status, 0);
  ASSERT_EQ(Run({"edit", "p.QVL", "1", "--no-render"}).status, 0);
  project = Load("p.QVL");
  EXPECT_EQ(project->Entries.Get(0)->Spare6, 0);
  EXPECT_EQ(project->Entries.Get(1)->Spare6, 0) << "turned off, the entry is written as before";
}

TEST_F(QvlCommands, BadUsageNamesTheFaultAndLeavesTheFileAsItWas) {
  ASSERT_EQ(Run({"new", "p.QVL"}).status, 0);
  ASSERT_EQ(Run({"add", "p.QVL", "http://a.example/"}).status, 0);
  ASSERT_EQ(Run({"new", "empty.QVL"}).status, 0);
  ASSERT_EQ(Run({"new", "nobase.QVL", "--base-dir", "/proc/qvl-none/copies"}).status, 0);
  ASSERT_EQ(Run({"add", "nobase.QVL", "http://127.0.0.1:9/"}).status, 0);
  const std::string before = Bytes("p.QVL");
  struct Case {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"add", "p.QVL", "ftp://x/"}, "ftp://x/"},
      {{"add", "p.QVL", "http://"}, "http://"},
      {{"add", "p.QVL", "http://b/", "--levels", "0"}, "--levels"},
      {{"add", "p.QVL", "http://b/", "--quick", "everything"}, "--quick"},
      {{"add", "p.QVL", "http://b/", "--bogus"}, "--bogus"},
      {{"add", "p.QVL", "http://b/", "--include", std::string(300, 'x')}, "--include"},
      {{"add", "p.QVL", "http://b/", "--header", "X-Evil: a\r\nHost: b"}, "line break"},
      {{"add", "p.QVL", "http://b/", "--header", "Host: b"}, "--header"},
      {{"add", "p.QVL", "http://b/", "--delay", "soon"}, "--delay"},
      {{"edit", "p.QVL", "7"}, "7"},
      {{"delete", "p.QVL", "x"}, "x"},
      {{"set", "p.QVL", "--storage", "deep"}, "--storage"},
      {{"new", "p.QVL"}, "p.QVL"},
      {{"list", "missing.QVL"}, "missing.QVL"},
      {{"list", "."}, "is a directory"},
      {{"frobnicate"}, "frobnicate"},
      {{"update", "empty.QVL"}, "empty.QVL"},
      {{"mirror", "http://127.0.0.1:9/", "fresh", "--levels", "0"}, "--levels"},
      {{"mirror", "http://127.0.0.1:9/", "fresh", "--storage", "flat"}, "--storage"},
  };
  for (const auto& c : cases) {
    const QvlResult result = Run(c.args);
    EXPECT_EQ(result.status, 2) << c.named;
    EXPECT_NE(result.err.find(c.named), std::string::npos) << c.named << ": " << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  EXPECT_EQ(Bytes("p.QVL"), before);
  // A base directory the disk refuses is a failure, not bad usage, and says why.
  const QvlResult nobase = Run({"update", "nobase.QVL"});
  EXPECT_EQ(nobase.status, 1) << nobase.err;
  EXPECT_NE(nobase.err.find("/proc/qvl-none/copies cannot be created: "), std::string::npos) << nobase.err;
  struct stat info {};
  EXPECT_NE(::stat(Path("fresh").c_str(), &info), 0) << "a refused mirror makes no directory";

  std::ofstream(Path("text.QVL")) << "just some text\n";
  const QvlResult foreign = Run({"list", "text.QVL"});
  EXPECT_EQ(foreign.status, 2);
  EXPECT_NE(foreign.err.find("not a project file"), std::string::npos) << foreign.err;
}

TEST_F(QvlCommands, PasswordsComeOnlyFromStandardInputAndAreNeverShown) {
  ASSERT_EQ(Run({"new", "p.QVL"}).status, 0);
  // A value attached to the option is refused outright. Command lines can show up in process
  // listings and shell history, which standard input does not.
  const QvlResult inArgv = Run({"add", "p.QVL", "http://a/", "--password=hunter2"});
  EXPECT_EQ(inArgv.status, 2);
  EXPECT_NE(inArgv.err.find("never from the command line"), std::string::npos) << inArgv.err;

  // Given alone, --password takes its value from standard input. The line break is not part of it,
  // as the comparison with the loaded entry shows.
  const QvlResult added = Run({"add", "p.QVL", "http://a/", "--user", "me", "--password"}, "hunter2\n");
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out.find("hunter2"), std::string::npos);
  EXPECT_EQ(added.err.find("hunter2"), std::string::npos);
  EXPECT_EQ(Bytes("p.QVL").find("hunter2"), std::string::npos) << "stored protected";
  // The bytes in the file do not show the password, yet loading with the key from the
  // configuration directory must give it back exactly.
  EXPECT_STREQ(Load("p.QVL")->Entries.Get(0)->Pass, "hunter2");
  EXPECT_EQ(Run({"list", "p.QVL"}).out.find("hunter2"), std::string::npos);

  const QvlResult prefs = Run({"prefs", "--user", "dflt", "--password", "--connections", "12"}, "s3cret\n");
  ASSERT_EQ(prefs.status, 0) << prefs.err;
  EXPECT_EQ(prefs.out.find("s3cret"), std::string::npos);
  EXPECT_NE(prefs.out.find("Connections:         12"), std::string::npos) << prefs.out;
  // A later run tells only that a password is set, not what it is.
  EXPECT_NE(Run({"prefs"}).out.find("Default password:    (set)"), std::string::npos);
}

TEST_F(QvlCommands, UnreadablePreferencesAreNamedAndNeverOverwritten) {
  const std::string path = testing_support::ConfigDirectoryUnder(home_.Path()) + "/qvl.cfg";
  // A valid run first, so that the configuration directory exists and the file written over it
  // below is the one the program reads.
  ASSERT_EQ(Run({"prefs", "--connections", "12"}).status, 0);
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not preferences"; }

  const QvlResult shown = Run({"prefs"});
  // Showing preferences still succeeds when the file cannot be read; the complaint goes to
  // standard error. Changing them must fail, because saving would replace a file whose content was
  // never understood.
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.err.find(path + ": cannot read the preferences"), std::string::npos) << shown.err;
  const QvlResult set = Run({"prefs", "--connections", "20"});
  EXPECT_NE(set.status, 0);
  EXPECT_NE(set.err.find("left as it is"), std::string::npos) << set.err;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "not preferences");
}

TEST_F(QvlCommands, HelpForEveryCommand) {
  for (const char* command :
       {"new", "add", "list", "edit", "delete", "set", "update", "rebuild", "mirror", "pages", "prefs"}) {
    for (const char* help : {"--help", "-h"}) {
      const QvlResult result = Run({command, help});
      EXPECT_EQ(result.status, 0) << command << " " << help << ": " << result.err;
      EXPECT_NE(result.out.find("Usage: qvl"), std::string::npos) << command << " " << help;
    }
  }
  const QvlResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("GNU GPL version 3 or later"), std::string::npos) << version.out;
  EXPECT_EQ(Run({}).status, 2);
}

}  // namespace
}  // namespace qvl
