// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/transfer_error.h"

namespace qvl {

const char* TransferErrorText(TransferError error) {
  switch (error) {
    case TransferError::teNone:
      return "no error";
    case TransferError::teHttpStatus:
      return "HTTP status";
    case TransferError::teBadResponse:
      return "no valid response";
    case TransferError::teNameNotResolved:
      return "host name not resolved";
    case TransferError::teConnectFailed:
      return "connection refused";
    case TransferError::teTimedOut:
      return "timed out";
    case TransferError::teCancelled:
      return "cancelled";
    case TransferError::teSendFailed:
      return "send failed";
    case TransferError::teReceiveFailed:
      return "receive failed";
    case TransferError::teHeaderTooLong:
      return "response header too long";
    case TransferError::teNoLocation:
      return "redirect without Location";
    case TransferError::teRedirectTooLong:
      return "redirect address too long";
    case TransferError::teTooManyRedirects:
      return "too many redirects";
    case TransferError::teRefusedByRobots:
      return "redirected to an address refused by robots.txt";
    case TransferError::teLocalFile:
      return "local file error";
    case TransferError::teDiskFull:
      return "disk full";
    case TransferError::teIncompleteBody:
      return "connection closed before the whole body arrived";
    case TransferError::teBadChunking:
      return "malformed chunked body";
    case TransferError::teBadEncoding:
      return "compressed body does not decode";
    case TransferError::teDecodedTooLarge:
      return "decompression bomb: the decoded body is too large";
    case TransferError::teCertificateUntrusted:
      return "certificate not trusted";
    case TransferError::teCertificateOtherHost:
      return "certificate is for another host";
    case TransferError::teTlsFailed:
      return "TLS handshake failed";
    case TransferError::teTunnelRefused:
      return "proxy refused the tunnel";
    case TransferError::teCredentialsWithheld:
      return "credentials withheld";
    case TransferError::teBadHeader:
      return "malformed response header";
    case TransferError::teBadFraming:
      return "conflicting or invalid body length";
    case TransferError::teUnsupportedCoding:
      return "unsupported content coding";
    case TransferError::teTooManyInterim:
      return "too many interim (1xx) answers";
    case TransferError::teServerBusy:
      return "server busy";
    case TransferError::teTooSlow:
      return "server too slow";
  }
  return "unknown error";
}

}  // namespace qvl
