// SPDX-License-Identifier: GPL-3.0-or-later
// The body of an accepted response: framed by its length, the chunked
// coding or the close, decoded when compressed, and written to the file.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "net/http_transfer_parts.h"
#include "net/net_settings.h"

namespace qvl {
namespace {

const NetSettings& Settings(const HttpTransfer& t) { return *t.net->settings; }

// Where framed body bytes go next: the outermost decoder or straight to
// the file.
ByteSink& ContentSink(HttpTransfer& t) {
  if (!t.decoders.empty()) return *t.decoders.front();
  return t.sink;
}

// One decoder per coding, each writing into the next, the innermost into
// the file.
void SetUpDecoding(HttpTransfer& t, const ResponseFraming& framing) {
  std::vector<std::unique_ptr<ContentDecoder>> decoders(static_cast<std::size_t>(framing.codingCount));
  ByteSink* next = &t.sink;
  for (int i = framing.codingCount - 1; i >= 0; --i) {
    decoders[static_cast<std::size_t>(i)] =
        std::make_unique<ContentDecoder>(framing.codings[i], t.transfer->decodedLimit, *next);
    next = decoders[static_cast<std::size_t>(i)].get();
  }
  t.decoders = std::move(decoders);
}

TransferError SinkFailure(const HttpTransfer& t) {
  for (const auto& decoder : t.decoders) {
    if (decoder->Result() == DecodeResult::TooLarge) return TransferError::teDecodedTooLarge;
    if (decoder->Result() == DecodeResult::Corrupt) return TransferError::teBadEncoding;
  }
  const int error = t.file.LastError();
  return error == ENOSPC || error == EDQUOT ? TransferError::teDiskFull : TransferError::teLocalFile;
}

// Reads what has arrived into the buffer: Complete with bytes, PeerClosed
// at the close, Again with nothing new.
StepResult ReadRaw(HttpTransfer& t) {
  ProgressEvent& p = *t.progress;
  int limit = t.bufferSize;
  if (t.framing == BodyFraming::Length) {
    limit = static_cast<int>(std::min<std::int64_t>(t.bufferSize, p.expected - p.received));
  }
  t.filled = 0;
  const StepResult result = ReceiveStep(*t.net, t.connection.socket, t.buffer.get(), limit, t.filled,
                                        kReceivePiece, t.lastActivity);
  if (result == StepResult::Failed)
    SetError(t, StepFailure(t, t.lastActivity, TransferError::teReceiveFailed));
  if (result == StepResult::Again && t.filled > 0) return StepResult::Complete;
  return result;
}

// Hands the bytes just read on; Complete when the body has ended with them.
StepResult TakeRaw(HttpTransfer& t) {
  ProgressEvent& p = *t.progress;
  const int got = t.filled;
  p.received += got;
  if (t.framing == BodyFraming::Chunked) {
    std::size_t used = 0;
    const ChunkedResult chunked =
        t.chunked.Feed(t.buffer.get(), static_cast<std::size_t>(got), used, ContentSink(t));
    if (chunked == ChunkedResult::Error) SetError(t, TransferError::teBadChunking);
    if (chunked == ChunkedResult::SinkFailed) SetError(t, SinkFailure(t));
    if (chunked == ChunkedResult::Error || chunked == ChunkedResult::SinkFailed) return StepResult::Failed;
    // Bytes beyond the end of the body: the connection is out of step.
    if (chunked == ChunkedResult::Done && used < static_cast<std::size_t>(got)) t.keepAlive = false;
    return chunked == ChunkedResult::Done ? StepResult::Complete : StepResult::Again;
  }
  if (got > 0 && !ContentSink(t).Put(t.buffer.get(), static_cast<std::size_t>(got))) {
    SetError(t, SinkFailure(t));
    return StepResult::Failed;
  }
  if (t.framing == BodyFraming::Length && p.received >= p.expected) return StepResult::Complete;
  return StepResult::Again;
}

// At the close: whether the body was whole.
StepResult ClosedEarly(HttpTransfer& t) {
  t.keepAlive = false;
  if (t.framing == BodyFraming::UntilClose) return StepResult::Complete;
  // A body cut short is not a good copy: failing keeps the earlier copy and
  // makes the next update fetch it again.
  SetError(t, TransferError::teIncompleteBody);
  return StepResult::Failed;
}

StepResult FinishBody(HttpTransfer& t) {
  for (const auto& decoder : t.decoders) {
    if (decoder->Finish() != DecodeResult::Ok) {
      SetError(t, SinkFailure(t));
      return StepResult::Failed;
    }
  }
  if (!t.sink.Flush()) {
    SetError(t, SinkFailure(t));
    return StepResult::Failed;
  }
  return StepResult::Complete;
}

void EndBody(HttpTransfer& t, StepResult result) {
  if (result == StepResult::Complete) result = FinishBody(t);
  // What arrived of a body cut short goes to the file all the same: the
  // caller may keep it to ask for the rest. A failed write changes nothing.
  if (result != StepResult::Complete) (void)t.sink.Flush();
  t.transfer->bodyHeld = result == StepResult::Complete && t.sink.InMemory();
  t.sink.Clear();
  t.decoders.clear();
  t.file.Close();
  if (result == StepResult::Complete && t.keepAlive) {
    KeepConnection(t);
  } else {
    DropConnection(t);
  }
  t.state = result == StepResult::Complete ? TransferState::tsDone : TransferState::tsFailed;
}

void ReportReceived(HttpTransfer& t) {
  t.progress->stored = t.sink.Taken();
  t.progress->elapsed = static_cast<int>(NetNow(Settings(t)) - t.bodyStart);
  ReportProgress(t.progress, ProgressStatus::psReceiving);
}

// The bytes that arrived with the header (behind its terminator) are the
// first of the body.
void TakeEarlyBytes(HttpTransfer& t, int headerLength) {
  std::int64_t extra = t.exchange.extra;
  t.exchange.extra = 0;
  if (extra <= 0) return;
  const ProgressEvent& p = *t.progress;
  if (t.framing == BodyFraming::Length && extra > p.expected - p.received) {
    // More than the body: the connection is out of step.
    extra = p.expected - p.received;
    t.keepAlive = false;
  }
  std::memmove(t.buffer.get(), t.buffer.get() + headerLength + 1, static_cast<std::size_t>(extra));
  t.filled = static_cast<int>(extra);
  const StepResult result = TakeRaw(t);
  ReportReceived(t);
  if (result != StepResult::Again) EndBody(t, result);
}

}  // namespace

void BeginBody(HttpTransfer& t) {
  const char* header = t.buffer.get();
  const int length = t.exchange.headerLength;
  const ResponseFraming framing = FramingOf(header, length, t.transfer->method, t.request.status);
  t.framing = framing.framing;
  t.keepAlive =
      framing.reusable && ResponseKeepsConnection(header, length) && t.framing != BodyFraming::UntilClose;
  // Only a body framed by its length has one to expect.
  t.progress->expected = t.framing == BodyFraming::Length ? framing.length : -1;
  if (framing.error != TransferError::teNone) {
    // The body cannot be told from what follows it: nothing is stored and
    // the connection goes.
    SetError(t, framing.error);
    DropConnection(t);
    t.state = TransferState::tsFailed;
    return;
  }
  t.chunked = ChunkedDecoder{};
  SetUpDecoding(t, framing);
  t.progress->received = 0;
  t.progress->stored = 0;
  t.progress->elapsed = 0;
  ReportProgress(t.progress, ProgressStatus::psReceiving);
  t.bodyStart = t.lastActivity = t.paceStart = NetNow(Settings(t));
  t.paceBytes = 0;
  t.filled = 0;
  t.transfer->bodyHeld = false;
  t.transfer->bodyCoded = framing.codingCount > 0;
  if (t.transfer->bodyStarts) t.transfer->bodyStarts(*t.transfer);
  const bool opened = t.transfer->resumed ? t.sink.Continue(t.transfer->outputPath, t.transfer->rangeStart)
                                          : t.sink.Begin(t.transfer->outputPath, t.transfer->memoryLimit,
                                                         &t.transfer->heldBody);
  if (!opened) {
    SetError(t, TransferError::teLocalFile);
    DropConnection(t);
    t.state = TransferState::tsFailed;
    return;
  }
  t.state = TransferState::tsReceivingBody;
  const bool empty =
      t.framing == BodyFraming::None || (t.framing == BodyFraming::Length && t.progress->expected <= 0);
  if (empty) {
    // Bytes after a response without a body: the connection is out of step.
    if (t.exchange.extra > 0) t.keepAlive = false;
    EndBody(t, StepResult::Complete);
    return;
  }
  TakeEarlyBytes(t, length);
}

// Each byte restarts the idle time-out, so a body that trickles in would
// never end: over each time-out window it must bring a byte a second on
// average.
bool BodyTooSlow(HttpTransfer& t) {
  const NetSettings& settings = Settings(t);
  if (!settings.timeoutInForce) return false;
  const std::uint32_t now = NetNow(settings);
  // A peer gone quiet altogether has timed out, which says more.
  if (TicksSince(now, t.paceStart) <= settings.timeoutMs || TimedOutSince(settings, t.lastActivity)) {
    return false;
  }
  const std::int64_t least = std::max<std::int64_t>(1, settings.timeoutMs / 1000);
  if (t.progress->received - t.paceBytes < least) return true;
  t.paceStart = now;
  t.paceBytes = t.progress->received;
  return false;
}

void BodyStep(HttpTransfer& t) {
  if (BodyTooSlow(t)) {
    SetError(t, TransferError::teTooSlow);
    EndBody(t, StepResult::Failed);
    return;
  }
  StepResult result = ReadRaw(t);
  if (result == StepResult::Again) return;
  if (result == StepResult::Complete) {
    result = TakeRaw(t);
    ReportReceived(t);
    t.lastActivity = NetNow(Settings(t));
    if (result == StepResult::Again) return;
  } else if (result == StepResult::PeerClosed) {
    ReportReceived(t);
    result = ClosedEarly(t);
  }
  EndBody(t, result);
}

}  // namespace qvl
