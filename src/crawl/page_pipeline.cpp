// SPDX-License-Identifier: GPL-3.0-or-later
// State steps and orchestration take the session (owner of every part); each helper gets only its parts.
#include "crawl/page_pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "common/bounded.h"
#include "crawl/error_page.h"
#include "crawl/file_copy.h"
#include "crawl/link_replay.h"
#include "crawl/local_storage.h"
#include "crawl/page_rendering.h"
#include "crawl/polite_gate.h"
#include "crawl/resume_fetch.h"
#include "crawl/should_fetch.h"
#include "crawl/without_fragment.h"
#include "net/net_settings.h"
#include "pages/character_references.h"
#include "pages/file_class.h"
#include "pages/html_scanner.h"
#include "pages/page_scan.h"
#include "pages/stylesheet_links.h"
#include "platform/atomic_file.h"
#include "platform/confined_path.h"
#include "platform/file_dates.h"
#include "url/url.h"

namespace qvl {

// A page's scan on a worker: its first run lists the page's links, its
// second, once the crawl has registered them in the page's turn, writes the
// stored copy. Everything it reads stays as it is while it runs.
struct SlotScan final : PoolJob {
  std::unique_ptr<PageScan> scan;
  bool writing = false;
  bool read = false;  // the first run could open the page
  PageLinkAnswers answers;
  char title[kPageTitleCapacity + 1] = "";
  std::string scanned;  // the copy beside the download
  std::string address;  // as fetched, before a redirect
  bool startingPage = false;
  bool notes = false;
  bool refused = false;
  bool linksIn = false;
  // The copy's walk met the links as the listing did; said in the log if not.
  bool linksMatched = true;
  // How the scan went, as its last run left it.
  DownloadScan result;
  // An untouched copy hands on its noted links in its turn when it can;
  // only then is it scanned.
  bool replayable = false;

