// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a transfer failed, kept in the transfer for the crawl's log lines and
// status texts.
namespace qvl {

enum class TransferError {
  teNone,
  teHttpStatus,   // a status without a rule (404, 500, a second 401, ...)
  teBadResponse,  // no readable status line (empty or garbled header)
  teNameNotResolved,
  teConnectFailed,  // refused or unreachable
  teTimedOut,
  teCancelled,
  teSendFailed,
  teReceiveFailed,
  teHeaderTooLong,    // no header end within the header buffer
  teNoLocation,       // a redirect without Location
  teRedirectTooLong,  // the new address does not fit its buffer
  teTooManyRedirects,
  teLocalFile,       // the local file cannot be created
  teDiskFull,        // fewer bytes written than received
  teIncompleteBody,  // the connection closed before the announced length
  teCertificateUntrusted,
  teCertificateOtherHost,
  teTlsFailed,            // no TLS available, or the handshake broke off
  teTunnelRefused,        // the proxy answered CONNECT with a refusal
  teBadChunking,          // a chunked body that breaks the coding
  teBadEncoding,          // a compressed body that does not decode
  teDecodedTooLarge,      // a compressed body that decodes past its limit
  teCredentialsWithheld,  // a 401 from where the credentials do not belong
  teBadHeader,            // a NUL or a bare CR in the response header
  teBadFraming,           // Content-Length or Transfer-Encoding that cannot be read one way only
  teUnsupportedCoding,    // a coding we cannot undo, or too many of them
  teTooManyInterim,       // more 1xx answers than a server has reason to send
  teServerBusy,           // 429 or 503 again after the one wait, or the host's waiting time used up
  teTooSlow,              // a header or body that trickles in below the least rate
  teRefusedByRobots,      // a redirect to an address the site's robots.txt disallows
};

// A short English phrase, e.g. "timed out". Never carries request text.
const char* TransferErrorText(TransferError error);

}  // namespace qvl
