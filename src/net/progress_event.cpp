// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/progress_event.h"

namespace qvl {

void ReportProgress(ProgressEvent* progress, ProgressStatus status) {
  if (progress == nullptr) return;
  progress->status = status;
  if (progress->callback) progress->callback(*progress);
}

}  // namespace qvl
