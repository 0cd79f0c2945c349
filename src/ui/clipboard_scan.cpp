// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/clipboard_scan.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMimeData>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <thread>

#include "common/count_noun.h"
#include "project/text_addresses.h"
#include "ui/app_title.h"

namespace qvl::ui {

namespace {

// The search runs on a thread of its own while the window's thread keeps
// painting and running its timers; the user's input waits for the end, so
// the project cannot change between the search and the adding. The loop is
// looked at every few milliseconds instead of being woken: no Qt object
// crosses threads, so the hand-over stays plain to ThreadSanitizer.
FoundAddresses FindOffTheWindowThread(const QByteArray& bytes, KnownAddresses known) {
  FoundAddresses found;
  std::atomic<bool> done{false};
  std::thread search([&] {
    found = FindNewAddresses(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                             std::move(known));
    done.store(true, std::memory_order_release);
  });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done.load(std::memory_order_acquire)) loop.quit();
  });
  poll.start(5);
  if (!done.load(std::memory_order_acquire)) loop.exec(QEventLoop::ExcludeUserInputEvents);
  search.join();
  return found;
}

}  // namespace

QString ClipboardText() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText()) return {};
  return data->text();
}

std::vector<int> ScanTextIntoProject(QWidget* parent, const QString& text, TProject& project,
                                     Prompter& prompter) {
  if (text.isNull()) {
    prompter.Message(parent, kAppTitle, "The clipboard holds no text.", MessageIcon::Information);
    return {};
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TextAddresses found =
      AddFoundAddresses(project, FindOffTheWindowThread(text.toUtf8(), TakeKnownAddresses(project)));
  QApplication::restoreOverrideCursor();
  QStringList notes;
  if (found.leftOut > 0) {
    const auto added = static_cast<long long>(found.added.size());
    notes << QString(
                 "The project is full: %L1 new %2 could not be added (%L3 %4). "
                 "Delete entries or start another project for the rest.")
                 .arg(found.leftOut)
                 .arg(CountNoun(found.leftOut, "address", "addresses"))
                 .arg(added)
                 .arg(CountNoun(added, "was", "were"));
  }
  if (found.tooLong > 0) {
    notes << QString("%L1 %2 longer than an entry holds (254 characters) and %3 skipped.")
                 .arg(found.tooLong)
                 .arg(CountNoun(found.tooLong, "address was", "addresses were"))
                 .arg(CountNoun(found.tooLong, "was", "were"));
  }
  if (!notes.isEmpty()) {
    prompter.Message(parent, kAppTitle, notes.join("\n\n"), MessageIcon::Exclamation);
  } else if (found.added.empty()) {
    prompter.Message(parent, kAppTitle,
                     "No new address beginning with http:// or https:// was found on the clipboard.",
                     MessageIcon::Information);
  }
  return found.added;
}

}  // namespace qvl::ui
