// SPDX-License-Identifier: GPL-3.0-or-later
// The system resolver: each request runs getaddrinfo on a detached thread
// of its own, which files the reply and calls the wake. The state the
// threads share outlives the resolver, so destroying it never waits for a
// slow name server: a late reply is simply dropped.
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/resolver.h"

namespace qvl {
namespace {

struct SharedReplies {
  std::mutex mutex;
  std::vector<std::uint32_t> pending;  // requests whose reply is still wanted
  std::vector<ResolverReply> ready;
  std::function<void()> wake;
};

struct LookupJob {
  std::shared_ptr<SharedReplies> shared;
  std::uint32_t request = 0;
  std::string name;
};

AddressList AddressesOf(const addrinfo* list) {
  AddressList addresses;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_addr == nullptr) continue;
    IpAddress address;
    if (a->ai_family == AF_INET) {
      address = Ipv4Address(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    } else if (a->ai_family == AF_INET6) {
      address.family = AF_INET6;
      std::memcpy(address.bytes, &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, 16);
    } else {
      continue;
    }
    addresses.Add(address);
  }
  return addresses;
}

ResolverReply Resolve(const LookupJob& job) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;  // both families, in the order the system prefers
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  ResolverReply reply;
  reply.request = job.request;
  reply.error = ::getaddrinfo(job.name.c_str(), nullptr, &hints, &list);
  if (reply.error == 0) reply.addresses = AddressesOf(list);
  if (list != nullptr) ::freeaddrinfo(list);
  // Only IPv6 addresses: reply.address stays 0 and the list is used.
  (void)reply.addresses.FirstIpv4(reply.address);
  if (reply.error == 0 && reply.addresses.count == 0) reply.error = EAI_NONAME;
  return reply;
}

void* RunLookup(void* argument) {
  const std::unique_ptr<LookupJob> job(static_cast<LookupJob*>(argument));
  const ResolverReply reply = Resolve(*job);
  SharedReplies& shared = *job->shared;
  const std::lock_guard<std::mutex> lock(shared.mutex);
  auto wanted = std::find(shared.pending.begin(), shared.pending.end(), job->request);
  if (wanted == shared.pending.end()) return nullptr;  // cancelled meanwhile
  shared.pending.erase(wanted);
  shared.ready.push_back(reply);
  // Under the lock, so SetReplyWake can promise the old wake is done with.
  if (shared.wake) shared.wake();
  return nullptr;
}

// Starts job on a detached thread that takes no signals (a Ctrl-C belongs
// to the thread that waits in poll). False when no thread could be made.
bool StartLookupThread(std::unique_ptr<LookupJob>& job) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  // SIG_SETMASK with a valid set cannot fail.
  (void)pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, RunLookup, job.get()) == 0;
  pthread_attr_destroy(&attributes);
  // SIG_SETMASK with a valid set cannot fail.
  (void)pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (started) static_cast<void>(job.release());  // the thread owns it now
  return started;
}

class SystemResolver final : public Resolver {
 public:
  ~SystemResolver() override {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->pending.clear();
    shared_->ready.clear();
    shared_->wake = {};
  }

  std::uint32_t Begin(const char* name) override {
    auto job = std::make_unique<LookupJob>();
    job->shared = shared_;
    job->request = NextId();
    job->name = name;
    const std::uint32_t request = job->request;
    {
      const std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->pending.push_back(request);
    }
    if (StartLookupThread(job)) return request;
    Cancel(request);
    return 0;
  }

  bool TakeReply(ResolverReply& reply) override {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->ready.empty()) return false;
    reply = shared_->ready.front();
    shared_->ready.erase(shared_->ready.begin());
    return true;
  }

  void Cancel(std::uint32_t request) override {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    std::erase(shared_->pending, request);
    std::erase_if(shared_->ready, [request](const ResolverReply& reply) { return reply.request == request; });
  }

  void SetReplyWake(std::function<void()> wake) override {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->wake = std::move(wake);
  }

 private:
  std::uint32_t NextId() {
    if (++lastId_ == 0) ++lastId_;  // 0 means refused
    return lastId_;
  }

  std::shared_ptr<SharedReplies> shared_ = std::make_shared<SharedReplies>();
  std::uint32_t lastId_ = 0;
};

}  // namespace

std::unique_ptr<Resolver> MakeSystemResolver() { return std::make_unique<SystemResolver>(); }

}  // namespace qvl
