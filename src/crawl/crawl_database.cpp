// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_database.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "net/net_settings.h"
#include "platform/atomic_file.h"
#include "platform/confined_path.h"
#include "platform/temp_dir.h"

namespace qvl {

namespace {

constexpr std::time_t kLeftoverAgeSeconds = 60;

std::string DatabasePath(const StorageLayout& layout) {
  return CompanionFile(layout, CompanionKind::Database);
}

// The slot's page has arrived but is not yet in place.
bool InFinish(SlotState state) { return state == SlotState::Finish || state == SlotState::Scan; }

// Writes the database as it stands, except that a page fetched but not yet
// put in place keeps the state it had before: the checkpoint must never
// claim a file that is not there.
IoResult SaveConsistent(const DatabaseParts& parts) {
  std::vector<std::pair<int, UrlState>> now;
  for (int i = 0; i < kAllSlots; ++i) {
    const ConnectionSlot* made = parts.slots.Find(i);
    if (made == nullptr) continue;
    const ConnectionSlot& slot = *made;
    if (!InFinish(slot.state) || slot.record < 0) continue;
    UrlRecord& record = parts.records.database.Get(slot.record);
    now.emplace_back(slot.record, record.state);
    record.state = slot.startState;
  }
  const IoResult saved = parts.records.database.Save(DatabasePath(parts.layout).c_str());
  for (const auto& [index, state] : now) parts.records.database.Get(index).state = state;
  return saved;
}

// The validators as they stand, except that a page fetched but not yet put
// in place keeps those of the copy still there: validators newer than the
// file would have the next update told "not modified" for a stale copy.
IoResult SaveValidatorsConsistent(const DatabaseParts& parts) {
  CrawlRecords& records = parts.records;
  std::vector<std::pair<std::string, StoredValidators>> now;
  for (int i = 0; i < kAllSlots; ++i) {
    const ConnectionSlot* made = parts.slots.Find(i);
    if (made == nullptr) continue;
    const ConnectionSlot& slot = *made;
    if (!InFinish(slot.state) || slot.record < 0) continue;
    now.emplace_back(slot.queued.url, records.validators.Find(slot.queued.url).value_or(StoredValidators{}));
    const StoredValidators before = slot.conditional ? slot.validators : StoredValidators{};
    records.validators.Set(slot.queued.url, before.etag.c_str(), before.lastModified.c_str());
  }
  const IoResult saved =
      records.validators.Save(CompanionFile(parts.layout, CompanionKind::Validators).c_str());
  for (const auto& [url, v] : now) records.validators.Set(url, v.etag.c_str(), v.lastModified.c_str());
  return saved;
}

// The companions go first: after a kill between the saves they are newer
// than the database, never older, and what they say of a file holds for
// the file on disk (a page's links by its fingerprint, validators as above).
// The database, saved last, never claims what its companions lost.
struct CompanionsSaved {
  IoResult validators;
  // Without it the next update scans every page: slower, never wrong. The
  // final save says so; a checkpoint does not stop for it.
  IoResult pageLinks;
};
CompanionsSaved SaveCompanions(const DatabaseParts& parts) {
  CompanionsSaved saved;
  saved.validators = SaveValidatorsConsistent(parts);
  saved.pageLinks =
      parts.records.pageLinks.Save(CompanionFile(parts.layout, CompanionKind::PageLinks).c_str());
  return saved;
}

// Names this program gives the files it writes before they take the place
// of the real ones.
bool IsLeftover(const std::string& name, const std::string& projectName) {
  return name.size() > projectName.size() + 1 && name.compare(0, projectName.size(), projectName) == 0 &&
         name[projectName.size()] == '.' && name.find(".~", projectName.size()) != std::string::npos;
}

// Removes the files of directory that select names and that have sat for a
// while: a save by another command may be under way this very moment, and
// a file being written keeps a fresh date.
void RemoveAbandoned(const std::string& directory, const std::function<bool(const char*)>& select) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(listing)) {
    if (select(entry->d_name)) found.push_back(directory + "/" + entry->d_name);
  }
  // A listing, read only.
  (void)::closedir(listing);
  const std::time_t now = std::time(nullptr);
  for (const std::string& path : found) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        now - info.st_mtime > kLeftoverAgeSeconds) {
      // A leftover that stays is tried again next time.
      (void)::unlink(path.c_str());
    }
  }
}

