// SPDX-License-Identifier: GPL-3.0-or-later
#include "crawl/resume_fetch.h"

#include <sys/stat.h>

#include "common/bounded.h"
#include "crawl/local_storage.h"
#include "crawl/resume_part.h"

namespace qvl {
namespace {

// Two addresses of one part name never write into one file at once.
bool AnotherSlotUses(const SlotTable& slots, const ConnectionSlot& slot, const std::string& body) {
  for (int i = 0; i < kAllSlots; ++i) {
    const ConnectionSlot* other = slots.Find(i);
    if (other != nullptr && IsBusy(*other) && other != &slot && other->part.bodyPath == body) return true;
  }
  return false;
}

void RecordPart(CrawlRecords& records, ConnectionSlot& slot) {
  const std::optional<PartRecord> record = PartRecordFor(slot.queued.url, slot.request);
  slot.part.recorded = record && records.parts.Record(*record);
}

// Before the first byte of the body reaches the part file.
void BodyStarts(CrawlRecords& records, ConnectionSlot& slot) {
  // The rest of the recorded version: the record holds as it is.
  if (slot.request.resumed) return;
  // The file starts over with another answer's bytes.
  if (slot.part.recorded) records.parts.ForgetRecord(slot.queued.url);
  slot.part.recorded = false;
  slot.part.held.reset();
  if (slot.request.wholeLength > kResumeFloorBytes) RecordPart(records, slot);
}

// What cut a transfer short without saying anything of the file: the next
// crawl may well get the rest. An answer about the file itself (a 404, a
// body that broke its coding) or a local failure ends the part.
bool IsCut(TransferError error) {
  switch (error) {
    case TransferError::teCancelled:
    case TransferError::teTimedOut:
    case TransferError::teTooSlow:
    case TransferError::teReceiveFailed:
    case TransferError::teIncompleteBody:
    case TransferError::teSendFailed:
    case TransferError::teConnectFailed:
    case TransferError::teNameNotResolved:
    case TransferError::teServerBusy:
      return true;
    default:
      return false;
  }
}

bool HasBytes(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

}  // namespace

void PrepareResume(CrawlRecords& records, const SlotTable& slots, ConnectionSlot& slot) {
  slot.part = SlotPart{};
  if (!records.parts.IsOpen()) return;
  const std::string& url = slot.queued.url;
  std::string body = records.parts.BodyPath(url);
  if (AnotherSlotUses(slots, slot, body)) return;
  TransferRequest& request = slot.request;
  slot.part.bodyPath = body;
  // Not even a first copy is received at its place: a cut would leave it
  // standing there as if it were whole.
  slot.tempPath = std::move(body);
  slot.body = BodyPlace::Temporary;
  request.outputPath = slot.tempPath.c_str();
  request.bodyStarts = [&records, &slot](TransferRequest&) { BodyStarts(records, slot); };
  slot.part.held = records.parts.Find(url);
  if (!slot.part.held) return;
  slot.part.recorded = true;
  slot.part.ifRange = slot.part.held->IfRange();
  request.range = true;
  request.rangeStart = static_cast<long>(slot.part.held->length);
  request.ifRange = slot.part.ifRange.c_str();
  request.rangeTotal = slot.part.held->record.total;
  // The rest goes on the file; and the request asks for one version's
  // bytes, not whether the stored copy changed.
  request.memoryLimit = 0;
  request.ifModifiedSince = nullptr;
  request.validators = Validators{};
}

void NoteBodyProgress(CrawlRecords& records, ConnectionSlot& slot) {
  if (slot.part.bodyPath.empty() || slot.part.recorded || slot.part.recordTried) return;
  if (slot.transfer.state != TransferState::tsReceivingBody || slot.progress.stored <= kResumeFloorBytes)
    return;
  slot.part.recordTried = true;
  RecordPart(records, slot);
}

void PartReceivedWhole(CrawlRecords& records, ConnectionSlot& slot) {
  TransferRequest& request = slot.request;
  if (request.resumed && slot.part.held && request.etag[0] == '\0' && request.lastModified[0] == '\0') {
    CopyBounded(request.etag, slot.part.held->record.etag.c_str());
    CopyBounded(request.lastModified, slot.part.held->record.lastModified.c_str());
  }
  if (slot.part.recorded) records.parts.ForgetRecord(slot.queued.url);
  slot.part.recorded = false;
}

void PartAfterFailure(CrawlRecords& records, const StorageLayout& layout, ConnectionSlot& slot,
                      TransferError error) {
  if (slot.part.bodyPath.empty()) return;
  if (slot.part.recorded && IsCut(error) && HasBytes(slot.part.bodyPath)) {
    records.parts.Keep(slot.queued.url);
    slot.tempPath = TemporaryFile(layout, slot.temporary);
    slot.body = BodyPlace::None;
  } else if (slot.part.recorded) {
    records.parts.ForgetRecord(slot.queued.url);
  }
  slot.part = SlotPart{};
}

}  // namespace qvl
