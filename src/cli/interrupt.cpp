// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

#include "crawl/crawl_control.h"

namespace qvl::cli {

namespace {
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kInsistingInterrupts = 3;

// Signal state is process-wide by nature.
volatile sig_atomic_t g_signals = 0;
volatile sig_atomic_t g_interrupts = 0;
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]]{};
struct sigaction g_previousFileSize {};
std::atomic<CrawlControl*> g_control{nullptr};
static_assert(std::atomic<CrawlControl*>::is_always_lock_free);

void OnSignal(int number) {
  g_signals = g_signals + 1;
  // Atomics and an eventfd write: safe here.
  if (CrawlControl* control = g_control.load()) control->Cancel();
  if (number != SIGINT) return;
  g_interrupts = g_interrupts + 1;
  if (g_interrupts >= kInsistingInterrupts) ::_exit(130);
}
}  // namespace

InterruptGuard::InterruptGuard(CrawlControl* control) {
  g_signals = 0;
  g_interrupts = 0;
  g_control.store(control);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    // Valid signals and actions: it cannot fail.
    (void)::sigaction(kSignals[i], &action, &g_previous[i]);
  }
  // A file beyond the process's size limit then fails to be written (EFBIG)
  // like any other, instead of ending the crawl before its ending.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Valid signals and actions: it cannot fail.
  (void)::sigaction(SIGXFSZ, &ignore, &g_previousFileSize);
}

InterruptGuard::~InterruptGuard() {
  g_control.store(nullptr);
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    // Valid signals and actions: it cannot fail.
    (void)::sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  // Valid signals and actions: it cannot fail.
  (void)::sigaction(SIGXFSZ, &g_previousFileSize, nullptr);
}

bool InterruptGuard::Interrupted() { return g_signals > 0; }

}  // namespace qvl::cli
