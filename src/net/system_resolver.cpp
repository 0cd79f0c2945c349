// The system resolver through glibc's getaddrinfo_a: requests run on the
// library's own threads and are polled for completion with gai_error, so
// nothing here waits except the destructor, for requests that cannot be
// cancelled any more.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/resolver.h"

namespace qvl {
namespace {

struct PendingRequest {
  std::uint32_t id = 0;
  std::string name;
  addrinfo hints{};
  gaicb block{};
  bool abandoned = false;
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

class SystemResolver final : public Resolver {
 public:
  ~SystemResolver() override {
    for (auto& request : pending_) {
      gaicb* list[1] = {&request->block};
      ::gai_cancel(&request->block);
      while (::gai_error(&request->block) == EAI_INPROGRESS) ::gai_suspend(list, 1, nullptr);
      if (request->block.ar_result != nullptr) ::freeaddrinfo(request->block.ar_result);
    }
  }

  std::uint32_t Begin(const char* name) override {
    auto request = std::make_unique<PendingRequest>();
    request->id = NextId();
    request->name = name;
    request->hints.ai_family = AF_UNSPEC;  // both families, in the order the system prefers
    request->hints.ai_socktype = SOCK_STREAM;
    request->block.ar_name = request->name.c_str();
    request->block.ar_request = &request->hints;
    gaicb* list[1] = {&request->block};
    if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) return 0;
    std::uint32_t id = request->id;
    pending_.push_back(std::move(request));
    return id;
  }

  bool TakeReply(ResolverReply& reply) override {
    auto it = pending_.begin();
    while (it != pending_.end()) {
      PendingRequest& request = **it;
      int error = ::gai_error(&request.block);
      if (error == EAI_INPROGRESS) {
        ++it;
        continue;
      }
      reply.request = request.id;
      reply.error = error;
      reply.addresses = error == 0 ? AddressesOf(request.block.ar_result) : AddressList{};
      reply.address = 0;
      reply.addresses.FirstIpv4(reply.address);
      if (error == 0 && reply.addresses.count == 0) reply.error = EAI_NONAME;
      if (request.block.ar_result != nullptr) ::freeaddrinfo(request.block.ar_result);
      bool abandoned = request.abandoned;
      it = pending_.erase(it);
      if (!abandoned) return true;
    }
    return false;
  }

  void Cancel(std::uint32_t request_id) override {
    for (auto& request : pending_) {
      if (request->id == request_id) {
        request->abandoned = true;
        ::gai_cancel(&request->block);
      }
    }
  }

 private:
  std::uint32_t NextId() {
    if (++last_id_ == 0) ++last_id_;  // 0 means refused
    return last_id_;
  }

  std::vector<std::unique_ptr<PendingRequest>> pending_;
  std::uint32_t last_id_ = 0;
};

}  // namespace

std::unique_ptr<Resolver> MakeSystemResolver() { return std::make_unique<SystemResolver>(); }

}  // namespace qvl