// A killed crawl may leave a file half copied beside a stored one (the
// error page, a copy from a temporary directory on another disk): in the
// directories of the project's addresses.
void RemoveLeftoversBesideTheCopies(const TProject& project, const CrawlRecords& records,
                                    const StorageLayout& layout) {
  std::set<std::string> directories;
  for (const auto& entry : project.Entries) {
    directories.insert(LocalDirectory(layout, entry->URL));
  }
  const UrlDatabase* const databases[] = {&records.database, records.previous.get()};
  for (const UrlDatabase* database : databases) {
    if (database == nullptr) continue;
    for (int i = 0; i < database->Count(); ++i) {
      directories.insert(LocalDirectory(layout, database->Get(i).Url().c_str()));
    }
  }
  for (const std::string& directory : directories) {
    // Never a directory outside the copy that a planted link leads to.
    if (!RealPathInside(directory, layout.baseDir)) continue;
    RemoveAbandoned(directory, [](const char* name) { return IsAtomicTemporaryName(name); });
  }
}

void DescribeHolder(const std::string& database, long holder, char (&message)[kMessageSize]) {
  if (holder > 0) {
    std::snprintf(message, sizeof message, "%s is being updated by another process (pid %ld)",
                  database.c_str(), holder);
  } else {
    std::snprintf(message, sizeof message, "%s is being updated by another process", database.c_str());
  }
}

}  // namespace

ProjectLockAttempt LockProjectFiles(const StorageLayout& layout) {
  const std::string database = CompanionFile(layout, CompanionKind::Database);
  ProjectLockAttempt out;
  FileLock::Attempt file = FileLock::TryAcquire(database + ".lock");
  FileLock::Attempt directory;
  if (file.result == LockResult::Acquired) {
    directory = FileLock::TryAcquireDirectory(layout.baseDir);
    // Held by a crawl whose lock file was removed: it cannot be named.
    if (directory.result != LockResult::Acquired) file = std::move(directory);
  }
  char message[kMessageSize];
  switch (file.result) {
    case LockResult::Acquired:
      out.lock.file = std::move(file.lock);
      out.lock.directory = std::move(directory.lock);
      break;
    case LockResult::HeldElsewhere:
      DescribeHolder(database, file.holder, message);
      out.message = message;
      break;
    case LockResult::Failed:
      std::snprintf(message, sizeof message, "%s.lock cannot be made: %s", database.c_str(),
                    std::strerror(file.error));
      out.message = message;
      break;
  }
  out.result = file.result;
  return out;
}

LockResult LockProject(const StorageLayout& layout, ProjectLock& lock, CrawlHost& host, bool heldByCaller) {
  if (heldByCaller) return LockResult::Acquired;
  ProjectLockAttempt attempt = LockProjectFiles(layout);
  if (attempt.result == LockResult::Acquired) {
    lock = std::move(attempt.lock);
  } else {
    host.ShowMessage(attempt.message.c_str());
  }
  return attempt.result;
}

void RemoveLeftovers(const StorageLayout& layout) {
  PrivateTempDir::RemoveAbandoned();
  RemoveAbandoned(layout.baseDir,
                  [&layout](const char* name) { return IsLeftover(name, layout.projectName); });
}

