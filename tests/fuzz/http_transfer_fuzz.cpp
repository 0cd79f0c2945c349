// SPDX-License-Identifier: GPL-3.0-or-later
// A whole transfer fed by a fake socket: the input says what arrives and
// where reads are split, including would-block pauses, and where each
// connection ends. The transfer must finish (no hang) without faults.
//
// Input: one flags byte, then events. An event byte 0 is one would-block;
// 1 ends the current connection (the peer closes); any other value n lets
// the next n - 1 input bytes arrive.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "net/host_lookup.h"
#include "net/http_transfer.h"
#include "net/net_settings.h"
#include "net/resolver.h"
#include "net/socket_io.h"
#include "platform/clock.h"

namespace {

class StepClock final : public qvl::TickClock {
 public:
  std::uint32_t NowMs() const override { return ++now_; }

 private:
  mutable std::uint32_t now_ = 1;
};

class NoNamesResolver final : public qvl::Resolver {
 public:
  std::uint32_t Begin(const char*) override { return 0; }
  bool TakeReply(qvl::ResolverReply&) override { return false; }
  void Cancel(std::uint32_t) override {}
};

class ScriptedSocket final : public qvl::SocketIo {
 public:
  ScriptedSocket(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  qvl::OpenedSocket Open(int) override {
    arrived_.clear();
    closed_ = false;
    return {7, 0};
  }
  bool Configure(int) override { return true; }
  bool SetNonBlocking(int) override { return true; }
  qvl::ConnectOutcome Connect(int, const sockaddr*, socklen_t) override {
    return qvl::ConnectOutcome::coInProgress;
  }
  bool ConnectFailed(int) override { return false; }
  int PollReadable(int) override {
    if (!arrived_.empty() || closed_) return 1;
    return Advance() ? 1 : 0;
  }
  int PollWritable(int) override { return 1; }
  bool PeerShutDown(int) override { return closed_; }
  long Send(int, const char*, long length) override { return length > 300 ? 300 : length; }
  long Receive(int, char* buffer, long length, bool peek) override {
    if (arrived_.empty()) return closed_ ? 0 : qvl::kIoWouldBlock;
    const long n = length < static_cast<long>(arrived_.size()) ? length : static_cast<long>(arrived_.size());
    arrived_.copy(buffer, static_cast<std::size_t>(n));
    if (!peek) arrived_.erase(0, static_cast<std::size_t>(n));
    // A peek may find more bytes on the next call.
    if (peek) Advance();
    return n;
  }
  void Close(int) override {}

 private:
  // Plays the next event; false for a would-block.
  bool Advance() {
    if (closed_) return true;
    if (p_ >= end_) {
      closed_ = true;
      return true;
    }
    const std::uint8_t event = *p_++;
    if (event == 0) return false;
    if (event == 1) {
      closed_ = true;
      return true;
    }
    const std::size_t n = std::min<std::size_t>(event - 1u, static_cast<std::size_t>(end_ - p_));
    arrived_.append(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::string arrived_;
  bool closed_ = false;
};

const char* OutputPath() {
  static const std::string path = qvl::fuzzing::ProcessScratchDir() + "/body.out";
  return path.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  ScriptedSocket io(data + 1, size - 1);
  StepClock clock;
  NoNamesResolver resolver;
  qvl::LookupSlots slots(resolver);
  qvl::NetSettings settings;
  settings.clock = &clock;
  qvl::SetNetTimeout(settings, 100000, true);
  qvl::NetContext net;
  net.settings = &settings;
  net.io = &io;
  net.lookups = &slots;

  const qvl::DateStamp date{1, 1, 2001, 0, 0, 0};
  qvl::TransferRequest request;
  request.url = "http://127.0.0.1:8080/dir/page.htm";
  request.outputPath = OutputPath();
  request.method = (flags & 1) ? qvl::HttpMethod::hmPost : qvl::HttpMethod::hmGet;
  request.body = "a=1&b=2";
  request.bodyLength = 7;
  if (flags & 2) {
    request.user = "user";
    request.password = "secret";
  }
  if (flags & 4) request.ifModifiedSince = &date;
  request.useProxy = (flags & 8) != 0;
  request.proxyHost = "127.0.0.1";
  request.proxyPort = 3128;

  qvl::ProgressEvent progress;
  qvl::HttpTransfer transfer;
  qvl::StartTransfer(transfer, net, request, &progress);
  // Every step either moves input along or a bounded state change, so the
  // transfer must settle well within this many steps.
  const long limit = 64 + 16 * static_cast<long>(size);
  long steps = 0;
  qvl::TransferResult result = qvl::TransferResult::Busy;
  while ((result = qvl::StepTransfer(transfer)) == qvl::TransferResult::Busy) {
    if (++steps > limit) __builtin_trap();
  }
  if (request.method != ((flags & 1) ? qvl::HttpMethod::hmPost : qvl::HttpMethod::hmGet)) __builtin_trap();
  if (result != qvl::TransferResult::Failed && transfer.error != qvl::TransferError::teNone) __builtin_trap();
  return 0;
}
