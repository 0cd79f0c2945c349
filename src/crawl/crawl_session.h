// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything one running crawl owns, in parts a step takes only as it needs
// them: the network, the records and queue, the reports, the counters, the
// renderer, the politeness state; and the connection slots and rows.
// Made when the crawl starts and freed when it ends, so nothing of a crawl
// outlives it and two crawls (or two tests) never share state.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "crawl/crawl_control.h"
#include "crawl/crawl_host.h"
#include "crawl/crawl_link_registry.h"
#include "crawl/crawl_queue.h"
#include "crawl/crawl_services.h"
#include "crawl/crawl_summary.h"
#include "crawl/free_space_cache.h"
#include "crawl/local_storage.h"
#include "crawl/made_directories.h"
#include "crawl/page_link_store.h"
#include "crawl/polite_state.h"
#include "crawl/progress_texts.h"
#include "crawl/project_lock.h"
#include "crawl/reports.h"
#include "crawl/resume_part.h"
#include "crawl/stored_file.h"
#include "crawl/url_database.h"
#include "crawl/validator_store.h"
#include "net/connection_pool.h"
#include "net/host_lookup.h"
#include "net/http_transfer.h"
#include "net/net_context.h"
#include "net/net_settings.h"
#include "net/request_extras.h"
#include "net/tls_socket_io.h"
#include "pages/email_collector.h"
#include "platform/file_lock.h"
#include "platform/work_pool.h"
#include "project/preferences.h"
#include "project/project.h"
#include "render/page_renderer.h"

