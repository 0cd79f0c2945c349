// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turning a connection's host into its addresses without blocking: a
// numeric address (IPv4, or IPv6 with or without brackets) directly, a
// known name from the host cache, any other name through one of five
// asynchronous look-up slots.
#include <cstdint>

#include "net/net_context.h"
#include "net/progress_event.h"
#include "net/resolver.h"
#include "net/step_result.h"

namespace qvl {

enum class LookupState { lsNeedsLookup, lsWaiting, lsDone, lsFailed };

struct HostLookup {
  static constexpr int kNameSize = 94;  // at most 93 characters
  char name[kNameSize] = "";
  std::uint32_t address = 0xFFFFFFFFu;  // the first IPv4 address, network order, or all ones
  // Every address found, in the resolver's order: the ones to try.
  AddressList addresses;
  LookupState state = LookupState::lsNeedsLookup;
  int slot = -1;
  std::uint32_t request = 0;  // the slot's request while waiting
  // The address came from the host cache: a connect that fails looks the
  // name up again once.
  bool fromCache = false;
};

enum class LookupSlotState : unsigned char { slFree = 0, slPending = 1, slDone = 2, slFailed = 3 };

struct LookupSlot {
  LookupSlotState state = LookupSlotState::slFree;
  std::uint32_t request = 0;
  AddressList addresses;
};

// The five slots shared by all connections, so at most five look-ups of
// ours run at once.
class LookupSlots {
 public:
  static constexpr int kCount = 5;
  explicit LookupSlots(Resolver& resolver) : resolver_(resolver) {}
  // Cancels the requests still pending.
  ~LookupSlots();
  LookupSlots(const LookupSlots&) = delete;
  LookupSlots& operator=(const LookupSlots&) = delete;

  // Marks every slot free without cancelling; a late reply then finds no
  // pending slot with its request and is ignored.
  void Reset();
  // Delivers every finished request to the pending slot that asked for it.
  void PumpReplies();
  // Takes the first free slot and starts resolving name in it. Returns the
  // slot, kNoSlotFree when all are busy, or kRefused when the resolver
  // refused the request (the slot is then free again).
  int Begin(const char* name);
  static constexpr int kNoSlotFree = -1;
  static constexpr int kRefused = -2;
  const LookupSlot& Slot(int index) const { return slots_[index]; }
  void Free(int index) { slots_[index] = LookupSlot{}; }
  // Gives up the slot's request if the slot still serves it; its reply is
  // then ignored.
  void Release(int index, std::uint32_t request);

 private:
  Resolver& resolver_;
  LookupSlot slots_[kCount];
};

// True when the character after the last "." (or the first character when
// there is no ".") is not an ASCII letter.
bool IsNumericHost(const char* name);

// Resolves a numeric host or a cached name at once; otherwise leaves the
// look-up needing the resolver. Reports ProgressStatus::psResolving with the name.
void StartLookup(HostLookup& lookup, const NetContext& net, const char* name, ProgressEvent* progress);
// Complete once resolved; Again while waiting. Never blocks.
StepResult LookupStep(HostLookup& lookup, const NetContext& net);
// Frees the slot of a look-up that is still waiting, so a connection that is
// restarted or destroyed mid-look-up does not hold a slot for good.
void AbandonLookup(HostLookup& lookup, const NetContext& net);
// Called when a crawl starts.
void ResetLookupSlots(const NetContext& net);

}  // namespace qvl
