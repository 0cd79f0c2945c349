// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/host_lookup.h"

#include <arpa/inet.h>

#include <cstring>

#include "common/ascii.h"
#include "common/bounded.h"
#include "net/host_cache.h"
#include "net/net_settings.h"

namespace qvl {

LookupSlots::~LookupSlots() {
  for (LookupSlot& slot : slots_) {
    if (slot.state == LookupSlotState::slPending) resolver_.Cancel(slot.request);
    slot = LookupSlot{};
  }
}

void LookupSlots::Reset() {
  for (LookupSlot& slot : slots_) slot = LookupSlot{};
}

void LookupSlots::PumpReplies() {
  ResolverReply reply;
  while (resolver_.TakeReply(reply)) {
    for (LookupSlot& slot : slots_) {
      if (slot.state != LookupSlotState::slPending || slot.request != reply.request) continue;
      if (reply.error != 0) {
        slot.state = LookupSlotState::slFailed;
      } else {
        slot.addresses = reply.addresses;
        if (slot.addresses.count == 0) slot.addresses.Add(Ipv4Address(reply.address));
        slot.state = LookupSlotState::slDone;
      }
      break;
    }
  }
}

void LookupSlots::Release(int index, std::uint32_t request) {
  if (index < 0 || index >= kCount || slots_[index].state == LookupSlotState::slFree ||
      slots_[index].request != request)
    return;
  if (slots_[index].state == LookupSlotState::slPending) resolver_.Cancel(request);
  Free(index);
}

int LookupSlots::Begin(const char* name) {
  for (int i = 0; i < kCount; ++i) {
    if (slots_[i].state != LookupSlotState::slFree) continue;
    slots_[i].state = LookupSlotState::slPending;
    slots_[i].request = resolver_.Begin(name);
    if (slots_[i].request == 0) {
      Free(i);
      return kRefused;
    }
    return i;
  }
  return kNoSlotFree;
}

// Looks only at the first character after the last dot: a last part of 42 is numeric, com is a
// name. This is a hint, since a name with a trailing dot also counts as numeric; when inet_addr
// does not accept the text, StartLookup goes on to the cache.
bool IsNumericHost(const char* name) {
  const char* dot = std::strrchr(name, '.');
  char tested = dot != nullptr ? dot[1] : name[0];
  return !IsAlphaChar(tested);
}

void AbandonLookup(HostLookup& lookup, const NetContext& net) {
  if (lookup.state == LookupState::lsWaiting && net.lookups != nullptr)
    net.lookups->Release(lookup.slot, lookup.request);
  lookup.slot = -1;
  lookup.request = 0;
  if (lookup.state == LookupState::lsWaiting) lookup.state = LookupState::lsFailed;
}

namespace {

void FoundOne(HostLookup& lookup, const IpAddress& address) {
  lookup.addresses = AddressList{};
  lookup.addresses.Add(address);
  lookup.address = kAddressNone;
  // An IPv6 address leaves kAddressNone, which the connect steps expect.
  (void)lookup.addresses.FirstIpv4(lookup.address);
  lookup.state = LookupState::lsDone;
}

}  // namespace

void StartLookup(HostLookup& lookup, const NetContext& net, const char* name, ProgressEvent* progress) {
  AbandonLookup(lookup, net);
  lookup.state = LookupState::lsNeedsLookup;
  lookup.address = kAddressNone;
  lookup.fromCache = false;
  lookup.addresses = AddressList{};
  CopyBounded(lookup.name, name);
  if (progress != nullptr) progress->text = lookup.name;
  ReportProgress(progress, ProgressStatus::psResolving);
  // An IPv6 literal is no name: neither the cache nor the resolver sees it.
  IpAddress literal;
  if (ParseIpv6Literal(lookup.name, literal)) return FoundOne(lookup, literal);
  if (IsNumericHost(lookup.name)) {
    std::uint32_t address = ::inet_addr(lookup.name);
    if (address != INADDR_NONE) return FoundOne(lookup, Ipv4Address(address));
  }
  if (net.cache != nullptr) {
    std::uint32_t cached = net.cache->Find(lookup.name);
    if (cached != kAddressNone) {
      FoundOne(lookup, Ipv4Address(cached));
      lookup.fromCache = true;
    }
  }
}

namespace {

void CollectReply(HostLookup& lookup, const NetContext& net) {
  net.lookups->PumpReplies();
  const LookupSlot& slot = net.lookups->Slot(lookup.slot);
  if (slot.state == LookupSlotState::slDone) {
    lookup.addresses = slot.addresses;
    lookup.address = kAddressNone;
    // The cache keeps IPv4 only, as its file does.
    if (lookup.addresses.FirstIpv4(lookup.address) && net.cache != nullptr) {
      net.cache->Add(lookup.name, lookup.address);
    }
    lookup.state = LookupState::lsDone;
  } else if (slot.state == LookupSlotState::slFailed) {
    lookup.address = kAddressNone;
    lookup.state = LookupState::lsFailed;
  } else {
    return;
  }
  net.lookups->Free(lookup.slot);
  lookup.slot = -1;
  lookup.request = 0;
}

void BeginRequest(HostLookup& lookup, const NetContext& net) {
  if (net.lookups == nullptr || NetCancelled(*net.settings)) {
    lookup.state = LookupState::lsFailed;
    return;
  }
  int slot = net.lookups->Begin(lookup.name);
  if (slot == LookupSlots::kNoSlotFree) return;  // try again at the next step
  if (slot == LookupSlots::kRefused) {
    lookup.state = LookupState::lsFailed;
    return;
  }
  lookup.slot = slot;
  lookup.request = net.lookups->Slot(slot).request;
  lookup.state = LookupState::lsWaiting;
}

}  // namespace

StepResult LookupStep(HostLookup& lookup, const NetContext& net) {
  if (lookup.state == LookupState::lsWaiting) {
    CollectReply(lookup, net);
  } else if (lookup.state == LookupState::lsNeedsLookup) {
    BeginRequest(lookup, net);
  }
  if (lookup.state == LookupState::lsDone) return StepResult::Complete;
  if (lookup.state == LookupState::lsFailed) return StepResult::Failed;
  return StepResult::Again;
}

void ResetLookupSlots(const NetContext& net) {
  if (net.lookups != nullptr) net.lookups->Reset();
}

}  // namespace qvl
