// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running crawl's hold on its project's files: the lock that keeps a
// second crawl out, the URL database loaded (or refused as damaged), saved
// along the way as checkpoints and at the end, and the leftovers of a crawl
// that was killed before its ending.
#include <cstdint>
#include <string>

#include "crawl/crawl_session.h"

namespace qvl {

// Milliseconds and finished addresses between two checkpoints; in a database of
// more than 4 × 500 records, a quarter of its records.
constexpr std::uint32_t kCheckpointIntervalMs = 30000;
constexpr int kCheckpointAddresses = 500;
constexpr int kCheckpointShare = 4;
// The pause after a checkpoint, in multiples of the time it took.
constexpr std::uint32_t kCheckpointPauseFactor = 19;

// The project's lock: a lock file beside its database, which names the
// holder, and the base directory itself, which stays locked when that file
// is removed by hand. What a crawl writes, and every write of the project
// file by a command, happens under it.
struct ProjectLockAttempt {
  LockResult result = LockResult::Failed;
  ProjectLock lock;     // held when Acquired
  std::string message;  // otherwise why not, naming the database
};
[[nodiscard]] ProjectLockAttempt LockProjectFiles(const StorageLayout& layout);

// Takes the project's lock before anything is read or written (unless the
// caller holds it); the reason is shown when another process holds it or it
// cannot be made.
[[nodiscard]] LockResult LockProject(const StorageLayout& layout, ProjectLock& lock, CrawlHost& host,
                                     bool heldByCaller);

// Removes the temporary files that an interrupted save left beside the
// project's files, and the temporary directories of killed crawls.
void RemoveLeftovers(const StorageLayout& layout);

// Update: loads the database; a damaged one is set aside and reported, and
// the crawl becomes a rebuild. Rebuild: starts empty, keeping the old
// database only to tell which stored files are whose. Then removes what a
// killed crawl left half written in the directories of the stored copies.
void OpenDatabase(CrawlSession& session);

// What a save of the database and its companions reads: the records, the
// slots whose pages are not yet in place, and where the files go.
struct DatabaseParts {
  CrawlRecords& records;
  const SlotTable& slots;
  const StorageLayout& layout;
};

// Saves a checkpoint when enough time or enough addresses (finished, so
// far) have passed.
void CheckpointIfDue(Checkpoints& checkpoint, const DatabaseParts& parts, int finished,
                     const NetSettings& settings, CrawlHost& host);

// The final save; a failure is reported and counted.
void SaveDatabaseAtEnd(const DatabaseParts& parts, CrawlReports& reports, CrawlHost& host);

// Reports a file of the crawl that could not be saved (error: the errno of
// the failure, 0 when unknown) and counts it.
void ReportSaveFailure(CrawlReports& reports, CrawlHost& host, const char* what, const std::string& path,
                       int error);

}  // namespace qvl
