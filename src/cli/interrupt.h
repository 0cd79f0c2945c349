#pragma once
// Ctrl-C during a crawl: the first asks the engine to cancel (the ending then
// runs in full), a second ends the program at once with status 130.
namespace qvl::cli {

class InterruptGuard {
 public:
  InterruptGuard();   // installs the SIGINT handler
  ~InterruptGuard();  // restores the previous one
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  [[nodiscard]] static bool Interrupted();
};

}  // namespace qvl::cli
