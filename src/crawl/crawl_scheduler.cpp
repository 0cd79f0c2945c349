// SPDX-License-Identifier: GPL-3.0-or-later
// State steps and orchestration take the session (owner of every part); each helper gets only its parts.
#include "crawl/crawl_scheduler.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/bounded.h"
#include "common/count_noun.h"
#include "crawl/cleanup.h"
#include "crawl/crawl_database.h"
#include "crawl/idle_wait.h"
#include "crawl/link_mending.h"
#include "crawl/page_pipeline.h"
#include "crawl/page_rendering.h"
#include "crawl/polite_gate.h"
#include "crawl/scheduler_internal.h"
#include "crawl/slot_parking.h"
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
constexpr const char kCountingLabel[] = "Looking for unused files...";
// Below this many records left unvisited the files are looked at in a
// moment; above, it takes seconds and the processing display shows how far.
constexpr int kCountShownFrom = 20000;

// Enough of a long link for the log to name it.
std::string ShortenedLink(const char* link) {
  const std::string text(link);
  return text.substr(0, 120) + (text.size() > 120 ? "..." : "");
}

// Takes in what the front end asked for since the last pass; true when the
// crawl is to stop.
bool CancelRequested(CrawlControl& control, CancelFlag& cancel) {
  if (control.Cancelled()) cancel.Set();
  return cancel.IsSet();
}

