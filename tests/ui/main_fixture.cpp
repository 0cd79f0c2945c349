// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_fixture.h"

#include <QTest>

#include "platform/paths.h"
#include "project/project_file.h"

namespace qvl::testing_support {

MainFixture::MainFixture() {
  const std::string& root = home.Path();
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_CACHE_HOME"}) {
    env_.push_back(std::make_unique<qvl::testing_support::ScopedEnv>(name, root + "/xdg"));
  }
  env_.push_back(std::make_unique<qvl::testing_support::ScopedEnv>("QUORVALEN_HOME", root + "/config"));
  env_.push_back(std::make_unique<qvl::testing_support::ScopedEnv>("HOME", root));
  // No browser of the machine's is found: only what a test puts there.
  env_.push_back(std::make_unique<qvl::testing_support::ScopedEnv>("PATH", root + "/bin"));
  env_.push_back(std::make_unique<qvl::testing_support::ScopedEnv>("BROWSER", nullptr));
}

void MainFixture::WritePreferences(const std::function<void(TPreferences&)>& change) {
  TPreferences prefs{};
  DefaultPreferences(&prefs);
  prefs.ShowAbout = 0;
  if (change) change(prefs);
  // A failed QVERIFY records the failure but returns only from this function; the caller goes on.
  QVERIFY(EnsureConfigDirectory());
  QVERIFY(SavePreferences(prefs, PreferencesPath().c_str()));
}

MainDialogs MainFixture::Dialogs() {
  MainDialogs dialogs;
  dialogs.about = [this](QWidget*) { ++aboutShown; };
  dialogs.entry = [this](QWidget*, TEntry& work, EntryDialogKind kind) {
    entryCalls.emplace_back(kind, work.URL);
    if (entryScript.empty()) return false;
    // Copied, because pop_front destroys the element.
    const EntryScript step = entryScript.front();
    entryScript.pop_front();
    if (step.ok) std::snprintf(work.URL, sizeof work.URL, "%s", step.url.c_str());
    return step.ok;
  };
  return dialogs;
}

std::unique_ptr<TFMain> MainFixture::Start(MainDialogs dialogs) {
  auto window = std::make_unique<TFMain>(MainServices{prompter, std::move(dialogs), starter});
  if (!startProject.empty()) window->OpenAtStart(startProject);
  window->show();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
  if (!QTest::qWaitFor([&] { return window->StartupDone(); })) return nullptr;
  return window;
}

std::string MainFixture::WriteProject(const std::string& name, const std::vector<std::string>& urls) {
  auto project = NewProject();
  for (const std::string& url : urls) {
    if (AddEntry(*project, NewEntryFromURL(url.c_str())) < 0) return "";
  }
  const std::string path = home / name;
  return SaveProject(path.c_str(), *project) ? path : "";
}

}  // namespace qvl::testing_support
