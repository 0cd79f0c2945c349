// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file descriptor that a waiting poll() can include so that another
// thread (or a signal handler) can end the wait: an eventfd, readable from
// Signal until Clear. Signal is async-signal-safe.
namespace qvl {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Makes Fd readable; any number of signals before a Clear count as one.
  void Signal() const;
  // Takes the pending signals, so the next poll waits again.
  void Clear() const;
  // -1 when no descriptor could be made: a wait then only ends on its other
  // descriptors or its time limit.
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace qvl
