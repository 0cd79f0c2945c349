#include "platform/temp_dir.h"

#include <ftw.h>
#include <stdlib.h>

#include <cstdio>
#include <vector>

#include "platform/paths.h"

namespace qvl {
namespace {

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

}  // namespace

std::unique_ptr<PrivateTempDir> PrivateTempDir::Create() {
  std::string parent = CacheDirectory();
  if (!MakeDirectoryPath(parent)) return nullptr;
  std::string pattern = parent + "/run-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return nullptr;
  return std::make_unique<PrivateTempDir>(PrivateTag{}, buffer.data());
}

PrivateTempDir::~PrivateTempDir() {
  // Depth first and without following links: only what lies inside goes.
  nftw(path_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace qvl
