// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one connection slot does with one queued address: decide whether it
// must be fetched, run the transfer, and finish the page (scan and store it,
// queue its links, take its title, count it). One step per scheduler pass;
// no step blocks.
#include <cstdint>
#include <string>

#include "crawl/crawl_session.h"
#include "net/transfer_wait.h"

namespace qvl {

// Gives the slot its item (its record found at index record) and sets it to
// SlotState::Start.
void AssignItem(CrawlSession& session, int slot, QueueItem item, int record, std::string finalPath,
                std::string tempPath);

// Gives the slot a site's robots.txt alone to fetch, for a request outside
// the crawl's connections that waits for it; the slot is done once the
// site's rules are known.
void AssignRobotsFetch(CrawlSession& session, int slot, const WantedRobots& wanted, std::string tempPath);

// An address that cannot be stored at all (a symbolic link on its way leads
// out of the base directory): failed with reason, and nothing is touched.
void RefuseItem(CrawlSession& session, const QueueItem& item, int record, const char* reason);

// Says once per path in the log that a symbolic link was found in the copy
// and what became of it.
void NotePlantedLink(CrawlReports& reports, const std::string& path, const char* what);

// Runs one step of the slot's state machine and returns its new state.
SlotState StepSlot(CrawlSession& session, ConnectionSlot& slot);

// The status text of a slot's row follows its transfer's progress.
void OnTransferProgress(ConnectionRow (&rows)[kSlotCount], ProgressEvent& event);

// Where a slot's work stands, down to its transfer's: a pass in which no
// slot's mark changed moved nothing.
struct SlotMark {
  SlotState slot = SlotState::Start;
  TransferMark transfer;
  int scan = 0;  // how far the page's scan on a worker is
  friend bool operator==(const SlotMark&, const SlotMark&) = default;
};
SlotMark MarkOf(const ConnectionSlot& slot);

// What a busy slot whose step moved nothing is waiting for.
[[nodiscard]] TransferWait HowSlotWaits(const ConnectionSlot& slot);

}  // namespace qvl
