// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts (resume_part.h) in one slot's fetch: where its body goes, the
// range it asks for, and what becomes of the part when the transfer ends.
#include "crawl/crawl_session.h"
#include "net/transfer_error.h"

namespace qvl {

// Once the request is filled: the body goes to the address's part file, and
// a part held from an earlier crawl is asked only for its rest. The other
// slots are looked at: two never write one part file at once.
void PrepareResume(CrawlRecords& records, const SlotTable& slots, ConnectionSlot& slot);

// After each step of the transfer: a body of unknown length is recorded
// once it passes the floor.
void NoteBodyProgress(CrawlRecords& records, ConnectionSlot& slot);

// The transfer ended whole: the part is no part any more. A resumed answer
// that named no validator is known by the part's.
void PartReceivedWhole(CrawlRecords& records, ConnectionSlot& slot);

// The transfer failed: a recorded part cut short by error stays for the
// next crawl (and the slot's temporary file is its own again); any other
// part loses its record, and its bytes go with the temporary file.
void PartAfterFailure(CrawlRecords& records, const StorageLayout& layout, ConnectionSlot& slot,
                      TransferError error);

}  // namespace qvl
