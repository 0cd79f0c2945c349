#include "cli/interrupt.h"

#include <signal.h>
#include <unistd.h>

namespace qvl::cli {

namespace {
// Signal state is process-wide by nature.
volatile sig_atomic_t g_interrupts = 0;
struct sigaction g_previous {};

void OnInterrupt(int) {
  g_interrupts = g_interrupts + 1;
  if (g_interrupts >= 2) ::_exit(130);
}
}  // namespace

InterruptGuard::InterruptGuard() {
  g_interrupts = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &g_previous);
}

InterruptGuard::~InterruptGuard() { ::sigaction(SIGINT, &g_previous, nullptr); }

bool InterruptGuard::Interrupted() { return g_interrupts > 0; }

}  // namespace qvl::cli
