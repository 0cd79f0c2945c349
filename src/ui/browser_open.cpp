// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/browser_open.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/app_title.h"

namespace qvl::ui {

namespace {

// A browser that stays open never ends, so no exit status can say it showed
// the page: one still running this long after its start is taken to have
// shown it. Those that fail (no display, a bad option, a locked profile, a
// handler that gives up) end well before; until then nothing else is
// started, so a slow failure still leads on to the next command and, after
// the last, to the message, never to silence.
constexpr int kTrustAfterMs = 10000;
constexpr int kLookEveryMs = 50;

struct Attempt {
  std::vector<std::string> argv;  // empty: could not even be made
  QString why;                    // why it could not be made
};

QString CommandText(const std::vector<std::string>& argv) {
  QStringList words;
  for (const std::string& word : argv) words << QString::fromLocal8Bit(word.c_str());
  return words.join(' ');
}

std::vector<Attempt> Attempts(const std::string& target, const std::string& configured) {
  std::vector<Attempt> attempts;
  // A relative name starting with "-" must not be taken for an option.
  attempts.push_back({{"xdg-open", target[0] == '-' ? "./" + target : target}, {}});
  Attempt chosen;
  if (configured.empty()) {
    chosen.why = "no web browser is set in the preferences";
  } else if (!ConfiguredBrowserArgv(configured.c_str(), target.c_str(), &chosen.argv)) {
    chosen.why = QString("the preferences' browser \"%1\" cannot be read as a command")
                     .arg(QString::fromLocal8Bit(configured.c_str()));
  }
  attempts.push_back(std::move(chosen));
  Attempt registered;
  char command[255];
  if (!RegisteredBrowserCommand(command, sizeof command)) {
    registered.why = "the desktop names no web browser";
  } else if (!RegisteredBrowserArgv(command, target.c_str(), &registered.argv)) {
    registered.why =
        QString("the desktop's browser command \"%1\" cannot be used").arg(QString::fromLocal8Bit(command));
  }
  attempts.push_back(std::move(registered));
  return attempts;
}

// One opening: tries the attempts in turn, each watched until it has
// failed or may be trusted; deletes itself at the end.
class Opening : public QObject {
 public:
  Opening(QWidget* parent, Prompter& prompter, ProgramStarter& starter, std::string target,
          std::vector<Attempt> attempts)
      // The application's, not the window's: a quick view closed meanwhile
      // must not take a late failure's message with it.
      : QObject(QCoreApplication::instance()),
        parent_(parent),
        prompter_(prompter),
        starter_(starter),
        target_(std::move(target)),
        attempts_(std::move(attempts)) {
    connect(&timer_, &QTimer::timeout, this, &Opening::Look);
  }

  void Next() {
    while (next_ < attempts_.size()) {
      const Attempt& attempt = attempts_[next_++];
      if (attempt.argv.empty()) {
        failures_ << attempt.why;
        continue;
      }
      watch_ = starter_.StartWatched(attempt.argv);
      current_ = CommandText(attempt.argv);
      clock_.start();
      // A starter that knows at once (it could not start it, or a test's)
      // is answered without waiting.
      if (Settled()) continue;
      if (done_) return;
      timer_.start(kLookEveryMs);
      return;
    }
    if (!done_) Fail();
  }

 private:
  // True when the current attempt failed; sets done_ when it worked.
  bool Settled() {
    const ChildFate fate = watch_->Fate();
    switch (fate.state) {
      case ChildFate::State::Running:
        if (clock_.elapsed() >= kTrustAfterMs) Succeed();
        return false;
      case ChildFate::State::Exited:
        if (fate.code == 0) {
          Succeed();
          return false;
        }
        failures_ << QString("%1: ended with exit status %2").arg(current_).arg(fate.code);
        return true;
      case ChildFate::State::Signalled:
        failures_
            << QString("%1: ended by signal %2 (%3)").arg(current_).arg(fate.code).arg(strsignal(fate.code));
        return true;
      case ChildFate::State::NotStarted:
        failures_ << QString("%1: could not be started: %2").arg(current_, std::strerror(fate.code));
        return true;
    }
    return true;
  }

  void Look() {
    if (Settled()) {
      timer_.stop();
      Next();
    } else if (done_) {
      timer_.stop();
    }
  }

  void Succeed() {
    done_ = true;
    deleteLater();
  }

  void Fail() {
    done_ = true;
    const QString text = QString(
                             "No web browser could show %1.\n\n%2.\n\nSet a browser in Options, Preferences "
                             "(Autodetect finds the desktop's), or make one the desktop's default.")
                             .arg(QString::fromLocal8Bit(target_.c_str()), failures_.join(".\n"));
    prompter_.Message(parent_ != nullptr ? parent_.data() : QApplication::activeWindow(), kAppTitle, text,
                      MessageIcon::Stop);
    deleteLater();
  }

  QPointer<QWidget> parent_;
  Prompter& prompter_;
  ProgramStarter& starter_;
  std::string target_;
  std::vector<Attempt> attempts_;
  std::size_t next_ = 0;
  std::shared_ptr<ChildWatch> watch_;
  QString current_;
  QElapsedTimer clock_;
  QTimer timer_;
  QStringList failures_;
  bool done_ = false;
};

}  // namespace

void OpenInBrowser(QWidget* parent, Prompter& prompter, ProgramStarter& starter, const std::string& target,
                   const std::string& configured) {
  if (target.empty()) return;
  auto* opening = new Opening(parent, prompter, starter, target, Attempts(target, configured));
  opening->Next();
}

}  // namespace qvl::ui
