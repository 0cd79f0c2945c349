// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a big file's transfer cut short (a cancel, a kill, a time-out, a lost
// connection) leaves for the next crawl: the bytes that arrived, in the
// project's parts directory beside the copy, never where the stored file
// belongs, and a small record of the version they are the start of. The
// next fetch of the address asks only for the rest.
//
// Every body received into a file goes to its address's part file first
// (and is moved into place once whole), so a kill at any moment leaves the
// bytes where the next crawl looks. The record is written, and flushed to
// the disk, before the bytes it describes: the part's length on disk is
// then always that many bytes of the recorded version.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qvl {

struct StorageLayout;
struct TransferRequest;

// A body up to this size is fetched again whole: resuming it saves little.
constexpr std::int64_t kResumeFloorBytes = 1024 * 1024;

// The version a part is the start of.
struct PartRecord {
  std::string url;
  std::string etag;          // strong only; empty when the server gave none
  std::string lastModified;  // empty when the server gave none
  std::int64_t total = -1;   // the whole length, -1 when unknown
  friend bool operator==(const PartRecord&, const PartRecord&) = default;
};

// A part found for an address: its record and the bytes on disk.
struct HeldPart {
  PartRecord record;
  std::int64_t length = 0;
  // What If-Range names: the strong ETag, else the date.
  const std::string& IfRange() const { return record.etag.empty() ? record.lastModified : record.etag; }
};

// What a body just accepted would be resumed by, when it can be: a body
// with a content coding cannot (a range is of the coded bytes), nor one
// with neither a strong ETag nor a Last-Modified date (nothing could tell
// the next answer is of the same version).
[[nodiscard]] std::optional<PartRecord> PartRecordFor(const std::string& url, const TransferRequest& request);

// The part record's file: a header line, then url, ETag, Last-Modified and
// total, one a line. nullopt for anything else.
[[nodiscard]] std::string FormatPartRecord(const PartRecord& record);
[[nodiscard]] std::optional<PartRecord> ParsePartRecord(std::string_view text);

// One slot's use of the parts while it fetches an address.
struct SlotPart {
  // The address's part file, where its body goes; empty when the body goes
  // where it always did (no parts directory, or another slot's address has
  // the same part name).
  std::string bodyPath;
  // A record on disk names what the part file holds.
  bool recorded = false;
  // A body of unknown length was looked at for a record once it passed
  // the floor.
  bool recordTried = false;
  // The part this fetch asks the rest of, and the If-Range text it names.
  std::optional<HeldPart> held;
  std::string ifRange;
};

class ResumeParts {
 public:
  // The parts directory of the layout's project ("<project>.parts" in the
  // base directory), made when missing. False when it cannot be made:
  // bodies then go where they always went, and nothing is resumed.
  [[nodiscard]] bool Open(const StorageLayout& layout);
  bool IsOpen() const { return !directory_.empty(); }
  const std::string& Directory() const { return directory_; }

  // Where url's body is received.
  [[nodiscard]] std::string BodyPath(std::string_view url) const;
  // The part of url worth resuming: a record that names url and some
  // bytes, fewer than the whole. What is there otherwise goes (also the
  // part of another address of the same name): the caller is about to
  // receive url's body there.
  [[nodiscard]] std::optional<HeldPart> Find(const std::string& url);
  // Notes durably that url's part file holds the start of record's version.
  [[nodiscard]] bool Record(const PartRecord& record);
  // The record goes (the bytes are about to be another version's, or are
  // no part any more); the bytes stay where they are.
  void ForgetRecord(std::string_view url);
  // The part stays for the next crawl.
  void Keep(std::string_view url);
  // What no record describes goes (a kill before the first megabyte, a
  // scan's leftovers). With everyReached (the crawl reached every address
  // its entries admit) every part not kept by this crawl goes too: its
  // address is no longer wanted, or was fetched whole.
  void Sweep(bool everyReached);
  // Sweeps, then removes the directory when nothing is left in it.
  void Close(bool everyReached);

 private:
  std::string RecordPath(std::string_view url) const;
  std::vector<std::string> ListNames() const;

  std::string directory_;
  std::set<std::string> kept_;  // names of the body files kept
  // Keys whose record is in the directory: those found when it was opened
  // and those this crawl wrote (nothing else writes there while it runs).
  std::set<std::string> recorded_;
};

}  // namespace qvl