void SeedQueue(TProject& project, CrawlRecords& records, const StorageLayout& layout, bool rebuild) {
  for (int i = 0; i < project.Entries.Count(); ++i) {
    TEntry& entry = *project.Entries.Get(i);
    NormaliseEntryURL(entry);
    entry.AltHost[0] = '\0';
    const std::string url = WithoutFragment(entry.URL);
    int index = rebuild ? -1 : records.database.Find(url.c_str());
    // A known address is fetched under the record's own spelling, which
    // decides its directory; a new one as the entry spells it.
    std::string queued;
    if (index < 0) {
      char name[kLocalNameSize];
      MakeLocalName(name, url.c_str(), records.database, layout.mode);
      index = records.database.Add(url.c_str(), name);
      if (index < 0) ++records.leftOut;
      if (index >= 0 && records.database.Get(index).Url() != url) queued = url;
    } else {
      records.database.Get(index).queued = true;
    }
    if (entry.Enabled && index >= 0) {
      records.queue.Push(index, 1, !IsPageClass(FileClass(entry.URL)), i, std::move(queued));
    } else if (index >= 0) {
      records.database.Get(index).unvisited = false;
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
  values.emailOn = session.reports.emails.enabled;
  values.emails = session.reports.emails.count;
  // Every pass shows the counters; their texts are made again only when
  // what they say changed.
  CounterTexts& texts = session.shown.texts;
  if (!session.shown.given || !values.ShowsAsSame(session.shown.values)) {
    FormatCounters(texts, values);
    session.shown.values = values;
    session.shown.given = true;
  }
  session.host.ShowCounters({texts.timeText, texts.countText, texts.barMaximum, texts.barPosition});
  for (int i = 0; i < rows; ++i) {
    ConnectionRow& row = session.rows[i];
    if (!row.changed) continue;
    session.host.UpdateRow(i, row.location, row.status);
    row.changed = false;
  }
}

void UpdateCounters(CrawlCounters& counters, const NetSettings& settings, const CrawlQueue& queue) {
  counters.elapsed = TicksSince(NetNow(settings), counters.startTick);
  counters.totalQueued = static_cast<int>(queue.Total());
}

// Gives the item to slot, unless the disk is short (the crawl then stops)
// or the item has no record (it is dropped).
void StartItem(CrawlSession& session, int slot, QueueItem& item) {
  const long free = session.freeMegabytes(session.layout.baseDir.c_str());
  if (free < session.prefs.MinDisk) {
    session.lowDiskSpace = true;
    session.network.settings.cancel.Set();
    return;
  }
  const int record = session.records.database.Find(item.url.c_str());
  // Not recorded (the database was full): nothing could name its file.
  if (record < 0) return;
  ++session.counters.started;
  std::string finalPath = LocalPath(session.layout, item.url.c_str(), item.localName.c_str());
  // A directory that cannot be made fails the transfer's local file, which
  // records the address as failed with the reason.
  const std::size_t slash = finalPath.rfind('/');
  const std::string_view directory(finalPath.data(), slash == std::string::npos ? 0 : slash);
  if (!session.madeDirectories.Contains(directory)) {
    const ConfinedDirectory made = MakeConfinedDirectories(session.layout.baseDir, std::string(directory));
    if (made.result == Confinement::Inside) session.madeDirectories.Add(directory);
    if (made.result == Confinement::LinkOut) {
      NotePlantedLink(session.reports, made.link, "left as it is, since it leads out of the base directory");
      RefuseItem(session, item, record, "a symbolic link on its way leads out of the base directory");
      return;
    }
  }
  AssignItem(session, slot, std::move(item), record, std::move(finalPath),
             TemporaryFile(session.layout, session.slots[slot].temporary));
}

bool AnyBusy(const SlotTable& slots, const CrawlRendering& rendering, int rows) {
  for (int i = 0; i < rows; ++i) {
    if (IsBusy(slots[i])) return true;
  }
  if (AnyParked(slots)) return true;
  // Pages in the browser may still name addresses to fetch.
  return RenderingBusy(rendering);
}

// The slot the next address goes to: an idle one within the connections
// the user allows, else a new row while there are fewer; -1 when none.
int SlotForNext(const SlotTable& slots, int maxConnections, int rows) {
  const int idle = FreeSlot(slots, rows);
  if (idle >= 0 && idle < maxConnections) return idle;
  return idle < 0 && rows < maxConnections ? rows : -1;
}

// The slot the next queued address goes to; when every row is taken, the
// row of a slot that only waits for its page's scan.
int NextFeedSlot(CrawlSession& session, int rows) {
  const int slot = SlotForNext(session.slots, session.maxConnections, rows);
  if (slot >= 0 || session.records.queue.Pending() == 0) return slot;
  return ParkScanningSlot(session, rows);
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
    const int slot = SlotForNext(session.slots, session.maxConnections, rows);
    if (slot < 0) break;
    if (slot == rows) {
      session.host.AddRow(rows, next->second.url.c_str(), kStatusInitial);
      SetRow(session.rows[rows], next->second.url.c_str(), kStatusInitial);
      ++rows;
    }
    AssignRobotsFetch(session, slot, next->second,
                      TemporaryFile(session.layout, session.slots[slot].temporary));
    wanted.erase(next);
    started = true;
  }
  return started;
}

// What handing queued addresses to free slots did.
struct QueueFeed {
  bool started = false;  // an address was taken from the queue
  bool dry = false;      // a free slot found the queue empty
};

QueueFeed FeedSlots(CrawlSession& session, int& rows) {
  QueueFeed feed;
  for (int slot = NextFeedSlot(session, rows); slot >= 0; slot = NextFeedSlot(session, rows)) {
    QueueItem item;
    if (!session.records.queue.Pop(session.records.database, &item)) {
      feed.dry = true;
      break;
    }
    if (slot == rows) {
      session.host.AddRow(rows, item.url.c_str(), kStatusInitial);
      SetRow(session.rows[rows], item.url.c_str(), kStatusInitial);
      ++rows;
    }
    StartItem(session, slot, item);
    feed.started = true;
    // Short of disk space: the crawl stops.
    if (session.network.settings.cancel.IsSet()) break;
  }
  return feed;
}

// One pass: every busy slot steps once, then free slots take queued
// addresses. The crawl ends when the queue is dry and nothing is busy; a
// pass that moved nothing sleeps until a socket, a look-up or a command
// needs the crawl, so the loop never spins a core on slow servers.
void MainLoop(CrawlSession& session, int& rows) {
  while (!CancelRequested(session.control, session.network.settings.cancel)) {
    UpdateCounters(session.counters, session.network.settings, session.records.queue);
    RefreshDisplay(session, rows);
    session.maxConnections = session.control.MaxConnections();
    bool moved = StepAll(session, rows);
    if (StartWantedRobots(session, rows)) moved = true;
    CheckpointIfDue(session.checkpoint, {session.records, session.slots, session.layout},
                    session.counters.finished, session.network.settings, session.host);
    const QueueFeed feed = FeedSlots(session, rows);
    if (feed.dry && !AnyBusy(session.slots, session.rendering, rows)) return;
    if (!moved && !feed.started) WaitForWork(session, rows);
  }
}

void Drain(CrawlSession& session, int& rows) {
  while (AnyBusy(session.slots, session.rendering, rows)) {
    // Running transfers still see a cancel and end the sooner.
    (void)CancelRequested(session.control, session.network.settings.cancel);
    UpdateCounters(session.counters, session.network.settings, session.records.queue);
    RefreshDisplay(session, rows);
    bool moved = StepAll(session, rows);
    if (StartWantedRobots(session, rows)) moved = true;
    if (!moved) WaitForWork(session, rows);
  }
}

// What a kill left there that no record names goes before the first body
// arrives.
void OpenParts(CrawlRecords& records, const StorageLayout& layout, CrawlLog& log) {
  if (!records.parts.Open(layout)) {
    log.Warning("the directory " + CompanionFile(layout, CompanionKind::Parts) +
                " cannot be made: a big file cut short is fetched whole the next time");
    return;
  }
  records.parts.Sweep(false);
}

int CountUnusedWithProgress(const UrlDatabase& database, const StorageLayout& layout, CrawlHost& host) {
  if (database.CountUnvisited(true) < kCountShownFrom) return CountUnusedFiles(database, layout);
  return host.RunProcessing("Processing", kCountingLabel, [&host, &database, &layout] {
    return CountUnusedFiles(database, layout,
                            [&host](int done, int total) { host.ShowProcessingProgress(done, total); });
  });
}

void OfferRemoval(CrawlSession& session) {
  if (!session.project.RemoveUnused) return;
  // After a cut the unvisited records include what the crawl never reached.
  if (session.counters.succeeded == 0 || !ReachedEveryAddress(session)) return;
  const int unused = CountUnusedWithProgress(session.records.database, session.layout, session.host);
  if (unused <= 0) return;
  if (!session.host.AskYesNo(RemovalQuestion(unused).c_str())) return;
  // The summary and the database say what is left; the count is not shown.
  static_cast<void>(session.host.RunProcessing("Processing", kRemovalLabel, [&session] {
    return RemoveUnusedFiles(session.records.database, session.layout, [&session](int done, int total) {
      session.host.ShowProcessingProgress(done, total);
    });
  }));
}

// Said in the summary of every front end: a copy cut short must not look
// whole.
void SayWhatWasNotFetched(const CrawlSession& session, char (&summary)[kMessageSize]) {
  const int missing = NotFetched(session.records, session.counters);
  if (missing == 0) return;
  const bool one = missing == 1;
  const char* why = session.diskFull                          ? "the disk is full"
                    : session.lowDiskSpace                    ? "the disk's free space fell below its minimum"
                    : session.network.settings.cancel.IsSet() ? "the crawl was cancelled"
                    : one                                     ? "it could not be recorded"
                                                              : "they could not be recorded";
  char line[kMessageSize];
  std::snprintf(line, sizeof line, "\n%d %s the entries admit %s not fetched: %s.", missing,
                CountNoun(missing, "address", "addresses"), one ? "was" : "were", why);
  // Dropped: a summary that is full keeps what it says so far.
  (void)AppendBounded(summary, line);
}

int LeftOut(const CrawlRecords& records) { return records.leftOut + records.registry.LeftOut(); }

void ReportLeftOut(const CrawlRecords& records, CrawlHost& host) {
  const int leftOut = LeftOut(records);
  if (leftOut == 0) return;
  char message[kMessageSize];
  std::snprintf(message, sizeof message,
                "the URL database cannot hold more records: %d addresses were left out, and the pages "
                "linking to them point at the web",
                leftOut);
  host.ReportProblem(message);
}

void EndCrawl(CrawlSession& session, int& rows) {
  // The counters the window shows beside the summary are the final ones,
  // not those of the last pass that still had transfers running.
  UpdateCounters(session.counters, session.network.settings, session.records.queue);
  // The crawl's own time: not the minutes a question waited for its answer.
  const std::uint32_t crawlMs = session.counters.elapsed;
  RefreshDisplay(session, rows);
  // How many pages changed is not shown.
  (void)MendStoredLinks(session.project, session.records, session.layout, session.reports.log);
  if (session.reports.emails.enabled && session.reports.emails.count > 0) {
    const std::string path = CompanionFile(session.layout, CompanionKind::EmailList);
    const IoResult written = WriteEmailList(path.c_str(), session.reports.emails);
    if (!written) ReportSaveFailure(session.reports, session.host, "the e-mail list", path, written.error);
  }
  EndRendering(session.rendering, session.host);
  OfferRemoval(session);
  // After a cut, the parts of addresses not reached are still wanted.
  session.records.parts.Close(ReachedEveryAddress(session));
  SaveCrawlCookies(session.polite, session.reports, session.host);
  if (session.counters.finished > 0)
    SaveDatabaseAtEnd({session.records, session.slots, session.layout}, session.reports, session.host);
  ReportLeftOut(session.records, session.host);
  const std::string index = CompanionFile(session.layout, CompanionKind::IndexPage);
  const IoResult indexWritten = WriteIndexPage(
      index.c_str(), IndexPageLines(session.project, session.records.database, session.layout));
  if (!indexWritten)
    ReportSaveFailure(session.reports, session.host, "the index page", index, indexWritten.error);
  SetNetTimeout(session.network.settings, 0, false);
  while (rows > 0) session.host.DeleteRow(--rows);
  session.host.EndCrawlDisplay();
  session.counters.elapsed = crawlMs;
  char summary[kMessageSize];
  FormatSummary(summary, session.counters.elapsed, session.counters.succeeded, session.counters.finished,
                session.reports.emails.enabled, session.reports.emails.count);
  if (session.network.settings.cancel.IsSet() && !session.diskFull && !session.lowDiskSpace) {
    char cancelled[160];
    std::snprintf(cancelled, sizeof cancelled, "\nCancelled after %d of %d %s (%d cut short).",
                  session.counters.finished - session.counters.cancelled, session.counters.totalQueued,
                  CountNoun(session.counters.totalQueued, "address", "addresses"),
                  session.counters.cancelled);
    // Dropped: a summary that is full keeps what it says so far.
    (void)AppendBounded(summary, cancelled);
  }
  SayWhatWasNotFetched(session, summary);
  // Named in the summary too: a missing index page or list would otherwise
  // go unnoticed.
  (void)AppendBounded(summary, session.reports.unwritten.c_str());
  if (!session.polite.refused.empty()) {
    char refused[120];
    const std::size_t count = session.polite.refused.size();
    std::snprintf(refused, sizeof refused, "\n%zu %s refused by robots.txt.", count,
                  CountNoun(static_cast<long long>(count), "address", "addresses"));
    (void)AppendBounded(summary, refused);
  }
  if (const int count = session.records.registry.NotFollowedWhole(); count > 0) {
    char notFollowed[120];
    std::snprintf(notFollowed, sizeof notFollowed, "\n%d %s could not be followed whole; the log names %s.",
                  count, CountNoun(count, "link", "links"), count == 1 ? "it" : "them");
    (void)AppendBounded(summary, notFollowed);
  }
  session.host.ShowMessage(summary);
  const std::string log = CompanionFile(session.layout, CompanionKind::Log);
  if (!session.reports.log.IsOpen()) return;
  const IoResult logWritten = session.reports.log.Finish(
      session.counters.elapsed, session.counters.succeeded, session.counters.finished,
      session.reports.emails.enabled ? session.reports.emails.count : 0);
  if (!logWritten) {
    // A log cut short by a full disk tells less than none.
    (void)::unlink(log.c_str());  // best effort; the error taken above is what is said
    ReportSaveFailure(session.reports, session.host, "the log", log, logWritten.error);
  }
}

// Robots.txt, the pace, the bandwidth cap, the cookies and the
// environment's proxy, as the preferences and the project ask.
void SetUpPoliteness(CrawlSession& session, const char* projectFile) {
  PoliteState& polite = session.polite;
  polite.bandwidth.SetRate(session.prefs.BandwidthKBs, NetNow(session.network.settings));
  if (session.prefs.UseProxy == 0) polite.proxyEnvironment = ProxyEnvironment::FromProcess();
  LoadCrawlCookies(session.project, polite, session.reports.log, projectFile);
  CrawlSession* crawl = &session;
  session.records.registry.SetRefusal([crawl](const std::string& url, int entryIndex) {
    if (RobotsAllowKnown(crawl->project, crawl->polite, url.c_str(), entryIndex)) return false;
    NoteRefused(crawl->polite, crawl->reports.log, url);
    return true;
  });
}

Resolver& ResolverOf(CrawlNetwork& network, const CrawlServices& services) {
  if (services.resolver != nullptr) return *services.resolver;
  if (!network.ownResolver) network.ownResolver = MakeSystemResolver();
  return *network.ownResolver;
}

void SetUpNetwork(CrawlSession& session, HostCache* cache, const CrawlServices& services) {
  Resolver* resolver = &ResolverOf(session.network, services);
  // A reply ends the crawl's idle wait at once.
  CrawlControl& control = session.control;
  resolver->SetReplyWake([&control] { control.Wake(); });
  session.network.lookups = std::make_unique<LookupSlots>(*resolver);
  session.network.net.settings = &session.network.settings;
  session.network.tls =
      std::make_unique<TlsSocketIo>(services.io != nullptr ? *services.io : SystemSocketIo());
  TlsSettings tls;
  tls.caFile = session.prefs.CaFile;
  tls.acceptUnverified = session.prefs.AcceptUnverified != 0;
  session.network.tlsSetup = session.network.tls->Setup(tls);
  CrawlLog& log = session.reports.log;
  session.network.tls->onUnverified = [&log](const std::string& host, const std::string& reason) {
    log.Warning("accepted an unverified certificate of " + host + " (" + reason + ")");
  };
  session.network.net.io = session.network.tls.get();
  session.network.net.tls = session.network.tls.get();
  session.network.net.lookups = session.network.lookups.get();
  session.network.net.cache = cache;
  PoolLimits limits;
  limits.perHost = MaxPerHostNumber(session.prefs);
  limits.idlePerHost = limits.perHost;
  session.network.pool = std::make_unique<ConnectionPool>(session.network.net, limits);
  session.network.net.pool = session.network.pool.get();
  ResetLookupSlots(session.network.net);
  SetNetCancel(session.network.settings, false);
  SetNetTimeout(session.network.settings,
                static_cast<std::uint32_t>(std::max<int>(session.prefs.TimeOut, 0)) * 1000u, true);
}

void TearDownNetwork(CrawlNetwork& network, const CrawlServices& services) {
  // Nothing may wake the control once the crawl is over.
  ResolverOf(network, services).SetReplyWake({});
}

}  // namespace