namespace qvl {

constexpr int kSlotCount = 100;
// A slot whose page waits for its scan hands its row (and connection) to
// the next address and waits at one of these indices, past the rows.
constexpr int kParkingCount = kSlotCount;
constexpr int kAllSlots = kSlotCount + kParkingCount;

// Gate: waiting for robots.txt or the host's pace before the request;
// Robots: fetching the site's robots.txt for it.
// Scan: the page's scan runs on a worker, or its links wait for their turn.
enum class SlotState { Start = 0, Transfer = 1, Finish = 2, Done = 3, Gate = 4, Robots = 5, Scan = 6 };

// What the body is: a file stored as it came, or a page or stylesheet that
// is scanned for its links (and rewritten) on its way to its place.
enum class BodyKind { File, Page, Stylesheet };

// Where the body received for the address lies.
enum class BodyPlace {
  None,       // nothing received, or nothing left of it
  Temporary,  // the temporary file (the transfer may yet hold it in memory)
  Memory,     // held in memory: no temporary file was made
  Final,      // the final path: nothing stood in the way of receiving it there
};

// What the crawl does with the copy found at the final path.
enum class CopyPlan {
  // A body fetched now replaces it; a failure keeps it where it is a good
  // copy.
  Replace,
  // It is current (fresh, or not modified): scanned where it lies and
  // written again only when the scan changes it.
  KeepCurrent,
  // Current, and the very file its last scan left: the links that scan
  // noted may be handed on instead of scanning it again.
  KeepUntouched,
  // A failure kept it: it is scanned again so that what it links to stays
  // in use.
  KeepAndRescan,
};

// A page's scan on a worker (page_pipeline.cpp).
struct SlotScan;

struct ConnectionSlot {
  // The address as queued, with the name of its local file: it names the
  // copy and keys what is kept of it (validators, noted links).
  QueueItem queued;
  // The address as fetched: its kind as its answer declares it and, once it
  // arrived, where its redirects led.
  QueueItem fetched;
  int record = -1;  // index in the database; records are not removed while crawling
  bool rebuild = false;
  std::string tempPath;
  std::string finalPath;
  // The file at finalPath as the slot found it when it took the item.
  StoredFile stored;
  // That file is a good copy of this very address, which a failed fetch
  // must leave in place.
  bool goodCopy = false;
  BodyKind kind = BodyKind::File;
  BodyPlace body = BodyPlace::None;
  CopyPlan copy = CopyPlan::Replace;
  int index = 0;
  // The number of the slot's temporary file: the index it was made at,
  // kept when it is parked, so that the slot taking its row gets another.
  int temporary = 0;
  SlotState state = SlotState::Done;
  // The record's state when the slot took the item: what a checkpoint
  // writes while the page is not yet in place.
  UrlState startState = UrlState::Pending;
  // Body bytes at the last free-space check.
  long long bodyChecked = 0;
  AddressOutcome outcome = AddressOutcome::Fetched;
  TEntry* entry = nullptr;
  TransferRequest request;
  HttpTransfer transfer;
  ProgressEvent progress;
  DateStamp fileDate;
  // A good copy from an earlier crawl is stored: the request asks whether
  // it changed, naming it as its server did.
  bool conditional = false;
  StoredValidators validators;
  // What the store held before this fetch named a new copy.
  StoredValidators previousValidators;
  // The transfer was cut short by a cancel: neither stored nor failed.
  bool cancelled = false;
  // Referer, header lines and cookies of the request; the environment's
  // proxy host it names.
  RequestExtras extras;
  std::string proxyHost;
  // How long the gate (pace) or the bandwidth cap holds the slot; 0 while
  // it waits for another slot's robots.txt.
  std::uint32_t gateWaitMs = 0;
  // The robots.txt this slot fetches for its site.
  std::string robotsKey;
  // That is all the slot does: no address of its own is fetched.
  bool robotsOnly = false;
  std::string robotsUrl;
  std::string robotsPath;
  // The body's part file and the part this fetch resumes.
  SlotPart part;
  // The page's scan while the slot is in SlotState::Scan.
  std::shared_ptr<SlotScan> scan;
};

// A slot is busy from the item it is given until it is done with it.
inline bool IsBusy(const ConnectionSlot& slot) { return slot.state != SlotState::Done; }

// The crawl's slots, each made when first used: a crawl of a few
// connections does not carry a hundred slots' buffers. Indices from
// kSlotCount on are the parking places.
class SlotTable {
 public:
  ConnectionSlot& operator[](int index) {
    std::unique_ptr<ConnectionSlot>& slot = slots_[static_cast<std::size_t>(index)];
    if (!slot) {
      slot = std::make_unique<ConnectionSlot>();
      slot->index = index;
      slot->temporary = index;
    }
    return *slot;
  }
  // A slot never used reads as one that is done.
  const ConnectionSlot& operator[](int index) const {
    static const ConnectionSlot unused;
    const ConnectionSlot* slot = Find(index);
    return slot != nullptr ? *slot : unused;
  }
  // Null when the slot was never used.
  const ConnectionSlot* Find(int index) const { return slots_[static_cast<std::size_t>(index)].get(); }
  // The slots trade places, each taking the other's index.
  void Swap(int first, int second) {
    ConnectionSlot& a = (*this)[first];
    ConnectionSlot& b = (*this)[second];
    std::swap(slots_[static_cast<std::size_t>(first)], slots_[static_cast<std::size_t>(second)]);
    std::swap(a.index, b.index);
  }

 private:
  std::array<std::unique_ptr<ConnectionSlot>, kAllSlots> slots_;
};

// A stored page in the browser: what its results are queued and stored as.
struct RenderedPage {
  int record = -1;
  std::string url;          // where it came from, after redirects
  std::string locationUrl;  // as queued: names its local directory
  std::string localName;
  std::string finalPath;
  int level = 1;
  int entryIndex = 0;
  bool storeShown = false;
};

// Pages of entries that run their scripts (page_rendering.h); the browser
// starts with the first of them.
struct CrawlRendering {
  std::unique_ptr<PageRenderer> renderer;
  std::map<int, RenderedPage> pages;  // by job
  int nextJob = 1;
  int failures = 0;
};

struct CrawlCounters {
  std::uint32_t startTick = 0;
  std::uint32_t elapsed = 0;
  int finished = 0;
  int succeeded = 0;
  int cancelled = 0;  // among finished: cut short by a cancel, not failed
  int totalQueued = 0;
  // Queue items given to a slot: every item pushed and not started is an
  // address the rules admitted that this crawl did not fetch.
  int started = 0;
};

// The crawl's side of the network: its settings (the cancel, the
// timeout), the resolver, TLS and the connection pool the transfers share.
struct CrawlNetwork {
  NetSettings settings;
  NetContext net;
  std::unique_ptr<Resolver> ownResolver;
  std::unique_ptr<LookupSlots> lookups;
  std::unique_ptr<TlsSocketIo> tls;
  TlsSetup tlsSetup = TlsSetup::Ready;
  // Before the slots, so it outlives the transfers that hold its grants.
  std::unique_ptr<ConnectionPool> pool;
};

// What the crawl knows of the addresses: their records, the queue of those
// to fetch and the links between them, and the files kept beside the copy.
struct CrawlRecords {
  explicit CrawlRecords(TStorageMode mode) : registry(database, queue, mode) {}
  CrawlRecords(const CrawlRecords&) = delete;
  CrawlRecords& operator=(const CrawlRecords&) = delete;

