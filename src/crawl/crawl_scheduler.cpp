// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/crawl_scheduler.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/bounded.h"
#include "crawl/cleanup.h"
#include "crawl/crawl_database.h"
#include "crawl/idle_wait.h"
#include "crawl/link_mending.h"
#include "crawl/page_pipeline.h"
#include "crawl/page_rendering.h"
#include "crawl/polite_gate.h"
#include "crawl/scheduler_internal.h"
#include "crawl/without_fragment.h"
#include "pages/file_class.h"
#include "pages/local_reference.h"
#include "pages/local_segments.h"
#include "platform/clock.h"
#include "platform/confined_path.h"
#include "platform/paths.h"
#include "platform/temp_dir.h"
#include "url/url.h"

namespace qvl {

namespace {

constexpr const char kRemovalLabel[] = "Removing unused files...";

// Takes in what the front end asked for since the last pass; true when the
// crawl is to stop.
bool CancelRequested(CrawlSession& session) {
  if (session.control.Cancelled()) session.settings.cancel.Set();
  return session.settings.cancel.IsSet();
}

void SeedQueue(CrawlSession& session) {
  TProject& project = session.project;
  for (int i = 0; i < project.Entries.Count(); ++i) {
    TEntry& entry = *project.Entries.Get(i);
    NormaliseEntryURL(entry);
    entry.AltHost[0] = '\0';
    const std::string url = WithoutFragment(entry.URL);
    int index = session.rebuild ? -1 : session.database.Find(url.c_str());
    // A known address is fetched under the record's own spelling, which
    // decides its directory; a new one as the entry spells it.
    std::string queued;
    if (index < 0) {
      char name[kLocalNameSize];
      MakeLocalName(name, url.c_str(), session.database, session.layout.mode);
      index = session.database.Add(url.c_str(), name);
      if (index < 0) ++session.leftOut;
      if (index >= 0 && session.database.Get(index).Url() != url) queued = url;
    } else {
      session.database.Get(index).queued = true;
    }
    if (entry.Enabled && index >= 0) {
      session.queue.Push(index, 1, !IsPageClass(FileClass(entry.URL)), i, std::move(queued));
    } else if (index >= 0) {
      session.database.Get(index).unvisited = false;
    }
  }
}

void RefreshDisplay(CrawlSession& session, int rows) {
  CounterValues values;
  values.elapsedMs = session.counters.elapsed;
  values.finished = session.counters.finished;
  values.succeeded = session.counters.succeeded;
  values.cancelled = session.counters.cancelled;
  values.totalQueued = session.counters.totalQueued;
  values.emailOn = session.emails.enabled;
  values.emails = session.emails.count;
  // Every pass shows the counters; their texts are made again only when
  // what they say changed.
  CounterTexts& texts = session.shownTexts;
  if (!session.countersShown || !values.ShowsAsSame(session.shownValues)) {
    FormatCounters(texts, values);
    session.shownValues = values;
    session.countersShown = true;
  }
  session.host.ShowCounters({texts.timeText, texts.countText, texts.barMaximum, texts.barPosition});
  for (int i = 0; i < rows; ++i) {
    ConnectionRow& row = session.rows[i];
    if (!row.changed) continue;
    session.host.UpdateRow(i, row.location, row.status);
    row.changed = false;
  }
}

void UpdateCounters(CrawlSession& session) {
  session.counters.elapsed = TicksSince(NetNow(session.settings), session.counters.startTick);
  session.counters.totalQueued = static_cast<int>(session.queue.Total());
}

// A pass that moved nothing sleeps until a socket, a look-up or a command
// needs the crawl, so the loop never spins a core on slow servers.
void WaitIfIdle(CrawlSession& session, int rows, bool moved) {
  if (!moved) WaitForWork(session, rows);
}

// Gives the item to slot, unless the disk is short (the crawl then stops)
// or the item has no record (it is dropped).
void StartItem(CrawlSession& session, int slot, QueueItem& item) {
  const long free = session.freeMegabytes(session.layout.baseDir.c_str());
  if (free < session.prefs.MinDisk) {
    session.lowDiskSpace = true;
    session.settings.cancel.Set();
    return;
  }
  const int record = session.database.Find(item.url.c_str());
  // Not recorded (the database was full): nothing could name its file.
  if (record < 0) return;
  ++session.counters.started;
  std::string finalPath = LocalPath(session.layout, item.url.c_str(), item.localName.c_str());
  // A directory that cannot be made fails the transfer's local file, which
  // records the address as failed with the reason.
  const std::size_t slash = finalPath.rfind('/');
  const std::string_view directory(finalPath.data(), slash == std::string::npos ? 0 : slash);
  if (directory != session.madeDirectory) {
    session.madeDirectory.clear();
    const ConfinedDirectory made = MakeConfinedDirectories(session.layout.baseDir, std::string(directory));
    if (made.result == Confinement::Inside) session.madeDirectory = directory;
    if (made.result == Confinement::LinkOut) {
      NotePlantedLink(session, made.link, "left as it is, since it leads out of the base directory");
      RefuseItem(session, item, record, "a symbolic link on its way leads out of the base directory");
      return;
    }
  }
  AssignItem(session, slot, std::move(item), record, std::move(finalPath),
             TemporaryFile(session.layout, slot));
  session.busy[slot] = true;
}

bool AnyBusy(const CrawlSession& session, int rows) {
  for (int i = 0; i < rows; ++i) {
    if (session.busy[i]) return true;
  }
  // Pages in the browser may still name addresses to fetch.
  return RenderingBusy(session);
}

// The robots.txt a page in the browser waits for goes before the queue's
// next address: the page's request is held until it is known.
bool StartWantedRobots(CrawlSession& session, int& rows) {
  bool started = false;
  auto& wanted = session.polite.robotsWanted;
  while (!wanted.empty()) {
    const auto next = wanted.begin();
    if (session.polite.robots.count(next->first) != 0) {
      wanted.erase(next);
      continue;
    }
    int slot = FreeSlot(session, rows);
    if (slot >= session.maxConnections) slot = -1;
    if (slot == -1 && rows < session.maxConnections) {
      session.host.AddRow(rows, next->second.url.c_str(), kStatusInitial);
      SetRow(session.rows[rows], next->second.url.c_str(), kStatusInitial);
      slot = rows++;
    }
    if (slot == -1) break;
    AssignRobotsFetch(session, slot, next->second, TemporaryFile(session.layout, slot));
    session.busy[slot] = true;
    wanted.erase(next);
    started = true;
  }
  return started;
}

void MainLoop(CrawlSession& session, int& rows) {
  bool more = true;
  QueueItem current;
  bool hasCurrent = session.queue.Pop(session.database, &current);
  while (!CancelRequested(session) && (more || hasCurrent)) {
    UpdateCounters(session);
    RefreshDisplay(session, rows);
    session.maxConnections = session.control.MaxConnections();
    bool moved = false;
    rows = StepAll(session, rows, &moved);
    if (StartWantedRobots(session, rows)) moved = true;
    CheckpointIfDue(session);
    int slot = FreeSlot(session, rows);
    if (slot >= session.maxConnections) slot = -1;
    if (hasCurrent && slot == -1 && rows < session.maxConnections) {
      session.host.AddRow(rows, current.url.c_str(), kStatusInitial);
      SetRow(session.rows[rows], current.url.c_str(), kStatusInitial);
      slot = rows++;
    }
    if (hasCurrent && slot != -1) {
      StartItem(session, slot, current);
      moved = true;
    }
    if (slot == -1 && rows != 0) {
      WaitIfIdle(session, rows, moved);
      continue;
    }
    hasCurrent = session.queue.Pop(session.database, &current);
    more = true;
    bool movedAgain = false;
    rows = StepAll(session, rows, &movedAgain);
    if (!AnyBusy(session, rows)) {
      more = false;
      if (!hasCurrent) hasCurrent = session.queue.Pop(session.database, &current);
    } else if (!hasCurrent) {
      WaitIfIdle(session, rows, moved || movedAgain);
    }
  }
}

void Drain(CrawlSession& session, int& rows) {
  while (AnyBusy(session, rows)) {
    // Running transfers still see a cancel and end the sooner.
    (void)CancelRequested(session);
    UpdateCounters(session);
    RefreshDisplay(session, rows);
    bool moved = false;
    rows = StepAll(session, rows, &moved);
    if (StartWantedRobots(session, rows)) moved = true;
    WaitIfIdle(session, rows, moved);
  }
}

// What a kill left there that no record names goes before the first body
// arrives.
void OpenParts(CrawlSession& session) {
  if (!session.parts.Open(session.layout)) {
    session.log.Warning("the directory " + CompanionFile(session.layout, CompanionKind::Parts) +
                        " cannot be made: a big file cut short is fetched whole the next time");
    return;
  }
  session.parts.Sweep(false);
}

void OfferRemoval(CrawlSession& session) {
  if (!session.project.RemoveUnused) return;
  // After a cut the unvisited records include what the crawl never reached.
  if (session.counters.succeeded == 0 || !ReachedEveryAddress(session)) return;
  const int unused = CountUnusedFiles(session.database, session.layout);
  if (unused <= 0) return;
  if (!session.host.AskYesNo(RemovalQuestion(unused).c_str())) return;
  // The summary and the database say what is left; the count is not shown.
  static_cast<void>(session.host.RunProcessing("Processing", kRemovalLabel, [&session] {
    return RemoveUnusedFiles(session.database, session.layout, [&session](int done, int total) {
      session.host.ShowProcessingProgress(done, total);
    });
  }));
}

// Said in the summary of every front end: a copy cut short must not look
// whole.
void SayWhatWasNotFetched(const CrawlSession& session, char (&summary)[kMessageSize]) {
  const int missing = NotFetched(session);
  if (missing == 0) return;
  const char* why = session.diskFull                  ? "the disk is full"
                    : session.lowDiskSpace            ? "the disk's free space fell below its minimum"
                    : session.settings.cancel.IsSet() ? "the crawl was cancelled"
                                                      : "they could not be recorded";
  char line[kMessageSize];
  std::snprintf(line, sizeof line, "\n%d addresses the entries admit were not fetched: %s.", missing, why);
  AppendBounded(summary, line);
}

int LeftOut(const CrawlSession& session) { return session.leftOut + session.registry.LeftOut(); }

void ReportLeftOut(CrawlSession& session) {
  const int leftOut = LeftOut(session);
  if (leftOut == 0) return;
  char message[kMessageSize];
  std::snprintf(message, sizeof message,
                "the URL database cannot hold more records: %d addresses were left out, and the pages "
                "linking to them point at the web",
                leftOut);
  session.host.ReportProblem(message);
}

void EndCrawl(CrawlSession& session, int& rows) {
  // The counters the window shows beside the summary are the final ones,
  // not those of the last pass that still had transfers running.
  UpdateCounters(session);
  // The crawl's own time: not the minutes a question waited for its answer.
  const std::uint32_t crawlMs = session.counters.elapsed;
  RefreshDisplay(session, rows);
  (void)MendStoredLinks(session);  // how many pages changed is not shown
  if (session.emails.enabled && session.emails.count > 0) {
    const std::string path = CompanionFile(session.layout, CompanionKind::EmailList);
    const IoResult written = WriteEmailList(path.c_str(), session.emails);
    if (!written) ReportSaveFailure(session, "the e-mail list", path, written.error);
  }
  EndRendering(session);
  OfferRemoval(session);
  // After a cut, the parts of addresses not reached are still wanted.
  session.parts.Close(ReachedEveryAddress(session));
  SaveCrawlCookies(session);
  if (session.counters.finished > 0) SaveDatabaseAtEnd(session);
  ReportLeftOut(session);
  const std::string index = CompanionFile(session.layout, CompanionKind::IndexPage);
  const IoResult indexWritten =
      WriteIndexPage(index.c_str(), IndexPageLines(session.project, session.database, session.layout));
  if (!indexWritten) ReportSaveFailure(session, "the index page", index, indexWritten.error);
  SetNetTimeout(session.settings, 0, false);
  while (rows > 0) session.host.DeleteRow(--rows);
  session.host.EndCrawlDisplay();
  session.counters.elapsed = crawlMs;
  char summary[kMessageSize];
  FormatSummary(summary, session.counters.elapsed, session.counters.succeeded, session.counters.finished,
                session.emails.enabled, session.emails.count);
  if (session.settings.cancel.IsSet() && !session.diskFull && !session.lowDiskSpace) {
    char cancelled[160];
    std::snprintf(cancelled, sizeof cancelled, "\nCancelled after %d of %d addresses (%d cut short).",
                  session.counters.finished - session.counters.cancelled, session.counters.totalQueued,
                  session.counters.cancelled);
    AppendBounded(summary, cancelled);
  }
  SayWhatWasNotFetched(session, summary);
  // Named in the summary too: a missing index page or list would otherwise
  // go unnoticed.
  AppendBounded(summary, session.unwritten.c_str());
  if (!session.polite.refused.empty()) {
    char refused[120];
    std::snprintf(refused, sizeof refused, "\n%zu addresses refused by robots.txt.",
                  session.polite.refused.size());
    AppendBounded(summary, refused);
  }
  session.host.ShowMessage(summary);
  const std::string log = CompanionFile(session.layout, CompanionKind::Log);
  if (!session.log.IsOpen()) return;
  const IoResult logWritten =
      session.log.Finish(session.counters.elapsed, session.counters.succeeded, session.counters.finished,
                         session.emails.enabled ? session.emails.count : 0);
  if (!logWritten) {
    // A log cut short by a full disk tells less than none.
    (void)::unlink(log.c_str());  // best effort; the error taken above is what is said
    ReportSaveFailure(session, "the log", log, logWritten.error);
  }
}

// Robots.txt, the pace, the bandwidth cap, the cookies and the
// environment's proxy, as the preferences and the project ask.
void SetUpPoliteness(CrawlSession& session, const char* projectFile) {
  PoliteState& polite = session.polite;
  polite.bandwidth.SetRate(session.prefs.BandwidthKBs, NetNow(session.settings));
  if (session.prefs.UseProxy == 0) polite.proxyEnvironment = ProxyEnvironment::FromProcess();
  LoadCrawlCookies(session, projectFile);
  CrawlSession* crawl = &session;
  session.registry.SetRefusal([crawl](const std::string& url, int entryIndex) {
    if (RobotsAllowKnown(*crawl, url.c_str(), entryIndex)) return false;
    NoteRefused(*crawl, url);
    return true;
  });
}

Resolver& ResolverOf(CrawlSession& session, const CrawlServices& services) {
  if (services.resolver != nullptr) return *services.resolver;
  if (!session.ownResolver) session.ownResolver = MakeSystemResolver();
  return *session.ownResolver;
}

void SetUpNetwork(CrawlSession& session, HostCache* cache, const CrawlServices& services) {
  Resolver* resolver = &ResolverOf(session, services);
  // A reply ends the crawl's idle wait at once.
  CrawlControl& control = session.control;
  resolver->SetReplyWake([&control] { control.Wake(); });
  session.lookups = std::make_unique<LookupSlots>(*resolver);
  session.net.settings = &session.settings;
  session.tls = std::make_unique<TlsSocketIo>(services.io != nullptr ? *services.io : SystemSocketIo());
  TlsSettings tls;
  tls.caFile = session.prefs.CaFile;
  tls.acceptUnverified = session.prefs.AcceptUnverified != 0;
  session.tlsSetup = session.tls->Setup(tls);
  CrawlLog& log = session.log;
  session.tls->onUnverified = [&log](const std::string& host, const std::string& reason) {
    log.Warning("accepted an unverified certificate of " + host + " (" + reason + ")");
  };
  session.net.io = session.tls.get();
  session.net.tls = session.tls.get();
  session.net.lookups = session.lookups.get();
  session.net.cache = cache;
  PoolLimits limits;
  limits.perHost = MaxPerHostNumber(session.prefs);
  limits.idlePerHost = limits.perHost;
  session.pool = std::make_unique<ConnectionPool>(session.net, limits);
  session.net.pool = session.pool.get();
  ResetLookupSlots(session.net);
  SetNetCancel(session.settings, false);
  SetNetTimeout(session.settings, static_cast<std::uint32_t>(std::max<int>(session.prefs.TimeOut, 0)) * 1000u,
                true);
}

void TearDownNetwork(CrawlSession& session, const CrawlServices& services) {
  // Nothing may wake the control once the crawl is over.
  ResolverOf(session, services).SetReplyWake({});
}

}  // namespace

int NotFetched(const CrawlSession& session) {
  return static_cast<int>(session.queue.Total()) - session.counters.started;
}

bool ReachedEveryAddress(const CrawlSession& session) {
  return NotFetched(session) == 0 && LeftOut(session) == 0 && !session.settings.cancel.IsSet() &&
         !session.lowDiskSpace && !session.diskFull;
}

int StepAll(CrawlSession& session, int rows, bool* moved) {
  if (session.pool) session.pool->CloseQuiet();
  for (int i = 0; i < rows; ++i) {
    if (!session.busy[i]) continue;
    const SlotMark before = MarkOf(session.slots[i]);
    const SlotState after = StepSlot(session, session.slots[i]);
    if (moved != nullptr && !(MarkOf(session.slots[i]) == before)) *moved = true;
    if (after == SlotState::Done) session.busy[i] = false;
  }
  // What the browser found joins the queue like the links of a scan.
  if (StepRendering(session) && moved != nullptr) *moved = true;
  while (rows > 0 && !session.busy[rows - 1]) {
    // The last status (why a fetch failed) is shown before the row goes.
    ConnectionRow& row = session.rows[rows - 1];
    if (row.changed) session.host.UpdateRow(rows - 1, row.location, row.status);
    session.host.DeleteRow(rows - 1);
    session.rows[rows - 1] = ConnectionRow{};
    --rows;
  }
  return rows;
}

int FreeSlot(const CrawlSession& session, int rows) {
  for (int i = rows - 1; i >= 0; --i) {
    if (!session.busy[i]) return i;
  }
  return -1;
}

std::vector<IndexLine> IndexPageLines(const TProject& project, const UrlDatabase& database,
                                      const StorageLayout& layout) {
  std::vector<IndexLine> lines;
  for (int i = 0; i < project.Entries.Count(); ++i) {
    const TEntry& entry = *project.Entries.Get(i);
    if (!entry.Enabled) continue;
    const int index = database.Find(entry.URL);
    char name[kLocalNameSize];
    // A known address lies where its record's spelling puts it.
    std::string address = entry.URL;
    if (index >= 0) {
      CopyBounded(name, database.Get(index).LocalName().c_str());
      address = database.Get(index).Url();
    } else {
      MakeLocalName(name, WithoutFragment(entry.URL).c_str(), database, layout.mode);
    }
    std::string path;
    if (layout.mode == TStorageMode::smSingle) {
      path = layout.projectName + "/";
    } else {
      char directory[kRelativeDirectorySize];
      RelativeLocalDirectory(directory, layout.mode, address.c_str());
      if (directory[0] != '\0') path = std::string(directory) + "/";
    }
    char safeName[kLocalNameSize];
    CopySafeName(safeName, sizeof safeName, name);
    path += safeName;
    IndexLine line;
    AppendLocalLink(line.link, path.c_str(), entry.URL);
    line.text = entry.Description[0] != '\0' ? entry.Description : name;
    lines.push_back(std::move(line));
  }
  return lines;
}

namespace {

CrawlSummary RunCrawlOnCopy(const TProject& original, std::unique_ptr<TProject> copy, const char* projectFile,
                            const TPreferences& prefs, HostCache* cache, CrawlHost& host,
                            CrawlControl& control, bool rebuild, const CrawlServices& services) {
  CrawlSummary summary;
  std::unique_ptr<PrivateTempDir> temp = PrivateTempDir::Create();
  if (!temp) {
    char message[kMessageSize];
    std::snprintf(message, sizeof message,
                  "The crawl cannot start: no temporary directory could be made: %s.", std::strerror(errno));
    host.ShowMessage(message);
    summary.startProblem = CrawlSummary::StartProblem::FileSystem;
    return summary;
  }
  StorageLayout layout = MakeStorageLayout(copy->BaseDir, projectFile, copy->StorageMode, temp->Path());
  auto session = std::make_unique<CrawlSession>(std::move(copy), prefs, host, control, std::move(layout));
  TProject& project = session->project;
  session->rebuild = rebuild;
  if (services.clock != nullptr) session->settings.clock = services.clock;
  if (services.freeMegabytes) {
    session->freeMegabytes = services.freeMegabytes;
  } else {
    const NetSettings& settings = session->settings;
    session->freeSpace =
        std::make_unique<FreeSpaceCache>([](const char* directory) { return FreeMegabytes(directory); },
                                         [&settings] { return NetNow(settings); });
    FreeSpaceCache& cache = *session->freeSpace;
    session->freeMegabytes = [&cache](const char* directory) { return cache.FreeMegabytes(directory); };
  }
  // Nothing of the project is touched before the lock is held.
  const LockResult lock = LockProject(*session, services.projectLocked);
  if (lock != LockResult::Acquired) {
    summary.startProblem = lock == LockResult::HeldElsewhere ? CrawlSummary::StartProblem::Project
                                                             : CrawlSummary::StartProblem::FileSystem;
    return summary;
  }
  RemoveLeftovers(session->layout);
  SetUpNetwork(*session, cache, services);
  const std::string log = CompanionFile(session->layout, CompanionKind::Log);
  const IoResult logOpened = session->log.Open(log.c_str());
  if (!logOpened) ReportSaveFailure(*session, "the log", log, logOpened.error);
  if (session->tlsSetup == TlsSetup::CaFileUnreadable) {
    session->log.Warning(std::string("cannot read the trusted certificate file ") + prefs.CaFile +
                         "; only the system's certificates are trusted");
  }
  session->registry.OnLinkLeftAsItIs([&log = session->log](const char* link) {
    const std::string text(link);
    log.Warning("a link too long to be followed whole is left as it is: " + text.substr(0, 120) +
                (text.size() > 120 ? "..." : ""));
  });
  session->counters.startTick = NetNow(session->settings);
  SetUpPoliteness(*session, projectFile);
  OpenDatabase(*session);
  OpenParts(*session);
  SeedQueue(*session);
  session->maxConnections = control.AdoptMaxConnections(prefs.MaxConnections);
  // An update without a database of an earlier crawl copies the site anew.
  const char* caption = rebuild            ? "Vix Quorvalen - Rebuilding pages"
                        : session->rebuild ? "Vix Quorvalen - Copying pages"
                                           : "Vix Quorvalen - Updating pages";
  host.BeginCrawlDisplay(caption, session->maxConnections);
  session->emails.enabled = project.ExtractEmail != 0;

  int rows = 0;
  summary.started = true;
  MainLoop(*session, rows);
  Drain(*session, rows);
  summary.cancelled = CancelRequested(*session);
  summary.lowDiskSpace = session->lowDiskSpace;
  summary.diskFull = session->diskFull;
  EndCrawl(*session, rows);
  TearDownNetwork(*session, services);
  summary.finished = session->counters.finished;
  summary.succeeded = session->counters.succeeded;
  summary.emails = session->emails.count;
  summary.saveFailures = session->saveFailures;
  summary.leftOut = LeftOut(*session);
  summary.notFetched = NotFetched(*session);
  summary.reachedEveryAddress = ReachedEveryAddress(*session);
  summary.checkpointMs = session->checkpointMs;
  summary.refusedByRobots = static_cast<int>(session->polite.refused.size());
  summary.brokenLinks = session->registry.CountBrokenLinks();
  summary.changes = ProjectChangesBetween(original, project);
  return summary;
}

}  // namespace

bool StartCrawl(const TProject& project, const char* projectFile, const TPreferences& prefs, HostCache* cache,
                CrawlHost& host, CrawlControl& control, bool rebuild, const CrawlServices& services,
                CrawlSummary* summary) {
  if (summary != nullptr) summary->startProblem = CrawlSummary::StartProblem::Project;
  if (project.Entries.Count() == 0) return false;
  if (projectFile == nullptr || projectFile[0] == '\0') {
    host.ShowMessage(
        "Please save the project first: the files kept beside the stored pages are named after it.");
    return false;
  }
  std::unique_ptr<TProject> copy = CopyProject(project);
  if (copy->BaseDir[0] == '\0') CopyBounded(copy->BaseDir, DefaultBaseDirectory().c_str());
  const IoResult made = CreateDirectories(copy->BaseDir);
  if (!made) {
    char message[kMessageSize];
    std::snprintf(message, sizeof message, "The base directory %s cannot be created: %s.", copy->BaseDir,
                  std::strerror(made.error));
    host.ShowMessage(message);
    if (summary != nullptr) summary->startProblem = CrawlSummary::StartProblem::FileSystem;
    return false;
  }
  const CrawlSummary result =
      RunCrawlOnCopy(project, std::move(copy), projectFile, prefs, cache, host, control, rebuild, services);
  if (summary != nullptr) *summary = result;
  return result.started;
}

}  // namespace qvl