 protected:
  void Run() override {
    if (writing) {
      linksMatched = scan->Write(answers);
    } else {
      read = scan->ReadLinks();
    }
    result = scan->Result();
    if (writing) {
      // Freed here, not on the crawl's thread, which has the network to see to.
      scan.reset();
      answers = PageLinkAnswers{};
    }
  }
};

namespace {

// Body bytes between two looks at the free disk space.
constexpr long long kBodyCheckBytes = 1024 * 1024;
// A page or stylesheet up to this size is received into memory and scanned
// from there; a larger one goes to the temporary file.
constexpr std::size_t kHeldBodyLimit = 1024 * 1024;

ConnectionRow& RowOf(CrawlSession& session, const ConnectionSlot& slot) {
  return slot.index < kSlotCount ? session.rows[slot.index] : session.parkedRow;
}

// What the end of an address touches besides its slot: its record and
// part, what is said of it, and the crawl's stop on a full disk.
struct AddressEnd {
  CrawlRecords& records;
  // Where a slot whose part stays gets a temporary file of its own again.
  const StorageLayout& layout;
  // Forgotten on a failure: a directory that went away is made again.
  MadeDirectories& madeDirectories;
  CrawlReports& reports;
  CrawlHost& host;
  ConnectionRow& row;  // the slot's
  bool& diskFull;
  CancelFlag& cancel;
};

AddressEnd EndOf(CrawlSession& session, const ConnectionSlot& slot) {
  return {session.records, session.layout,       session.madeDirectories, session.reports,
          session.host,    RowOf(session, slot), session.diskFull,        session.network.settings.cancel};
}

// What a page's scan touches besides its slot: the project's rules, the
// records its links go to, the e-mail list, the cancel, the slot's row,
// and the workers that must be idle while an entry changes.
struct ScanParts {
  const TProject& project;
  CrawlRecords& records;
  EmailCollector& emails;
  const CancelFlag& cancel;
  ConnectionRow& row;  // the slot's
  WorkPool* workers;   // null: the crawl's thread scans
};

ScanParts ScanPartsOf(CrawlSession& session, const ConnectionSlot& slot) {
  return {session.project,        session.records,
          session.reports.emails, session.network.settings.cancel,
          RowOf(session, slot),   session.scanWorkers.get()};
}

// Nothing but a plain file (or nothing) is at the path: what is written
// there replaces it. Anything else in the way is only found when the file
// is moved there, so the page's links are still followed.
bool FreeToWrite(const StoredFile& file) { return !file.exists || file.regular; }

// Every body goes to the temporary file (or memory) first, so a failed
// fetch never costs the copy an earlier crawl stored; a file that is not
// scanned and has no such copy goes straight to its place.
BodyPlace ReceivingPlace(const ConnectionSlot& slot) {
  const bool straight = slot.kind == BodyKind::File && !slot.goodCopy && FreeToWrite(slot.stored);
  return straight ? BodyPlace::Final : BodyPlace::Temporary;
}

// The copy is scanned where it lies, as its input.
bool ScansStoredCopy(const ConnectionSlot& slot) {
  return slot.copy == CopyPlan::KeepCurrent || slot.copy == CopyPlan::KeepUntouched;
}

// What filling a request reads besides its slot: the credentials, proxy
// and limits, the cookies and robots.txt, the referer and validators, and
// the other slots (two never resume into one file).
struct RequestParts {
  const TPreferences& prefs;
  const TProject& project;
  PoliteState& polite;
  CrawlRecords& records;
  const SlotTable& slots;
  CrawlLog& log;  // names a redirect robots.txt refused
};

void FillRequest(const RequestParts& parts, ConnectionSlot& slot) {
  slot.request = TransferRequest{};
  slot.request.url = slot.fetched.url.c_str();
  CopyBounded(slot.request.finalUrl, slot.fetched.url.c_str());
  slot.request.notHtml = 1;
  slot.body = ReceivingPlace(slot);
  slot.request.outputPath = slot.body == BodyPlace::Final ? slot.finalPath.c_str() : slot.tempPath.c_str();
  slot.request.memoryLimit = slot.kind != BodyKind::File ? kHeldBodyLimit : 0;
  // The body would have gone to the temporary file; the stored copy a 304
  // keeps is dated below.
  slot.request.redateOnNotModified = false;
  const TEntry& entry = *slot.entry;
  const bool entryCredentials = entry.User[0] != '\0' && entry.Pass[0] != '\0';
  slot.request.user = entryCredentials ? entry.User : parts.prefs.HttpUser;
  slot.request.password = entryCredentials ? entry.Pass : parts.prefs.HttpPass;
  // Typed for the entry's server, they go to no other that asks.
  slot.request.credentialsFor = entry.URL;
  // A compressed body is given up where its file would pass the limit.
  slot.request.decodedLimit = static_cast<std::uint64_t>(parts.prefs.MaxFileMb) * 1024 * 1024;
  ChooseProxy(parts.prefs, parts.polite, slot.fetched.url.c_str(), slot.request, slot.proxyHost);
  slot.request.agent = UserAgentOf(parts.prefs);
  slot.extras = RequestExtras{};
  const int referer = parts.records.registry.RefererOf(slot.record);
  if (referer >= 0) {
    // Where the linking page really came from, when it was redirected.
    const UrlRecord& page = parts.records.database.Get(referer);
    slot.extras.referer = page.FinalUrl().empty() ? page.Url() : page.FinalUrl();
  }
  if (!entry.Headers.empty()) {
    slot.extras.headers = &entry.Headers;
    char host[kHostNameSize] = "";
    int port = 0;
    WebHostAndPort(entry.URL, host, &port);
    slot.extras.headersHost = host;
  }
  slot.extras.cookies = parts.polite.cookies.get();
  // A redirect inside the site is held to its robots.txt too.
  const int entryIndex = slot.fetched.entryIndex;
  slot.extras.mayFollow = [&project = parts.project, &polite = parts.polite, &log = parts.log,
                           entryIndex](const char* url) {
    const bool allowed = RobotsAllowKnown(project, polite, url, entryIndex);
    if (!allowed) NoteRefused(polite, log, url);
    return allowed;
  };
  slot.request.extras = &slot.extras;
  if (slot.conditional) {
    slot.request.ifModifiedSince = &slot.fileDate;
    slot.validators = parts.records.validators.Find(slot.fetched.url).value_or(StoredValidators{});
    slot.request.validators.etag = slot.validators.etag.c_str();
    slot.request.validators.lastModified = slot.validators.lastModified.c_str();
  }
  PrepareResume(parts.records, parts.slots, slot);
}

// What the server now names the copy by, for the next update; a 304 that
// names nothing keeps what was known.
void KeepValidators(ValidatorStore& validators, ConnectionSlot& slot, TransferResult result) {
  const TransferRequest& r = slot.request;
  // Until the new copy is in place the old one is what they name.
  slot.previousValidators = validators.Find(slot.queued.url).value_or(StoredValidators{});
  if (result == TransferResult::NotModified && r.etag[0] == '\0' && r.lastModified[0] == '\0') return;
  validators.Set(slot.queued.url, r.etag, r.lastModified);
}

// A scan cut short by a cancel (or by a full disk that stopped the crawl)
// leaves what was in place before it, or nothing: the record then no
// longer says stored. True when a copy of the address is in place.
bool KeepWhatACancelledScanLeft(CrawlRecords& records, ConnectionSlot& slot) {
  // A fresh or unchanged copy is the scan's input: never touched.
  if (ScansStoredCopy(slot)) return true;
  const std::string& url = slot.queued.url;
  if (slot.goodCopy && FileExists(slot.finalPath.c_str())) {
    // The old copy stays, and the next update asks for the new one again.
    records.validators.Set(url, slot.previousValidators.etag.c_str(),
                           slot.previousValidators.lastModified.c_str());
    return true;
  }
  // A body received into its place is no page until scanned; a page cut
  // short was removed by the scanner.
  if (slot.body == BodyPlace::Final) ::unlink(slot.finalPath.c_str());
  records.validators.Set(url, "", "");
  UrlRecord& record = records.database.Get(slot.record);
  record.state = slot.startState == UrlState::Stored ? UrlState::Pending : slot.startState;
  return false;
}

// Whether the file at the slot's path is a good copy of this very address,
// which a failed fetch must leave in place.
bool HoldsStoredCopy(const CrawlRecords& records, bool rebuild, bool databaseDamaged,
                     const ConnectionSlot& slot, const UrlRecord& record) {
  const char* path = slot.finalPath.c_str();
  const std::int64_t size = slot.stored.fingerprint.size;
  // A link is never a copy: what it leads to may lie anywhere.
  if (!slot.stored.regular || IsErrorPage(path, size, slot.fetched.url.c_str()) ||
      (record.Url() != slot.fetched.url && IsErrorPage(path, size, record.Url().c_str()))) {
    return false;
  }
  // A record loaded from the database owns its file once a fetch of it
  // succeeded (a failure since then kept that copy).
  if (!record.addedNow) return record.state != UrlState::Pending;
  // A rebuild names its records afresh: the file is this address's only
  // when the database it replaces stored the same address under the name.
  // After a damaged database nothing tells: a file no fetch has replaced
  // is kept, as an update keeps it, rather than traded for an error page.
  if (!rebuild || !records.previous) return databaseDamaged;
  const int old = records.previous->Find(record.Url().c_str());
  if (old < 0) return false;
  const UrlRecord& before = records.previous->Get(old);
  return before.state != UrlState::Pending && EqualNoCase(before.Url().c_str(), record.Url().c_str()) &&
         EqualNoCase(before.LocalName().c_str(), record.LocalName().c_str());
}

// Named a stylesheet; one declared so by its server is found when it
// arrives.
bool IsStylesheetCopy(const QueueItem& item) {
  return IsStylesheetAddress(item.url.c_str()) || item.localName.ends_with(".css");
}

// A current copy is kept untouched when it is, as it is now, the file the
// scan that noted its links left.
CopyPlan CurrentCopyPlan(const PageLinkStore& pageLinks, const ConnectionSlot& slot,
                         const FileFingerprint& now) {
  const std::optional<FileFingerprint> known = pageLinks.FindFile(slot.queued.url);
  return known.has_value() && *known == now ? CopyPlan::KeepUntouched : CopyPlan::KeepCurrent;
}

// The temporary file, when one may have been made, is no longer needed.
void RemoveTemporary(ConnectionSlot& slot) {
  if (slot.body != BodyPlace::Temporary) return;
  ::unlink(slot.tempPath.c_str());
  slot.body = BodyPlace::None;
}

// A body that will not be stored goes, except one already in its place.
void DropReceivedBody(ConnectionSlot& slot) {
  RemoveTemporary(slot);
  if (slot.body == BodyPlace::Memory) slot.body = BodyPlace::None;
}

// What the body is, as its address and its record tell before it arrives.
BodyKind ExpectedKind(const QueueItem& item) {
  if (IsStylesheetCopy(item)) return BodyKind::Stylesheet;
  return item.notHtml == 0 ? BodyKind::Page : BodyKind::File;
}

SlotState StepStart(CrawlSession& session, ConnectionSlot& slot) {
  slot.entry = session.project.Entries.Get(slot.queued.entryIndex);
  UrlRecord& record = session.records.database.Get(slot.record);
  // A copy its server once declared HTML stays a page, also while it is
  // fresh and no answer says so again: its links are still followed.
  if (record.state == UrlState::Stored && record.notHtml == 0) slot.queued.notHtml = 0;
  slot.fetched = slot.queued;
  if (slot.entry == nullptr) return SlotState::Done;
  record.unvisited = false;
  record.entryIndex = static_cast<std::int16_t>(slot.queued.entryIndex);
  record.level = slot.queued.level;
  record.notHtml = slot.queued.notHtml;
  SetRow(RowOf(session, slot), slot.queued.url.c_str(), kStatusInitial);

  slot.startState = record.state;
  slot.stored = LookAtStoredFile(slot.finalPath.c_str());
  if (slot.stored.link) NotePlantedLink(session.reports, slot.finalPath, "replaced by the stored file");
  slot.goodCopy = HoldsStoredCopy(session.records, session.rebuild, session.databaseDamaged, slot, record);
  slot.kind = ExpectedKind(slot.queued);
  slot.body = BodyPlace::None;
  slot.fileDate = DateStamp{};
  bool mustFetch = ShouldFetch(slot.stored, slot.finalPath.c_str(), slot.rebuild, session.project.DaysUpdate,
                               DateNow(), &slot.fileDate);
  // The date is read only from a stored, non-empty file.
  slot.conditional = !slot.rebuild && record.state == UrlState::Stored && slot.fileDate.year != 0;
  // Only a fetch that succeeded makes the file at the path this address's:
  // a file found beside a record that never got there may be another's.
  if (record.state != UrlState::Stored) mustFetch = true;
  if (mustFetch) {
    slot.copy = CopyPlan::Replace;
    return SlotState::Gate;
  }
  // A fresh page is scanned again from its stored copy, so its links are
  // still followed; the copy is rewritten only where the scan changes it.
  slot.copy = CurrentCopyPlan(session.records.pageLinks, slot, slot.stored.fingerprint);
  record.state = UrlState::Stored;
  slot.outcome = AddressOutcome::Fresh;
  SetRow(RowOf(session, slot), nullptr, kStatusFresh);
  return SlotState::Finish;
}

// The address ends without a new good copy: the log, the host and the row
// say why.
void RecordFailure(const AddressEnd& end, ConnectionSlot& slot, const char* address, const char* reason) {
  // Given up for a reason of ours (a limit, the disk): no part stays.
  PartAfterFailure(end.records, end.layout, slot, TransferError::teNone);
  DropReceivedBody(slot);
  // A directory that went away is made again for the next address.
  end.madeDirectories.Forget();
  UrlRecord& record = end.records.database.Get(slot.record);
  record.state = UrlState::Failed;
  // Only an address without a good copy gets the error page (pages) or no
  // file at all (other files).
  const bool keepCopy = slot.goodCopy && FileExists(slot.finalPath.c_str());
  // Still linked: a kept copy is in use, and the error page is what the
  // links to the address open. The removal of unused files takes neither.
  record.unvisited = false;
  if (!keepCopy) {
    end.records.registry.NoteFailedWithoutCopy(slot.record);
    // An error page that cannot be written whole is no page at all.
    if (record.notHtml != 0 || !WriteErrorPage(slot.finalPath.c_str(), address)) {
      // Best effort: no file is better than part of one.
      (void)::unlink(slot.finalPath.c_str());
    }
  }
  // Its links are still followed, as if the copy had been fetched now.
  if (keepCopy && slot.kind != BodyKind::File && slot.state != SlotState::Finish)
    slot.copy = CopyPlan::KeepAndRescan;
  end.reports.log.Failed(address, reason);
  end.host.AddressFinished(address, AddressOutcome::Failed, reason);
  char status[ConnectionRow::kTextSize];
  std::snprintf(status, sizeof status, "Failed: %s", reason[0] != '\0' ? reason : "no answer");
  SetRow(end.row, nullptr, status);
}

// A full disk fails every address after it too: the crawl stops, keeping
// what it has, rather than trade the rest for error pages.
void StopForFullDisk(const AddressEnd& end) {
  end.diskFull = true;
  end.cancel.Set();
}

void FormatFileLimit(const TPreferences& prefs, char (&reason)[120]) {
  std::snprintf(reason, sizeof reason, "larger than the limit of %u MB per file",
                static_cast<unsigned>(prefs.MaxFileMb));
}

// A cancel cut the transfer short: no error page, no failure, never a
// candidate for removal; a copy from before stays as it was, and an
// address without one is fetched by the next update.
void TransferCancelled(const AddressEnd& end, ConnectionSlot& slot) {
  PartAfterFailure(end.records, end.layout, slot, TransferError::teCancelled);
  DropReceivedBody(slot);
  UrlRecord& record = end.records.database.Get(slot.record);
  const bool keepCopy = slot.goodCopy && FileExists(slot.finalPath.c_str());
  record.state = keepCopy ? UrlState::Stored : UrlState::Pending;
  record.unvisited = false;
  slot.cancelled = true;
  end.reports.log.Cancelled(slot.fetched.url.c_str());
  SetRow(end.row, nullptr, "Cancelled");
}

void TransferFailedWith(const AddressEnd& end, const TPreferences& prefs, ConnectionSlot& slot) {
  PartAfterFailure(end.records, end.layout, slot, slot.transfer.error);
  if (slot.transfer.error == TransferError::teCancelled) return TransferCancelled(end, slot);
  char reason[120];
  DescribeTransferError(slot.transfer, reason, sizeof reason);
  // The decoder stops a compressed body at the same limit.
  if (slot.transfer.error == TransferError::teDecodedTooLarge) FormatFileLimit(prefs, reason);
  if (slot.transfer.error == TransferError::teDiskFull) StopForFullDisk(end);
  RecordFailure(end, slot, slot.fetched.url.c_str(), reason);
}

void StoringFailed(const AddressEnd& end, ConnectionSlot& slot, const char* address, int error) {
  if (error == ENOSPC || error == EDQUOT) StopForFullDisk(end);
  char reason[120];
  std::snprintf(reason, sizeof reason, "the file could not be stored: %s",
                error != 0 ? std::strerror(error) : "write failed");
  RecordFailure(end, slot, address, reason);
}

// A copy its server says is unchanged is as good as new: its age counts
// from now. False when the file is no longer there.
bool RedateStoredCopy(ConnectionSlot& slot) {
  slot.fileDate = DateNow();
  const IoResult dated = SetFileDate(slot.finalPath.c_str(), slot.fileDate);
  return dated || (dated.error != ENOENT && dated.error != ENOTDIR);
}

// A held body of what turned out to be no page goes to its file.
IoResult StoreHeldBody(const ConnectionSlot& slot) {
  IoResult made;
  auto file = AtomicFile::Create(slot.finalPath.c_str(), {}, &made);
  if (file == nullptr) return made;
  const IoResult written = file->Write(slot.request.heldBody);
  if (!written) return written;
  return file->Commit();
}

// A body received as a page that its response says is a file of another
// type is stored as it came, never scanned.
void StoreAsItCame(const AddressEnd& end, ConnectionSlot& slot) {
  if (slot.kind != BodyKind::Page || slot.request.stylesheet) return;
  end.records.database.Get(slot.record).notHtml = 1;
  slot.fetched.notHtml = 1;
  slot.kind = BodyKind::File;
  if (slot.body != BodyPlace::Memory) return;
  const IoResult held = StoreHeldBody(slot);
  if (!held) {
    StoringFailed(end, slot, slot.fetched.url.c_str(), held.error);
    return;
  }
  slot.body = BodyPlace::Final;
}

// A first copy is named after what its response says it is: an image
// behind "img.php?id=1" or a PDF behind "dl?id=7" would open as a page under
// the ".htm" name guessed from the address. A copy stored once keeps its
// name, whatever a later answer says. The pages already written with the
// old name are mended at the end of the crawl.
void NameAfterType(const AddressEnd& end, ConnectionSlot& slot) {
  if (slot.startState == UrlState::Stored || slot.goodCopy) return;
  const int index = slot.record;
  const UrlRecord& record = end.records.database.Get(index);
  char name[kLocalNameSize];
  if (!NameForType(name, record.Url().c_str(), record.LocalName().c_str(), slot.request.typeExtension,
                   end.records.database, end.layout.mode)) {
    return;
  }
  const std::string path = LocalPath(end.layout, record.Url().c_str(), name);
  if (slot.body == BodyPlace::Final && !MoveFileOver(slot.finalPath.c_str(), path.c_str())) return;
  end.records.database.SetLocalName(index, name);
  end.records.registry.NoteRenamed(index);
  slot.finalPath = path;
  slot.fetched.localName = slot.queued.localName = name;
  slot.stored = LookAtStoredFile(path.c_str());
  // Taken for a page by its address, it is a file to store as it came.
  StoreAsItCame(end, slot);
}

// A copy once stored as a page that its server now sends as another type
// (an image, a PDF) is stored as it came, under the name it has: the
// link rewriter never touches its bytes. Only the latest answer decides.
void StopTreatingAsPage(const AddressEnd& end, ConnectionSlot& slot) {
  if (slot.request.typeExtension[0] == '\0') return;
  StoreAsItCame(end, slot);
}

void TransferSucceeded(const AddressEnd& end, ConnectionSlot& slot, TransferResult result) {
  // The copy as found when the address started: the new date is yet to
  // touch it. Gone since then, the date cannot be set either.
  const bool copyGone =
      result == TransferResult::NotModified && (slot.stored.fingerprint.size < 0 || !RedateStoredCopy(slot));
  if (copyGone) {
    RecordFailure(end, slot, slot.fetched.url.c_str(), "not modified (304), but no copy is stored");
    return;
  }
  PartReceivedWhole(end.records, slot);
  // No body (a 304) or one held in memory: the temporary file was never made.
  if (result == TransferResult::NotModified) {
    slot.body = BodyPlace::None;
  } else if (slot.request.bodyHeld) {
    slot.body = BodyPlace::Memory;
  }
  const int index = slot.record;
  end.records.database.Get(index).state = UrlState::Stored;
  KeepValidators(end.records.validators, slot, result);
  if (result != TransferResult::NotModified) {
    NameAfterType(end, slot);
    if (end.records.database.Get(index).state == UrlState::Stored) StopTreatingAsPage(end, slot);
  }
  if (end.records.database.Get(index).state != UrlState::Stored) return;
  if (slot.request.stylesheet && slot.kind != BodyKind::Stylesheet) {
    // Declared a stylesheet: scanned as one, whatever its name says.
    end.records.database.Get(index).notHtml = 1;
    slot.fetched.notHtml = 1;
    slot.kind = BodyKind::Stylesheet;
  }
  if (result == TransferResult::NotModified) {
    slot.outcome = AddressOutcome::NotModified;
    // Nothing was received: the stored copy is the page to scan.
    slot.copy = CurrentCopyPlan(end.records.pageLinks, slot, slot.stored.fingerprint);
    if (slot.copy == CopyPlan::KeepUntouched)
      end.records.pageLinks.SetFingerprint(slot.queued.url, FingerprintOf(slot.finalPath.c_str()));
  } else if (slot.kind == BodyKind::File && slot.request.notHtml == 0) {
    // Declared HTML: scanned like any page, straight from the temporary file.
    end.records.database.Get(index).notHtml = 0;
    slot.fetched.notHtml = 0;
    slot.kind = BodyKind::Page;
  } else if (slot.kind == BodyKind::File && slot.body == BodyPlace::Temporary) {
    const IoResult moved = MoveFileOver(slot.tempPath.c_str(), slot.finalPath.c_str());
    if (moved) {
      slot.body = BodyPlace::Final;
    } else {
      // The stored copy stays as it was, and the next update fetches the
      // address again.
      StoringFailed(end, slot, slot.fetched.url.c_str(), moved.error);
    }
  }
  // The last fetch decides: a redirect that has gone away no longer steers
  // the page.
  const bool moved = !EqualNoCase(slot.request.finalUrl, slot.fetched.url.c_str());
  end.records.database.SetFinalUrl(index, moved ? slot.request.finalUrl : "");
}

// Bytes of the body so far as they are stored: a small compressed body may
// unpack to a large file.
long long BodyBytes(const ConnectionSlot& slot) { return slot.progress.stored; }

// A body larger than the per-file limit, or one that would take the disk
// below its floor, is given up while it arrives: an endless stream must not
// fill the disk.
bool BodyWithinBounds(const AddressEnd& end, const TPreferences& prefs,
                      const std::function<long(const char*)>& freeMegabytes, bool& lowDiskSpace,
                      ConnectionSlot& slot) {
  if (slot.transfer.state != TransferState::tsReceivingBody) {
    slot.bodyChecked = 0;
    return true;
  }
  const long long limit = static_cast<long long>(prefs.MaxFileMb) * 1024 * 1024;
  const long long bytes = BodyBytes(slot);
  char reason[120];
  if (bytes > limit || slot.progress.expected > limit) {
    FormatFileLimit(prefs, reason);
  } else if (bytes - slot.bodyChecked >= kBodyCheckBytes) {
    slot.bodyChecked = bytes;
    const long free =
        std::min(freeMegabytes(end.layout.baseDir.c_str()), freeMegabytes(end.layout.tempDir.c_str()));
    if (free >= prefs.MinDisk) return true;
    lowDiskSpace = true;
    end.cancel.Set();
    std::snprintf(reason, sizeof reason, "less than %d MB left on the disk", prefs.MinDisk);
  } else {
    return true;
  }
  AbortTransfer(slot.transfer);
  RecordFailure(end, slot, slot.fetched.url.c_str(), reason);
  return false;
}

// Robots.txt refused the address: it is counted and named, never fetched.
SlotState RefuseAddress(const AddressEnd& end, PoliteState& polite, CrawlCounters& counters,
                        ConnectionSlot& slot) {
  NoteRefused(polite, end.reports.log, slot.fetched.url);
  if (slot.record >= 0) end.records.registry.NoteRefused(slot.record);
  end.host.AddressFinished(slot.fetched.url.c_str(), AddressOutcome::Failed, "refused by robots.txt");
  SetRow(end.row, nullptr, "Refused by robots.txt");
  ++counters.finished;
  slot.fetched = QueueItem{};
  slot.queued = QueueItem{};
  return SlotState::Done;
}

// The row says how long the host's pace holds the request.
void ShowPaceWait(ConnectionRow& row, const ConnectionSlot& slot) {
  char status[ConnectionRow::kTextSize];
  std::snprintf(status, sizeof status, "Waiting %.1f s for the host's pace", slot.gateWaitMs / 1000.0);
  if (std::strcmp(status, row.status) != 0) SetRow(row, nullptr, status);
}

// The address waited for its site's robots.txt; a cancel that cut that
// short cancels the address too.
SlotState AfterRobotsStep(const AddressEnd& end, ConnectionSlot& slot, RobotsStep step) {
  // A slot that fetched robots.txt alone has no address to go on with.
  if (slot.robotsOnly && step != RobotsStep::Busy) return SlotState::Done;
  switch (step) {
    case RobotsStep::Busy:
      return SlotState::Robots;
    case RobotsStep::Known:
      return SlotState::Gate;
    case RobotsStep::Cancelled:
      TransferCancelled(end, slot);
      return SlotState::Finish;
  }
  return SlotState::Gate;
}

SlotState StepGate(CrawlSession& session, ConnectionSlot& slot) {
  // A slot that only fetches robots.txt has nothing to do once another slot
  // asked first, and nothing more once the rules are known.
  if (slot.robotsOnly && (slot.entry == nullptr || slot.entry->IgnoreRobots != 0 ||
                          session.polite.robots.count(RobotsKeyOf(slot.fetched.url.c_str())) != 0))
    return SlotState::Done;
  switch (PassGate(session.prefs, session.polite, session.network.settings, slot)) {
    case GateResult::Wait:
      if (slot.gateWaitMs > 0) ShowPaceWait(RowOf(session, slot), slot);
      return SlotState::Gate;
    case GateResult::FetchRobots:
      StartRobotsFetch(session.prefs, session.polite, session.network.net, session.rows, slot);
      return SlotState::Robots;
    case GateResult::Refused:
      return RefuseAddress(EndOf(session, slot), session.polite, session.counters, slot);
    case GateResult::Unreadable:
      RecordFailure(EndOf(session, slot), slot, slot.fetched.url.c_str(),
                    RobotsFailure(session.polite, slot).c_str());
      return SlotState::Finish;
    case GateResult::Go:
      break;
  }
  FillRequest(
      {session.prefs, session.project, session.polite, session.records, session.slots, session.reports.log},
      slot);
  slot.outcome = AddressOutcome::Fetched;
  slot.progress = ProgressEvent{};
  slot.progress.connectionIndex = slot.index;
  slot.progress.callback = [&session](ProgressEvent& event) { OnTransferProgress(session.rows, event); };
  SetRow(RowOf(session, slot), slot.fetched.url.c_str(), kStatusInitial);
  StartTransfer(slot.transfer, session.network.net, slot.request, &slot.progress);
  return SlotState::Transfer;
}

SlotState StepTransferState(CrawlSession& session, ConnectionSlot& slot) {
  // A body waits while the crawl's bandwidth is spent.
  slot.gateWaitMs = slot.transfer.state == TransferState::tsReceivingBody
                        ? BandwidthWaitMs(session.polite, session.network.settings)
                        : 0;
  if (slot.gateWaitMs > 0) {
    char status[ConnectionRow::kTextSize];
    std::snprintf(status, sizeof status, "Waiting for the bandwidth cap (%u KB/s)",
                  static_cast<unsigned>(session.prefs.BandwidthKBs));
    ConnectionRow& row = RowOf(session, slot);
    if (std::strcmp(status, row.status) != 0) SetRow(row, nullptr, status);
    return SlotState::Transfer;
  }
  const int before = slot.progress.received;
  const TransferResult result = StepTransfer(slot.transfer);
  SpendBandwidth(session.polite, session.network.settings,
                 static_cast<long long>(slot.progress.received) - before);
  if (result == TransferResult::Busy) {
    NoteBodyProgress(session.records, slot);
    return BodyWithinBounds(EndOf(session, slot), session.prefs, session.freeMegabytes, session.lowDiskSpace,
                            slot)
               ? SlotState::Transfer
               : SlotState::Finish;
  }
  if (result == TransferResult::Done || result == TransferResult::NotModified) {
    TransferSucceeded(EndOf(session, slot), slot, result);
  } else {
    TransferFailedWith(EndOf(session, slot), session.prefs, slot);
  }
  return SlotState::Finish;
}

PageItem PageItemOf(const QueueItem& item) {
  PageItem page;
  page.url = item.url.c_str();
  page.level = item.level;
  page.localName = item.localName.c_str();
  page.notHtml = item.notHtml != 0;
  page.entryIndex = item.entryIndex;
  return page;
}

// The start address may carry a fragment and another spelling of the
// queued address (a known address is queued as its record has it).
bool IsStartingAddress(const char* url, const char* entryUrl) {
  char key[kUrlSize];
  char entryKey[kUrlSize];
  UrlKey(key, url);
  UrlKey(entryKey, entryUrl);
  return EqualNoCase(key, entryKey);
}

// What decides the links a scan of the slot's page finds.
void DescribePage(const TProject& project, const ConnectionSlot& slot, PageContext& context) {
  context.page = PageItemOf(slot.fetched);
  context.location = PageItemOf(slot.queued);
  context.project = &project;
  context.followLinks = slot.fetched.level < slot.entry->MaxLevels;
}

// Pages whose scan does more than find links (a starting page names its
// entry, addresses may be collected) and stylesheets are always scanned.
bool NotesLinks(const EmailCollector& emails, const ConnectionSlot& slot) {
  return slot.kind != BodyKind::Stylesheet && !emails.enabled &&
         !IsStartingAddress(slot.queued.url.c_str(), slot.entry->URL);
}

// An untouched copy of a page scanned before in the same circumstances: its
// noted links go to the crawl instead of a second scan of the same bytes.
bool ReplayNotedLinks(const ScanParts& parts, ConnectionSlot& slot) {
  if (slot.copy != CopyPlan::KeepUntouched || !NotesLinks(parts.emails, slot)) return false;
  const std::optional<StoredPageLinks> known = parts.records.pageLinks.Find(slot.queued.url);
  PageContext context;
  DescribePage(parts.project, slot, context);
  if (!known.has_value() || known->context != ScanContextOf(context, parts.project)) return false;
  parts.records.registry.BeginPage(slot.record);
  if (!ReplayLinks(*known, parts.records.pageLinks, parts.records.database, parts.records.registry)) {
    parts.records.registry.ForgetPageLinks();
    return false;
  }
  RemoveTemporary(slot);
  SetRow(parts.row, nullptr, kStatusFinished);
  return true;
}

// Where a scan reads the page: the stored copy it keeps, the body held in
// memory, or the file the body was received into.
void SetScanInput(const ConnectionSlot& slot, PageContext& context) {
  if (ScansStoredCopy(slot)) {
    context.inputPath = slot.finalPath.c_str();
  } else if (slot.body == BodyPlace::Memory) {
    context.inputData = &slot.request.heldBody;
  } else {
    context.inputPath = slot.body == BodyPlace::Final ? slot.finalPath.c_str() : slot.tempPath.c_str();
  }
}

// The page is rewritten beside the download and moved into place only when
// the scan ran to its end: a cancelled scan keeps the stored copy. Without
// a good copy to keep, nothing stands in the way of writing the page in its
// place (a cut one is removed).
bool WritesScanInPlace(const ConnectionSlot& slot) {
  return !ScansStoredCopy(slot) && !slot.goodCopy && slot.body != BodyPlace::Final &&
         FreeToWrite(slot.stored);
}

// How the scan of a stored page ended. A cancelled scan is no failure: a
// copy kept from before stays, otherwise the record says the page is not
// stored.
enum class ScanEnd { Placed, Cancelled, Failed };
struct ScanResult {
  ScanEnd end = ScanEnd::Failed;
  int error = 0;  // Failed: why the page could not be read or put in place, where known
};

// The scanner's output, once it ran: in place, or moved there. The
// fingerprint is that of the stored page as the scan left it, taken only
// where the noted links need it.
ScanResult PlaceScannedPage(const ScanParts& parts, ConnectionSlot& slot, const std::string& scanned,
                            const DownloadScan& scan, bool notes, FileFingerprint& stored) {
  const bool read = scan.read;
  const bool inPlace = WritesScanInPlace(slot);
  // The scanner removes what a cancel cut short; a scan that ended before
  // the cancel came left its whole output.
  if (parts.cancel.IsSet() && !FileExists(inPlace ? slot.finalPath.c_str() : scanned.c_str())) {
    if (KeepWhatACancelledScanLeft(parts.records, slot)) return {ScanEnd::Placed};
    return {ScanEnd::Cancelled};
  }
  if (inPlace) {
    if (read) stored = FingerprintOf(slot.finalPath.c_str());
    return stored.size >= 0 ? ScanResult{ScanEnd::Placed} : ScanResult{ScanEnd::Failed, scan.error};
  }
  if (read && FileExists(scanned.c_str())) {
    const IoResult moved = MoveFileOver(scanned.c_str(), slot.finalPath.c_str());
    if (!moved) {
      (void)::unlink(scanned.c_str());  // best effort: a stray copy beside the download is no harm
      return {ScanEnd::Failed, moved.error};
    }
    if (notes) stored = FingerprintOf(slot.finalPath.c_str());
    return {ScanEnd::Placed};
  }
  if (ScansStoredCopy(slot) && read) {
    // The stored copy was already what the scan makes of it.
    if (notes) stored = FingerprintOf(slot.finalPath.c_str());
    return {ScanEnd::Placed};
  }
  return {ScanEnd::Failed, scan.error};
}

// The scan's context for the slot's page: its title goes to title, its copy
// to scanned beside the download or in place.
void SetUpScan(const ScanParts& parts, const ConnectionSlot& slot, const std::string& scanned, char* title,
               PageContext& context) {
  SetScanInput(slot, context);
  context.outputPath = WritesScanInPlace(slot) ? slot.finalPath.c_str() : scanned.c_str();
  if (ScansStoredCopy(slot)) context.unchangedPath = slot.finalPath.c_str();
  DescribePage(parts.project, slot, context);
  context.emails = parts.emails.enabled ? &parts.emails : nullptr;
  context.title = title;
  context.titleCapacity = kPageTitleCapacity;
  context.cancel = &parts.cancel;
}

// A stylesheet belongs to the pages that use it: what it names comes with
// it, at its own level.
void SetUpStylesheet(const ConnectionSlot& slot, PageContext& context) {
  context.page.level = slot.fetched.level - 1;
  context.followLinks = true;
  context.title = nullptr;
}

// Where the page's links are noted for the next update, and the registry
// that notes them on their way to the crawl's.
StoredPageLinks* BeginNoting(const ScanParts& parts, const ConnectionSlot& slot, bool notes) {
  if (!notes) {
    parts.records.pageLinks.Forget(slot.queued.url);
    return nullptr;
  }
  PageContext context;
  DescribePage(parts.project, slot, context);
  return parts.records.pageLinks.Begin(slot.queued.url, ScanContextOf(context, parts.project));
}

// The jobs on the workers read the entries' rules: one is changed only
// while none runs.
TEntry& EntryToChange(WorkPool* workers, ConnectionSlot& slot) {
  if (workers != nullptr) workers->Drain();
  return *slot.entry;
}

// What the end of a scan makes of the page: in place or not, the noted
// links' fingerprint, the title.
ScanResult EndScan(const ScanParts& parts, ConnectionSlot& slot, const std::string& scanned,
                   const DownloadScan& scan, bool notes, bool refused, const char* title, bool startingPage) {
  FileFingerprint stored;
  const ScanResult result = PlaceScannedPage(parts, slot, scanned, scan, notes, stored);
  const bool placed = result.end == ScanEnd::Placed;
  if (notes) {
    const bool whole = scan.read && placed && !refused && !parts.cancel.IsSet();
    parts.records.pageLinks.SetFingerprint(slot.queued.url, whole ? stored : FileFingerprint{});
  }
  if (title[0] != '\0') {
    // The description is shown as text, so it reads the title as a browser does.
    if (startingPage) {
      CopyBounded(EntryToChange(parts.workers, slot).Description, DecodeCharacterReferences(title).c_str());
    }
    // Taken after the scan: the links it recorded may have moved the records.
    parts.records.database.Get(slot.record).title = title;
  }
  RemoveTemporary(slot);
  if (placed) SetRow(parts.row, nullptr, kStatusFinished);
  return result;
}

ScanResult ScanStoredPage(const ScanParts& parts, ConnectionSlot& slot, bool startingPage) {
  SetRow(parts.row, nullptr, kStatusParsing);
  char title[kPageTitleCapacity + 1] = "";
  PageContext context;
  const std::string scanned = slot.tempPath + ".page";
  SetUpScan(parts, slot, scanned, title, context);
  const bool notes = NotesLinks(parts.emails, slot);
  RecordingLinkRegistry recorder(parts.records.registry, parts.records.pageLinks,
                                 BeginNoting(parts, slot, notes));
  context.registry = notes ? static_cast<LinkRegistry*>(&recorder) : &parts.records.registry;
  parts.records.registry.BeginPage(slot.record);
  if (slot.kind == BodyKind::Stylesheet) SetUpStylesheet(slot, context);
  const DownloadScan scan = slot.kind == BodyKind::Stylesheet ? ScanStylesheet(context) : ScanPage(context);
  return EndScan(parts, slot, scanned, scan, notes, recorder.Refused(), title, startingPage);
}

// The kept copy of a failed page goes through the scanner like a fresh one;
// should that fail, the copy simply stays as it is.
void RescanKeptCopy(const ScanParts& parts, ConnectionSlot& slot) {
  DateStamp date;
  if (!GetFileDate(slot.finalPath.c_str(), &date)) date = DateNow();
  slot.body = BodyPlace::Temporary;
  if (!CopyFileWithDate(slot.finalPath.c_str(), slot.tempPath.c_str(), date)) {
    RemoveTemporary(slot);
    return;
  }
  const std::string status = parts.row.status;
  // Whatever the rescan ends with, the copy stays and the address stays failed.
  (void)ScanStoredPage(parts, slot, false);
  SetRow(parts.row, nullptr, status.c_str());
}

// What follows the scan: the address is counted and said finished, the
// kept copy of a failed page scanned again.
SlotState FinishAfterScan(CrawlSession& session, ConnectionSlot& slot, const std::string& address,
                          bool stored, const ScanResult& scan) {
  if (scan.end == ScanEnd::Cancelled) {
    // Cancelled with nothing in place: not stored, yet no failure either.
    stored = false;
    ++session.counters.cancelled;
    session.reports.log.Cancelled(address.c_str());
    session.host.AddressFinished(address.c_str(), AddressOutcome::Cancelled, "");
  } else if (scan.end == ScanEnd::Failed) {
    StoringFailed(EndOf(session, slot), slot, address.c_str(), scan.error);
    stored = false;
    // The new version's scan named what it links to; the copy that stays
    // decides what is in use.
    if (slot.goodCopy && FileExists(slot.finalPath.c_str()) && !session.network.settings.cancel.IsSet())
      RescanKeptCopy(ScanPartsOf(session, slot), slot);
  } else if (slot.copy == CopyPlan::KeepAndRescan) {
    RescanKeptCopy(ScanPartsOf(session, slot), slot);
  }
  if (stored && slot.kind != BodyKind::File)
    RenderStoredPage(
        {session.rendering, session.project, session.prefs, session.layout, session.network, session.polite},
        slot);
  if (stored) session.host.AddressFinished(address.c_str(), slot.outcome, "");
  ++session.counters.finished;
  if (stored) ++session.counters.succeeded;
  slot.fetched = QueueItem{};
  slot.queued = QueueItem{};
  return SlotState::Done;
}

// The page's scan goes to a worker; its links wait for the turn of the
// page among those whose transfers ended before it.
SlotState BeginWorkerScan(const ScanParts& parts, std::deque<int>& linkTurns, ConnectionSlot& slot,
                          const std::string& address, bool startingPage) {
  auto job = std::make_shared<SlotScan>();
  job->address = address;
  job->startingPage = startingPage;
  job->scanned = slot.tempPath + ".page";
  job->notes = NotesLinks(parts.emails, slot);
  job->replayable = slot.copy == CopyPlan::KeepUntouched && job->notes;
  PageContext context;
  SetUpScan(parts, slot, job->scanned, job->title, context);
  const bool stylesheet = slot.kind == BodyKind::Stylesheet;
  if (stylesheet) SetUpStylesheet(slot, context);
  job->scan = std::make_unique<PageScan>(context, stylesheet ? ScanSubject::Stylesheet : ScanSubject::Page);
  slot.scan = job;
  linkTurns.push_back(slot.index);
  if (!job->replayable) {
    SetRow(parts.row, nullptr, kStatusParsing);
    parts.workers->Submit(job);
  }
  return SlotState::Scan;
}

// The page's links go to the registry, as a scan on the crawl's thread
// hands them on.
void RegisterScannedLinks(const ScanParts& parts, ConnectionSlot& slot, SlotScan& job) {
  RecordingLinkRegistry recorder(parts.records.registry, parts.records.pageLinks,
                                 BeginNoting(parts, slot, job.notes));
  parts.records.registry.BeginPage(slot.record);
  LinkRegistry& registry = job.notes ? static_cast<LinkRegistry&>(recorder) : parts.records.registry;
  RegisterPageLinks(job.scan->Links(), registry, job.answers);
  job.refused = recorder.Refused();
}

SlotState StepScan(CrawlSession& session, ConnectionSlot& slot) {
  const std::shared_ptr<SlotScan> job = slot.scan;
  const ScanParts parts = ScanPartsOf(session, slot);
  if (!job->Finished()) return SlotState::Scan;
  if (!job->linksIn) {
    if (session.linkTurns.front() != slot.index) return SlotState::Scan;
    if (std::exchange(job->replayable, false)) {
      if (ReplayNotedLinks(parts, slot)) {
        session.linkTurns.pop_front();
        slot.scan.reset();
        return FinishAfterScan(session, slot, job->address, true, ScanResult{ScanEnd::Placed});
      }
      SetRow(parts.row, nullptr, kStatusParsing);
      session.scanWorkers->Submit(job);
      return SlotState::Scan;
    }
    RegisterScannedLinks(parts, slot, *job);
    session.linkTurns.pop_front();
    job->linksIn = true;
    if (job->read) {
      job->writing = true;
      session.scanWorkers->Submit(job);
      return SlotState::Scan;
    }
  }
  slot.scan.reset();
  if (!job->linksMatched) {
    session.reports.log.Warning("the links of " + job->address +
                                " read differently when the copy was written; some may point at the web");
  }
  const ScanResult scan = EndScan(parts, slot, job->scanned, job->result, job->notes, job->refused,
                                  job->title, job->startingPage);
  return FinishAfterScan(session, slot, job->address, true, scan);
}

SlotState StepFinish(CrawlSession& session, ConnectionSlot& slot) {
  if (std::exchange(slot.cancelled, false)) {
    session.host.AddressFinished(slot.fetched.url.c_str(), AddressOutcome::Cancelled, "");
    ++session.counters.finished;
    ++session.counters.cancelled;
    slot.fetched = QueueItem{};
    slot.queued = QueueItem{};
    return SlotState::Done;
  }
  const int index = slot.record;
  const bool stored = session.records.database.Get(index).state == UrlState::Stored;
  const TEntry& entry = *slot.entry;
  const bool startingPage =
      stored && entry.Description[0] == '\0' && IsStartingAddress(slot.fetched.url.c_str(), entry.URL);
  const std::string address = slot.fetched.url;
  const std::string finalUrl = session.records.database.Get(index).FinalUrl();
  if (!finalUrl.empty()) {
    // Only where the starting page itself went is the entry's other name
    // for its server; a page redirected elsewhere says nothing about the rest.
    if (entry.AltHost[0] == '\0' && IsStartingAddress(address.c_str(), entry.URL)) {
      char host[kHostSize];
      // Dropped: not a web address leaves the pieces empty, which is what is read.
      (void)SplitWebAddress(finalUrl.c_str(), host, nullptr, nullptr);
      CopyBounded(EntryToChange(session.scanWorkers.get(), slot).AltHost, host);
    }
    // Links are resolved against where the page really came from.
    slot.fetched.url = finalUrl;
  }
  const bool hasLinks = stored && slot.kind != BodyKind::File;
  const ScanParts parts = ScanPartsOf(session, slot);
  // Addresses are collected in the order the page has them, on this thread.
  if (hasLinks && session.scanWorkers && !session.reports.emails.enabled) {
    return BeginWorkerScan(parts, session.linkTurns, slot, address, startingPage);
  }
  const bool scans = hasLinks && !ReplayNotedLinks(parts, slot);
  const ScanResult scan = scans ? ScanStoredPage(parts, slot, startingPage) : ScanResult{ScanEnd::Placed};
  return FinishAfterScan(session, slot, address, stored, scan);
}

}  // namespace

void AssignItem(CrawlSession& session, int slot, QueueItem item, int record, std::string finalPath,
                std::string tempPath) {
  ConnectionSlot& s = session.slots[slot];
  s.queued = std::move(item);
  s.record = record;
  s.rebuild = session.rebuild;
  s.finalPath = std::move(finalPath);
  s.tempPath = std::move(tempPath);
  s.index = slot;
  s.robotsOnly = false;
  s.state = SlotState::Start;
}

void AssignRobotsFetch(CrawlSession& session, int slot, const WantedRobots& wanted, std::string tempPath) {
  ConnectionSlot& s = session.slots[slot];
  s.queued = QueueItem{};
  s.queued.url = wanted.url;
  s.queued.entryIndex = wanted.entryIndex;
  s.fetched = s.queued;
  s.record = -1;
  s.entry = session.project.Entries.Get(wanted.entryIndex);
  s.tempPath = std::move(tempPath);
  s.index = slot;
  s.robotsOnly = true;
  s.state = SlotState::Gate;
}

void NotePlantedLink(CrawlReports& reports, const std::string& path, const char* what) {
  if (!reports.reportedLinks.insert(path).second) return;
  reports.log.Warning("the symbolic link " + path + " (to " + LinkTarget(path.c_str()) + ") is " + what +
                      "; nothing is written through it");
}

void RefuseItem(CrawlSession& session, const QueueItem& item, int record, const char* reason) {
  UrlRecord& stored = session.records.database.Get(record);
  stored.state = UrlState::Failed;
  // Still linked: not a file the removal of unused ones may take.
  stored.unvisited = false;
  session.reports.log.Failed(item.url.c_str(), reason);
  session.host.AddressFinished(item.url.c_str(), AddressOutcome::Failed, reason);
  ++session.counters.finished;
}

SlotState StepSlot(CrawlSession& session, ConnectionSlot& slot) {
  switch (slot.state) {
    case SlotState::Start:
      slot.state = StepStart(session, slot);
      break;
    case SlotState::Gate:
      slot.state = StepGate(session, slot);
      break;
    case SlotState::Robots:
      slot.state = AfterRobotsStep(EndOf(session, slot), slot,
                                   StepRobotsFetch(session.polite, session.reports.log, slot));
      break;
    case SlotState::Transfer:
      slot.state = StepTransferState(session, slot);
      break;
    case SlotState::Finish:
      slot.state = StepFinish(session, slot);
      break;
    case SlotState::Scan:
      slot.state = StepScan(session, slot);
      break;
    case SlotState::Done:
      break;
  }
  return slot.state;
}

void OnTransferProgress(ConnectionRow (&rows)[kSlotCount], ProgressEvent& event) {
  if (event.connectionIndex < 0 || event.connectionIndex >= kSlotCount) return;
  ConnectionRow& row = rows[event.connectionIndex];
  if (ProgressStatusText(row.status, event)) row.changed = true;
}

SlotMark MarkOf(const ConnectionSlot& slot) {
  SlotMark mark;
  mark.slot = slot.state;
  if (slot.state == SlotState::Transfer || slot.state == SlotState::Robots)
    mark.transfer = MarkOf(slot.transfer);
  if (slot.state == SlotState::Scan && slot.scan) {
    const SlotScan& job = *slot.scan;
    mark.scan = 1 + (job.Finished() ? 1 : 0) + (job.linksIn ? 2 : 0) + (job.writing ? 4 : 0) +
                (job.replayable ? 8 : 0);
  }
  return mark;
}

TransferWait HowSlotWaits(const ConnectionSlot& slot) {
  // The host's pace, the bandwidth cap, or another slot's robots.txt (whose
  // arrival is a pass that moved).
  if (slot.state == SlotState::Gate || (slot.state == SlotState::Transfer && slot.gateWaitMs > 0)) {
    TransferWait wait;
    wait.on = WaitOn::Wake;
    wait.withinMs = slot.gateWaitMs;
    return wait;
  }
  // A scan on a worker wakes the crawl when it ends; a page whose links
  // wait for their turn moves once the page before it has handed its on.
  if (slot.state == SlotState::Scan) {
    TransferWait wait;
    wait.on = WaitOn::Wake;
    return wait;
  }
  // Start and finish steps always move on; only a transfer waits.
  if (slot.state != SlotState::Transfer && slot.state != SlotState::Robots) return TransferWait{};
  return WaitOf(slot.transfer);
}

}  // namespace qvl
