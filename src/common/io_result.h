// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a step on files worked and, when it did not, why: the errno of the
// call that failed, taken at once. The reason travels as a value, so the
// closes, removals and restores between the failure and its message cannot
// change it.
#include <cerrno>

namespace qvl {

struct [[nodiscard]] IoResult {
  bool ok = true;
  int error = 0;  // !ok: the errno of the call that failed (0 when it set none)

  // The call just made failed, as errno says.
  static IoResult LastError() { return IoResult{false, errno}; }
  static IoResult Failed(int error) { return IoResult{false, error}; }
  explicit operator bool() const { return ok; }
};

}  // namespace qvl
