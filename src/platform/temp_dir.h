#pragma once
// A private temporary directory for one running crawl, so that two running
// copies of the program never share temporary files.
#include <memory>
#include <string>

namespace qvl {

class PrivateTempDir {
  struct PrivateTag {
    explicit PrivateTag() = default;
  };

 public:
  // Makes a fresh directory (mkdtemp, mode 0700) under CacheDirectory();
  // null when it cannot be made.
  [[nodiscard]] static std::unique_ptr<PrivateTempDir> Create();

  // Removes the directory and every file in it.
  ~PrivateTempDir();
  // Only Create() can name the tag.
  PrivateTempDir(PrivateTag, std::string path) : path_(std::move(path)) {}
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;

  // Absolute path, no trailing "/".
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qvl
