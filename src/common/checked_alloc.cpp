// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/checked_alloc.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

namespace qvl {

namespace {
[[noreturn]] void OutOfMemory() {
  // No allocation may happen here: write the bytes directly.
  static const char kMessage[] = "ERM";
  ssize_t ignored = ::write(STDERR_FILENO, kMessage, 3);
  (void)ignored;
  std::_Exit(1);
}
}  // namespace

void InstallOutOfMemoryHandler() { std::set_new_handler(OutOfMemory); }

std::unique_ptr<char[]> CheckedAlloc(std::size_t size) {
  std::unique_ptr<char[]> block(new (std::nothrow) char[size == 0 ? 1 : size]());
  if (!block) OutOfMemory();
  return block;
}

}  // namespace qvl