int NotFetched(const CrawlRecords& records, const CrawlCounters& counters) {
  return static_cast<int>(records.queue.Total()) - counters.started;
}

bool ReachedEveryAddress(const CrawlSession& session) {
  return NotFetched(session.records, session.counters) == 0 && LeftOut(session.records) == 0 &&
         !session.network.settings.cancel.IsSet() && !session.lowDiskSpace && !session.diskFull;
}

bool StepAll(CrawlSession& session, int& rows) {
  if (session.network.pool) session.network.pool->CloseQuiet();
  bool moved = false;
  for (int i = 0; i < rows; ++i) {
    ConnectionSlot& slot = session.slots[i];
    if (!IsBusy(slot)) continue;
    const SlotMark before = MarkOf(slot);
    (void)StepSlot(session, slot);  // the slot keeps its new state
    if (!(MarkOf(slot) == before)) moved = true;
  }
  if (StepParkedSlots(session)) moved = true;
  // What the browser found joins the queue like the links of a scan.
  if (StepRendering(session.rendering, session.project, session.records, session.network.settings,
                    session.reports.log))
    moved = true;
  while (rows > 0 && !IsBusy(session.slots[rows - 1])) {
    // The last status (why a fetch failed) is shown before the row goes.
    ConnectionRow& row = session.rows[rows - 1];
    if (row.changed) session.host.UpdateRow(rows - 1, row.location, row.status);
    session.host.DeleteRow(rows - 1);
    session.rows[rows - 1] = ConnectionRow{};
    --rows;
  }
  return moved;
}