  UrlDatabase database;
  // A rebuild's view of the database it replaces, when there was one: it
  // tells which file at a path is the stored copy of the same address.
  std::unique_ptr<UrlDatabase> previous;
  ValidatorStore validators;
  PageLinkStore pageLinks;
  // Bodies cut short, kept to be resumed.
  ResumeParts parts;
  CrawlQueue queue;
  CrawlLinkRegistry registry;
  // Addresses the database had no room for.
  int leftOut = 0;
};

// What the crawl tells beside its copy: the log, the collected e-mail
// addresses, and the files it could not save.
struct CrawlReports {
  EmailCollector emails;
  CrawlLog log;
  // Symbolic links found in the copy, each said in the log once.
  std::set<std::string> reportedLinks;
  int saveFailures = 0;
  // The files that could not be saved, one line each, for the summary.
  std::string unwritten;
};

// What the display was last given, and the texts made of it.
struct CountersShown {
  CounterValues values;
  CounterTexts texts;
  bool given = false;  // the display was given them at least once
};

// The database is saved along the way, so that a crash or a kill costs at
// most the work since the last checkpoint.
struct Checkpoints {
  std::uint32_t tick = 0;
  int finished = 0;
  bool reported = false;
  // Time the checkpoints took, for the benchmarks' share of the crawl.
  std::uint32_t totalMs = 0;
  std::uint32_t lastMs = 0;
};

struct CrawlSession {
  // Works on project, the crawl's own copy.
  CrawlSession(std::unique_ptr<TProject> project, const TPreferences& prefs, CrawlHost& host,
               CrawlControl& control, StorageLayout layout)
      : ownProject(std::move(project)),
        project(*ownProject),
        prefs(prefs),
        host(host),
        control(control),
        layout(std::move(layout)),
        records(this->layout.mode) {
    // A front end's cancel stops a scan or a transfer under way, not only
    // the next pass.
    network.settings.cancel.Follow(&control.CancelSignal());
  }
  CrawlSession(const CrawlSession&) = delete;
  CrawlSession& operator=(const CrawlSession&) = delete;

  std::unique_ptr<TProject> ownProject;
  TProject& project;
  const TPreferences prefs;
  CrawlHost& host;
  CrawlControl& control;
  StorageLayout layout;
  bool rebuild = false;
  // The update became a rebuild because its database was damaged: the
  // stored files are still the copy.
  bool databaseDamaged = false;

  CrawlNetwork network;
  CrawlRecords records;
  SlotTable slots;
  // Scans the stored pages; null: the crawl's thread does. After the slots,
  // so it ends (its jobs finished) before them.
  std::unique_ptr<WorkPool> scanWorkers;
  // Slots whose pages hand their links to the registry, in the order their
  // transfers ended: each waits for those before it, so the queue's order
  // and the local names are those of a crawl that scans on its own thread.
  std::deque<int> linkTurns;
  ConnectionRow rows[kSlotCount];
  // What a parked slot says of itself: no row shows it.
  ConnectionRow parkedRow;
  int rowsInUse = 0;
  MadeDirectories madeDirectories;
  int maxConnections = 1;
  CrawlCounters counters;
  CountersShown shown;
  CrawlReports reports;
  // Behind freeMegabytes unless a test gave its own.
  std::unique_ptr<FreeSpaceCache> freeSpace;
  std::function<long(const char*)> freeMegabytes;
  bool lowDiskSpace = false;
  bool diskFull = false;
  // Only one crawl at a time works on a project's database and files.
  ProjectLock lock;
  Checkpoints checkpoint;
  CrawlRendering rendering;
  PoliteState polite;
};

}  // namespace qvl
