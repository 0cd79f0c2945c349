// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Web addresses are plain zero-terminated 8-bit strings kept as found (no
// percent-decoding). These functions take them apart, put them together,
// resolve links and compare addresses, writing into caller-supplied buffers
// of fixed size. Text beyond a buffer's capacity is cut off silently; a
// composed address loses whole pieces instead. ResolveUrlText works on
// strings that grow, for links longer than any buffer.
//
// Every buffer size below counts the terminating zero (capacity + 1).
#include <cstddef>
#include <cstdint>
#include <string>

namespace qvl {

// Pieces of the general split.
inline constexpr std::size_t kSchemeSize = 20;
inline constexpr std::size_t kNetLocSize = 500;
inline constexpr std::size_t kUrlPathSize = 1000;
inline constexpr std::size_t kParamsSize = 500;
inline constexpr std::size_t kUrlQuerySize = 1500;
inline constexpr std::size_t kFragmentSize = 100;
// A composed or resolved address: at most 1997 characters.
inline constexpr std::size_t kUrlSize = 1998;

// Pieces of the web-address split.
inline constexpr std::size_t kHostSize = 100;
inline constexpr std::size_t kWebPathSize = 1000;
inline constexpr std::size_t kWebQuerySize = 1000;
inline constexpr std::size_t kRequestTargetSize = 2000;
inline constexpr std::size_t kHostNameSize = 95;  // host without port
inline constexpr std::size_t kPortDigitsSize = 10;

// Directory part and file name part of a path; extension of a file name.
inline constexpr std::size_t kPathPartSize = 256;
inline constexpr std::size_t kExtensionSize = 101;
// ReplaceFileExtension never makes a name longer than this many characters.
inline constexpr std::size_t kMaxReplacedNameLength = 256;

// Set bits of what SplitUrl found non-empty.
using UrlPartMask = std::uint8_t;
inline constexpr UrlPartMask kUrlHasScheme = 0x01;
inline constexpr UrlPartMask kUrlHasNetLoc = 0x02;
inline constexpr UrlPartMask kUrlHasPath = 0x04;
inline constexpr UrlPartMask kUrlHasParams = 0x08;
inline constexpr UrlPartMask kUrlHasQuery = 0x10;
inline constexpr UrlPartMask kUrlHasFragment = 0x20;

// The six pieces of an address: scheme://netLoc/path;params?query#fragment.
struct UrlParts {
  char scheme[kSchemeSize];
  char netLoc[kNetLocSize];
  char path[kUrlPathSize];
  char params[kParamsSize];
  char query[kUrlQuerySize];
  char fragment[kFragmentSize];
};

// ---- General split, composition and resolution -------------------------

// Index of the first occurrence of pattern lying wholly in text[first..last]
// (exact case), or -1. Never reads past the end of text.
[[nodiscard]] int FindInRange(const char* text, int first, int last, const char* pattern);

// Splits url into its pieces, each cut to its buffer. Returns the mask of
// non-empty pieces; parts may be null when only the mask is wanted.
[[nodiscard]] UrlPartMask SplitUrl(const char* url, UrlParts* parts);
// The same into separate buffers (of the sizes above), each skipped when
// null; only local names still use it.
[[nodiscard]] UrlPartMask SplitUrl(const char* url, char* scheme, char* netLoc, char* path, char* params,
                                   char* query, char* fragment);

// One piece of url, cut as SplitUrl cuts it into UrlParts; for a caller that
// wants only that piece.
enum class UrlPiece { Scheme, NetLoc, Path, Params, Query, Fragment };
[[nodiscard]] std::string UrlPieceOf(const char* url, UrlPiece piece);

// Joins the pieces (each may be null or empty) into out (kUrlSize bytes).
// A non-empty scheme is always followed by "://".
void ComposeUrl(char* out, const char* scheme, const char* netLoc, const char* path, const char* params,
                const char* query, const char* fragment);
void ComposeUrl(char* out, const UrlParts& parts);

// Resolves link against base into out (kUrlSize bytes) and cleans the path.
// out may be the same buffer as link or base.
void ResolveUrl(char* out, const char* link, const char* base);

// ResolveUrl, true only when no piece of the link, the base or the result
// was cut or left out for want of room: otherwise the result may name
// another address, and the caller leaves the link as it is.
[[nodiscard]] bool ResolveUrlWhole(char* out, const char* link, const char* base);

// ResolveUrl on strings that grow: nothing is cut or left out, however long
// the link and the base. Whatever ResolveUrlWhole accepts resolves to the
// same address.
[[nodiscard]] std::string ResolveUrlText(const char* link, const char* base);

// url's pieces and url itself fit the buffers above, so code working in
// them handles it whole.
[[nodiscard]] bool FitsUrlBuffers(const char* url);

// basePath up to its last "/" followed by relPath, dot segments removed;
// out has kUrlPathSize bytes. A relPath that does not fit is left out.
void MergeRelativePath(char* out, const char* basePath, const char* relPath);

// The clean-up passes over a path, in place.
// "." segments: a/./b -> a/b, a/. -> a/, ./a -> a.
void RemoveSingleDotSegments(char* path);
// One pass removing "segment/.." pairs; true when something was removed.
[[nodiscard]] bool RemoveDotDotSegments(char* path);
// One pass deleting every "../" and then every "./"; true when something was
// deleted. Works on characters, not segments: /ab./x -> /abx.
[[nodiscard]] bool RemoveDotSequences(char* path);
// The first pass once, the second and the third each until stable.
void RemoveDotSegments(char* path);

// Index of the first "#" in url, or -1.
[[nodiscard]] int FindFragment(const char* url);

// When url has a net location and its path is exactly "/", drops that path
// and composes url again in place; returns true when it did.
bool DropRootSlash(char* url);

// The comparison form of url into key (kUrlSize bytes): cut at the first "#",
// then DropRootSlash. Keys compare case-insensitively.
void UrlKey(char* key, const char* url);

// ---- Web addresses ("http://...", "https://..." or "www...") -----------

inline constexpr int kHttpPort = 80;
inline constexpr int kHttpsPort = 443;

// Host (kHostSize), path from the first "/" up to "?" (kWebPathSize) and query
// (kWebQuerySize), each optional and set to empty first. False, with the
// pieces empty, when url does not begin with "http://", "https://" or "www.".
[[nodiscard]] bool SplitWebAddress(const char* url, char* host, char* path, char* query);

// SplitWebAddress accepts url and its host is not empty.
[[nodiscard]] bool IsWebAddress(const char* url);

// As SplitWebAddress, but the target is everything from the first "/" on
// (kRequestTargetSize); empty without a "/".
[[nodiscard]] bool SplitRequestTarget(const char* url, char* host, char* target);

// "host" or "host:port" into host (kHostNameSize, optional) and *port
// (optional; -1 when no port digits follow the colon). A bracketed IPv6
// literal ("[::1]:8080") keeps its brackets in host. Always true.
[[nodiscard]] bool SplitHostPort(const char* hostPort, char* host, int* port);

// url begins with "https://" in any case.
bool IsHttpsAddress(const char* url);
// The port a web address means when it names none: 443 for https, else 80.
int DefaultPortFor(const char* url);
// The host (kHostNameSize) and port of a web address; the scheme's own port
// when it names none.
void WebHostAndPort(const char* url, char* host, int* port);

// out (outSize bytes) gets url with a leading lower-case "http://", added
// unless url already begins with "http://" or "https://"; such a prefix in
// any case is lower-cased in url itself.
void EnsureHttpPrefix(char* out, std::size_t outSize, char* url);

// Puts "http://" in front of url (in a buffer of size bytes) when it begins
// with "www." exactly; text that no longer fits is cut off at the end.
void ExpandWwwAddress(char* url, std::size_t size);

// Directory part through the last "/" and the file name after it, ending at
// "?" or ";" (each kPathPartSize, optional). Only the first 255 characters of
// path are looked at. Always true.
[[nodiscard]] bool SplitPathFile(const char* path, char* directory, char* fileName);

// The extension of the file name in url's path (kExtensionSize); true when
// it is non-empty. Parameters and query never contribute.
[[nodiscard]] bool GetUrlExtension(const char* url, char* extension);

// The text after the last "." of name, unless that dot is at index 0
// (kExtensionSize); true when it is non-empty.
bool GetFileExtension(char* extension, const char* name);

// Replaces the extension of name (a buffer of size bytes) by extension, or
// appends "." and extension when name has none. Always true.
bool SetFileExtension(char* name, std::size_t size, const char* extension);

// When the extension of name equals oldExtension (ignoring case; empty
// matches a name without one), writes newExtension in its place and returns
// true. The result is cut at min(size - 1, 256) characters.
bool ReplaceFileExtension(char* name, std::size_t size, const char* oldExtension, const char* newExtension);

// Hosts (port included) compared ignoring case, whatever the scheme, so
// http://h/ and https://h/ are one server; an address that is not a web
// address counts as having an empty host and path.
[[nodiscard]] bool SameHost(const char* a, const char* b);
[[nodiscard]] bool SameHostAndDirectory(const char* a, const char* b);
// link is on start's host, in start's directory or below it.
[[nodiscard]] bool SameHostUnderDirectory(const char* start, const char* link);

// ---- Addresses in free text --------------------------------------------

[[nodiscard]] constexpr bool IsUrlEndChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '%' || c == ';' ||
         c == '/' || c == '?' || c == ':' || c == '@' || c == '=' || c == '&';
}

[[nodiscard]] constexpr bool IsUrlChar(char c) {
  return IsUrlEndChar(c) || c == '$' || c == '-' || c == '_' || c == '.' || c == '+' || c == '!' ||
         c == '*' || c == '\'' || c == '(' || c == ')' || c == ',';
}

// Copies the address run at text (at most left characters are looked at) into
// out (capacity + 1 bytes), keeping at most capacity characters, and drops
// trailing characters that cannot end an address. Returns the length kept.
[[nodiscard]] std::size_t CopyUrlRun(char* out, std::size_t capacity, const char* text, std::size_t left);

}  // namespace qvl
