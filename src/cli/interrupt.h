// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ctrl-C, SIGTERM (timeout, systemd, a shutdown) and SIGHUP (a closed
// terminal) during a crawl ask the engine to cancel, and its ending (the
// database, the index page, the log) then runs in full. Further signals do
// not cut that short, except a third Ctrl-C, for a user who insists: the
// checkpoints of the database bound what that costs. A file size limit of
// the process (ulimit -f) fails the files it stops instead of ending the crawl.
namespace qvl {
class CrawlControl;
}

namespace qvl::cli {

class InterruptGuard {
 public:
  // Installs the handlers; the first signal also cancels control (when
  // given) at once, so a long scan under way stops too.
  explicit InterruptGuard(CrawlControl* control = nullptr);
  ~InterruptGuard();  // restores the previous ones
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  [[nodiscard]] static bool Interrupted();
};

}  // namespace qvl::cli
