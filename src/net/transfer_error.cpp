// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/transfer_error.h"

namespace qvl {

const char* TransferErrorText(TransferError error) {
  switch (error) {
    case teNone:
      return "no error";
    case teHttpStatus:
      return "HTTP status";
    case teBadResponse:
      return "no valid response";
    case teNameNotResolved:
      return "host name not resolved";
    case teConnectFailed:
      return "connection refused";
    case teTimedOut:
      return "timed out";
    case teCancelled:
      return "cancelled";
    case teSendFailed:
      return "send failed";
    case teReceiveFailed:
      return "receive failed";
    case teHeaderTooLong:
      return "response header too long";
    case teNoLocation:
      return "redirect without Location";
    case teRedirectTooLong:
      return "redirect address too long";
    case teTooManyRedirects:
      return "too many redirects";
    case teRefusedByRobots:
      return "redirected to an address refused by robots.txt";
    case teLocalFile:
      return "local file error";
    case teDiskFull:
      return "disk full";
    case teIncompleteBody:
      return "connection closed before the whole body arrived";
    case teBadChunking:
      return "malformed chunked body";
    case teBadEncoding:
      return "compressed body does not decode";
    case teDecodedTooLarge:
      return "decompression bomb: the decoded body is too large";
    case teCertificateUntrusted:
      return "certificate not trusted";
    case teCertificateOtherHost:
      return "certificate is for another host";
    case teTlsFailed:
      return "TLS handshake failed";
    case teTunnelRefused:
      return "proxy refused the tunnel";
    case teCredentialsWithheld:
      return "credentials withheld";
    case teBadHeader:
      return "malformed response header";
    case teBadFraming:
      return "conflicting or invalid body length";
    case teUnsupportedCoding:
      return "unsupported content coding";
    case teTooManyInterim:
      return "too many interim (1xx) answers";
    case teServerBusy:
      return "server busy";
    case teTooSlow:
      return "server too slow";
  }
  return "unknown error";
}

}  // namespace qvl