int FreeSlot(const SlotTable& slots, int rows) {
  for (int i = rows - 1; i >= 0; --i) {
    if (!IsBusy(slots[i])) return i;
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
      // The entry has no record. The name is worked out only for this link, and the database,
      // const here, gains nothing.
      MakeLocalName(name, WithoutFragment(entry.URL).c_str(), database, layout.mode);
    }
    std::string path;
    if (layout.mode == TStorageMode::smSingle) {
      // In this mode the files share one directory named after the project: "site" gives "site/"
      // before the file name.
      path = layout.projectName + "/";
    } else {
      char directory[kRelativeDirectorySize];
      RelativeLocalDirectory(directory, layout.mode, address.c_str());
      // An empty directory adds no slash, which would otherwise make the path start at the root.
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

// The clock and the free-space probe a test may give; the system's otherwise.
void SetUpServices(CrawlSession& session, const CrawlServices& services) {
  if (services.clock != nullptr) session.network.settings.clock = services.clock;
  if (services.freeMegabytes) {
    session.freeMegabytes = services.freeMegabytes;
    return;
  }
  const NetSettings& settings = session.network.settings;
  session.freeSpace =
      std::make_unique<FreeSpaceCache>([](const char* directory) { return FreeMegabytes(directory); },
                                       [&settings] { return NetNow(settings); });
  FreeSpaceCache& cache = *session.freeSpace;
  session.freeMegabytes = [&cache](const char* directory) { return cache.FreeMegabytes(directory); };
}

// The log, and what is said in it before the first address.
void OpenLog(CrawlSession& session) {
  const std::string log = CompanionFile(session.layout, CompanionKind::Log);
  const IoResult logOpened = session.reports.log.Open(log.c_str());
  if (!logOpened) ReportSaveFailure(session.reports, session.host, "the log", log, logOpened.error);
  if (session.network.tlsSetup == TlsSetup::CaFileUnreadable) {
    session.reports.log.Warning(std::string("cannot read the trusted certificate file ") +
                                session.prefs.CaFile + "; only the system's certificates are trusted");
  }
  session.records.registry.OnLinkLeftAsItIs([&log = session.reports.log](const char* link) {
    log.Warning("a link too long to be followed whole is left as it is: " + ShortenedLink(link));
  });
  session.records.registry.OnLinkTooLongToFetch([&log = session.reports.log](const char* link) {
    log.Warning("an address too long to be fetched whole is linked on the web: " + ShortenedLink(link));
  });
}

// What the crawl did, once it ended.
void FillSummary(CrawlSummary& summary, const CrawlSession& session, const TProject& original) {
  summary.finished = session.counters.finished;
  summary.succeeded = session.counters.succeeded;
  summary.emails = session.reports.emails.count;
  summary.saveFailures = session.reports.saveFailures;
  summary.leftOut = LeftOut(session.records);
  summary.notFetched = NotFetched(session.records, session.counters);
  summary.reachedEveryAddress = ReachedEveryAddress(session);
  summary.checkpointMs = session.checkpoint.totalMs;
  summary.refusedByRobots = static_cast<int>(session.polite.refused.size());
  summary.brokenLinks = session.records.registry.CountBrokenLinks();
  summary.changes = ProjectChangesBetween(original, session.project);
}

CrawlSummary RunCrawlOnCopy(const CrawlStart& start, std::unique_ptr<TProject> copy) {
  CrawlSummary summary;
  IoResult made;
  std::unique_ptr<PrivateTempDir> temp = PrivateTempDir::Create(&made);
  if (!temp) {
    char message[kMessageSize];
    std::snprintf(message, sizeof message,
                  "The crawl cannot start: no temporary directory could be made: %s.",
                  std::strerror(made.error != 0 ? made.error : EIO));
    start.host.ShowMessage(message);
    summary.startProblem = CrawlSummary::StartProblem::FileSystem;
    return summary;
  }
  StorageLayout layout = MakeStorageLayout(copy->BaseDir, start.projectFile, copy->StorageMode, temp->Path());
  auto session = std::make_unique<CrawlSession>(std::move(copy), start.prefs, start.host, start.control,
                                                std::move(layout));
  session->rebuild = start.rebuild;
  SetUpServices(*session, start.services);
  // Nothing of the project is touched before the lock is held.
  const LockResult lock =
      LockProject(session->layout, session->lock, session->host, start.services.projectLocked);
  if (lock != LockResult::Acquired) {
    summary.startProblem = lock == LockResult::HeldElsewhere ? CrawlSummary::StartProblem::Project
                                                             : CrawlSummary::StartProblem::FileSystem;
    return summary;
  }
  RemoveLeftovers(session->layout);
  SetUpNetwork(*session, start.cache, start.services);
  OpenLog(*session);
  session->counters.startTick = NetNow(session->network.settings);
  SetUpPoliteness(*session, start.projectFile);
  OpenDatabase(*session);
  OpenParts(session->records, session->layout, session->reports.log);
  SeedQueue(session->project, session->records, session->layout, session->rebuild);
  session->maxConnections = start.control.AdoptMaxConnections(start.prefs.MaxConnections);
  // Pages are scanned and written beside the network loop, which stays here.
  const int scanThreads = start.services.scanThreads < 0 ? WorkPool::SizeFor(session->maxConnections)
                                                         : start.services.scanThreads;
  if (scanThreads > 0) {
    CrawlControl& control = start.control;
    session->scanWorkers = std::make_unique<WorkPool>(scanThreads, [&control] { control.Wake(); });
  }
  // An update without a database of an earlier crawl copies the site anew.
  const char* caption = start.rebuild      ? "Vix Quorvalen - Rebuilding pages"
                        : session->rebuild ? "Vix Quorvalen - Copying pages"
                                           : "Vix Quorvalen - Updating pages";
  start.host.BeginCrawlDisplay(caption, session->maxConnections);
  session->reports.emails.enabled = session->project.ExtractEmail != 0;

  int rows = 0;
  summary.started = true;
  MainLoop(*session, rows);
  Drain(*session, rows);
  summary.cancelled = CancelRequested(session->control, session->network.settings.cancel);
  // As the crawl stopped, before the final saves.
  summary.lowDiskSpace = session->lowDiskSpace;
  summary.diskFull = session->diskFull;
  EndCrawl(*session, rows);
  TearDownNetwork(session->network, start.services);
  FillSummary(summary, *session, start.project);
  return summary;
}

}  // namespace

bool StartCrawl(const CrawlStart& start) {
  const TProject& project = start.project;
  const char* projectFile = start.projectFile;
  CrawlHost& host = start.host;
  CrawlSummary* summary = start.summary;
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
  const CrawlSummary result = RunCrawlOnCopy(start, std::move(copy));
  if (summary != nullptr) *summary = result;
  return result.started;
}

}  // namespace qvl
