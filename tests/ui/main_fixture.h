// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A main window in a scratch home: its own configuration directory, no
// desktop browser, scripted answers and dialogs, and a recorder in place of
// every program it would start.
#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser.h"
#include "project/preferences.h"
#include "support/scoped_env.h"
#include "ui/main_dialogs.h"
#include "ui/main_window.h"
#include "ui/scripted_prompter.h"

namespace qvl::testing_support {

using ui::EntryDialogKind;
using ui::MainDialogs;
using ui::MainServices;
using ui::TFMain;

class RecordingStarter final : public ProgramStarter {
 public:
  IoResult Start(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return succeed ? IoResult{} : IoResult::Failed(ENOENT);
  }
  // Started programs end at once, with the status exitStatus names for
  // them (0 for the others); none starts while succeed is false.
  std::shared_ptr<ChildWatch> StartWatched(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    auto watch = std::make_shared<ChildWatch>();
    ChildFate fate;
    const auto status = exitStatus.find(argv.front());
    fate.state = succeed ? ChildFate::State::Exited : ChildFate::State::NotStarted;
    fate.code = succeed ? (status != exitStatus.end() ? status->second : 0) : ENOENT;
    watch->Set(fate);
    return watch;
  }
  std::vector<std::vector<std::string>> started;
  std::map<std::string, int> exitStatus;
  bool succeed = true;
};

// What the scripted entry dialog does on one call: OK with this address,
// or Cancel when ok is false.
struct EntryScript {
  bool ok = true;
  std::string url;
};

class MainFixture {
 public:
  MainFixture();

  // Writes the preferences file: the defaults, no about box, then change.
  void WritePreferences(const std::function<void(TPreferences&)>& change = {});
  // Dialogs that follow the scripts below and count their calls.
  MainDialogs Dialogs();
  // Creates, shows and activates the window and waits for its start-up.
  std::unique_ptr<TFMain> Start(MainDialogs dialogs);
  std::unique_ptr<TFMain> Start() { return Start(Dialogs()); }
  // A project file with one entry per address.
  std::string WriteProject(const std::string& name, const std::vector<std::string>& urls);

  qvl::testing_support::ScratchDir home;
  // A project named on the command line, for Start().
  std::string startProject;
  ScriptedPrompter prompter;
  RecordingStarter starter;
  std::deque<EntryScript> entryScript;
  // Each entry dialog call: its kind and the address it was opened on.
  std::vector<std::pair<EntryDialogKind, std::string>> entryCalls;
  int aboutShown = 0;

 private:
  std::vector<std::unique_ptr<qvl::testing_support::ScopedEnv>> env_;
};

}  // namespace qvl::testing_support
