// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way a file is replaced: written beside its target under a fresh
// name and renamed over it by Commit(), so a crash, a kill or a full disk in
// the middle leaves either the old file or the new one, never a mix.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/io_result.h"
#include "platform/date_stamp.h"

namespace qvl {

struct AtomicFileOptions {
  // Create the file readable by its owner only (files holding passwords).
  // An existing target keeps its own mode otherwise.
  bool ownerOnly = false;
  // Flush to the disk before the rename: for files whose loss costs the
  // user's work (projects, preferences, the URL database).
  bool durable = false;
  // Write through a symbolic link at the path, so the link survives the
  // save: for files the user names (projects, preferences). Otherwise the
  // link itself is replaced and its target never touched: the files a crawl
  // writes into the copy of a site, where a planted link could lead anywhere.
  bool followLink = false;
};

class AtomicFile {
  struct PrivateTag {
    explicit PrivateTag() = default;
  };

 public:
  // Nothing when the target is a directory or not writable, or the
  // temporary file cannot be created; failure, when given, says why.
  static std::unique_ptr<AtomicFile> Create(const char* path, AtomicFileOptions options = {},
                                            IoResult* failure = nullptr);

  // Only Create() can name the tag.
  AtomicFile(PrivateTag, int fd, std::string target, std::string temporary, bool durable);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Without a successful Commit() the temporary goes and the target stays.
  ~AtomicFile();

  // Every byte, or why not; a failed write also makes Commit() fail with
  // its reason.
  IoResult Write(const void* data, std::size_t n);
  IoResult Write(std::string_view text) { return Write(text.data(), text.size()); }
  // The file's own date once it is in place.
  IoResult SetDate(const DateStamp& date);
  // A writer that could not produce its content keeps the old file.
  void MarkFailed() { failed_ = true; }

  // Puts the new file in the target's place; fails, with the target as it
  // was and the temporary removed, when any write, the sync or the rename
  // failed (the first failure's reason).
  IoResult Commit();

 private:
  void Discard();

  int fd_;
  std::string target_;
  std::string temporary_;
  bool durable_;
  bool failed_ = false;
  int error_ = 0;  // the errno of the first failed write
};

// Whether name is that of a temporary file written beside its target: what
// a killed writer leaves behind.
[[nodiscard]] bool IsAtomicTemporaryName(std::string_view name);

// The whole text as the new content of path.
IoResult WriteFileAtomically(const char* path, std::string_view text, AtomicFileOptions options = {});

}  // namespace qvl
