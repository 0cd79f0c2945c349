// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Removing the stored files that the last crawl no longer reached.
#include <functional>
#include <string>

namespace qvl {

class UrlDatabase;
struct StorageLayout;

// For each record with its unvisited mark, in database order: deletes its
// local file, removes the emptied directories up to the base directory, and
// takes the record out when the file is gone. A file that cannot be deleted
// keeps its record. Returns the number of records removed. progress, when
// given, hears now and then how many records were looked at of how many.
[[nodiscard]] int RemoveUnusedFiles(UrlDatabase& database, const StorageLayout& layout,
                                    const std::function<void(int done, int total)>& progress = {});

// The records the removal would take that still have a file: what an
// earlier crawl stored and no page of this one links to any more. Records
// without a file go with the removal, but are no reason to offer it.
// progress, when given, hears as RemoveUnusedFiles's does.
[[nodiscard]] int CountUnusedFiles(const UrlDatabase& database, const StorageLayout& layout,
                                   const std::function<void(int done, int total)>& progress = {});

// The removal question for count files (at least 1).
[[nodiscard]] std::string RemovalQuestion(int count);

// True when path lies strictly inside base (a plain prefix of whole
// components, with no empty, "." or ".." component after it).
[[nodiscard]] bool IsInsideDirectory(const char* path, const char* base);

}  // namespace qvl