void OpenDatabase(CrawlSession& session) {
  const std::string path = DatabasePath(session.layout);
  if (session.rebuild) {
    auto previous = std::make_unique<UrlDatabase>();
    if (previous->Load(path.c_str()) == DatabaseLoad::Loaded) session.records.previous = std::move(previous);
  } else {
    switch (session.records.database.Load(path.c_str())) {
      case DatabaseLoad::Loaded:
        session.records.database.SetAllQueued(false);
        session.records.validators.Load(CompanionFile(session.layout, CompanionKind::Validators).c_str());
        session.records.pageLinks.Load(CompanionFile(session.layout, CompanionKind::PageLinks).c_str());
        break;
      case DatabaseLoad::Missing:
        session.rebuild = true;
        break;
      case DatabaseLoad::Damaged: {
        // Kept for a look, never half used: what it held is fetched again.
        const std::string kept = path + ".damaged";
        char message[kMessageSize];
        if (std::rename(path.c_str(), kept.c_str()) == 0) {
          std::snprintf(message, sizeof message, "the URL database %s is damaged; rebuilding (kept as %s)",
                        path.c_str(), kept.c_str());
        } else {
          std::snprintf(message, sizeof message, "the URL database %s is damaged; rebuilding", path.c_str());
        }
        session.host.ReportProblem(message);
        session.rebuild = true;
        session.databaseDamaged = true;
        break;
      }
    }
  }
  session.records.database.SetAllUnvisited(true);
  session.checkpoint.tick = NetNow(session.network.settings);
  RemoveLeftoversBesideTheCopies(session.project, session.records, session.layout);
}

void CheckpointIfDue(Checkpoints& checkpoint, const DatabaseParts& parts, int finished,
                     const NetSettings& settings, CrawlHost& host) {
  if (finished == checkpoint.finished) return;
  const bool dueByTime = NetNow(settings) - checkpoint.tick >= kCheckpointIntervalMs;
  // Each save writes every record: in a large database a checkpoint comes
  // after a share of its records, so saving never outweighs the crawl.
  const int dueAfter = std::max(kCheckpointAddresses, parts.records.database.Count() / kCheckpointShare);
  if (!dueByTime && finished - checkpoint.finished < dueAfter) return;
  // However large the database, saving takes at most a twentieth of the
  // crawl's time: after a save of d ms the next waits 19 d ms.
  const std::uint32_t since = NetNow(settings) - checkpoint.tick;
  if (since < kCheckpointPauseFactor * checkpoint.lastMs) return;
  checkpoint.finished = finished;
  const std::uint32_t started = NetNow(settings);
  const IoResult companions = SaveCompanions(parts).validators;
  const IoResult database = SaveConsistent(parts);
  checkpoint.lastMs = NetNow(settings) - started;
  checkpoint.totalMs += checkpoint.lastMs;
  // The next interval counts from the end of this save, so that a slow
  // save is not followed at once by the next.
  checkpoint.tick = NetNow(settings);
  if ((companions && database) || checkpoint.reported) return;
  // Said once; the final save says it again if it still fails.
  checkpoint.reported = true;
  const int error = database ? companions.error : database.error;
  const std::string path =
      database ? CompanionFile(parts.layout, CompanionKind::Validators) : DatabasePath(parts.layout);
  char message[kMessageSize];
  std::snprintf(message, sizeof message, "the %s %s cannot be saved: %s",
                database ? "validators file" : "URL database", path.c_str(),
                error != 0 ? std::strerror(error) : "write failed");
  host.ReportProblem(message);
}

void SaveDatabaseAtEnd(const DatabaseParts& parts, CrawlReports& reports, CrawlHost& host) {
  const CompanionsSaved companions = SaveCompanions(parts);
  if (!companions.validators) {
    ReportSaveFailure(reports, host, "the validators file",
                      CompanionFile(parts.layout, CompanionKind::Validators), companions.validators.error);
  }
  if (!companions.pageLinks) {
    // A failure that set no errno is still said, as a failed write.
    ReportSaveFailure(reports, host, "the page links file",
                      CompanionFile(parts.layout, CompanionKind::PageLinks),
                      companions.pageLinks.error != 0 ? companions.pageLinks.error : EIO);
  }
  const IoResult database = SaveConsistent(parts);
  if (!database)
    ReportSaveFailure(reports, host, "the URL database", DatabasePath(parts.layout), database.error);
}

void ReportSaveFailure(CrawlReports& reports, CrawlHost& host, const char* what, const std::string& path,
                       int error) {
  ++reports.saveFailures;
  char message[kMessageSize];
  std::snprintf(message, sizeof message, "%s %s cannot be saved: %s", what, path.c_str(),
                error != 0 ? std::strerror(error) : "write failed");
  host.ReportProblem(message);
  std::string note = std::string("\n") + what + " could not be written: " + path;
  note[1] = ToUpperAscii(note[1]);
  reports.unwritten += note;
}

}  // namespace qvl
