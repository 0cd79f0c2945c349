// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/record_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace qvl {
namespace {

using testing_support::ReadWholeFile;
using testing_support::ScratchDir;

// Takes ints so that values above 0x7f can be listed without a narrowing error; each is cut to its
// low eight bits.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// The stored text form: signed 16-bit length, then the bytes.
std::string StoredText(int length, char fill) {
  // The low byte comes first: 300 is 0x012c and is stored as 2c 01. A negative length such as -4
  // becomes fc ff with no text after it, because a string cannot be built with a negative count.
  return Bytes({length & 0xff, (length >> 8) & 0xff}) + std::string(length > 0 ? length : 0, fill);
}

// Drops only the two directory links, so a leftover temporary shows up even if its name starts
// with a dot. A directory that cannot be opened gives an empty list.
std::vector<std::string> DirectoryNames(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* item = readdir(dir)) {
      std::string name = item->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// Reads the file back only after Close has succeeded, since the target does not hold the new data
// before that.
template <typename Write>
std::string WrittenBy(const ScratchDir& dir, Write write) {
  std::string path = dir / "out.bin";
  auto file = TRecordFile::Open(path.c_str(), true);
  EXPECT_TRUE(file);
  write(*file);
  EXPECT_TRUE(file->Close());
  return ReadWholeFile(path);
}

TEST(RecordFile, FieldsAreLittleEndianAndTextsCarryTheirLength) {
  ScratchDir dir;
  std::string bytes = WrittenBy(dir, [](TRecordFile& f) {
    f.WriteText("abc");
    f.WriteText("");
    f.WriteU8(0xfe);
    f.WriteS16(-2);
    f.WriteU32(0x01020304);
    f.WriteMagic("\x1aMG");
  });
  // As 16 bits -2 is 0xfffe, hence fe ff, and the empty text is just a zero length. The magic is
  // written bare, with no length in front.
  EXPECT_EQ(bytes, Bytes({3, 0, 'a', 'b', 'c', 0, 0, 0xfe, 0xfe, 0xff, 4, 3, 2, 1, 0x1a, 'M', 'G'}));
}

TEST(RecordFile, ManyFieldsAcrossBufferFlushesReadBackIntact) {
  ScratchDir dir;
  std::string path = dir / "many.bin";
  {
    auto file = TRecordFile::Open(path.c_str(), true);
    // Each round writes 4 + 2 + 3 = 9 bytes, 45000 in all.
    for (int i = 0; i < 5000; ++i) {
      file->WriteS32(i);
      file->WriteText("xyz");
    }
    std::vector<char> big(TRecordFile::kBufferSize + 500, 'q');
    // One call takes at most kBufferSize bytes; the 500 beyond that are not written, and the
    // return value tells the caller so. The reads at the end confirm it by finding nothing after
    // kBufferSize bytes.
    EXPECT_EQ(file->WriteBytes(big.data(), static_cast<int>(big.size())), TRecordFile::kBufferSize);
    ASSERT_TRUE(file->Close());
  }
  auto file = TRecordFile::Open(path.c_str(), false);
  for (int i = 0; i < 5000; ++i) {
    std::int32_t value = -1;
    // Room for three characters and the terminating NUL, which the maximum passed to ReadTextInto
    // does not count.
    char text[4];
    ASSERT_EQ(file->ReadS32(value), 4);
    ASSERT_EQ(value, i);
    ASSERT_EQ(file->ReadTextInto(text, 3), 1);
    ASSERT_STREQ(text, "xyz");
  }
  std::vector<char> rest(TRecordFile::kBufferSize + 10);
  EXPECT_EQ(file->ReadBytes(rest.data(), static_cast<int>(rest.size())), TRecordFile::kBufferSize);
  EXPECT_EQ(file->ReadBytes(rest.data(), 1), 0);
}

TEST(RecordFile, TextLimitsSkipTheWholeStoredTextSoTheNextFieldStaysAligned) {
  ScratchDir dir;
  // A text over the maximum is refused, not shortened: 256 against 255 gives result 0 and an empty
  // destination. A stored length of 0 is a success, while a negative one is a failure that uses up
  // only its two length bytes.
  struct Case {
    int stored;
    int maximum;
    int result;
    std::size_t kept;
  } cases[] = {{255, 255, 1, 255}, {256, 255, 0, 0}, {0, 255, 1, 0}, {-4, 255, 0, 0}};
  for (const auto& c : cases) {
    // The trailing 34 12 reads back as 0x1234 only if exactly the stored text was consumed,
    // whether or not it was kept.
    std::string path = dir.Write("into.bin", StoredText(c.stored, 'a') + Bytes({0x34, 0x12}));
    auto file = TRecordFile::Open(path.c_str(), false);
    char destination[256] = "old";
    EXPECT_EQ(file->ReadTextInto(destination, c.maximum), c.result) << c.stored;
    EXPECT_EQ(std::string(destination).size(), c.kept) << c.stored;
    std::uint16_t next = 0;
    file->ReadU16(next);
    EXPECT_EQ(next, 0x1234) << "field after a stored length of " << c.stored;
  }

  // ReadTextAlloc shortens where ReadTextInto refuses, and its limit is one more than it keeps:
  // 300 bytes with a limit of 255 leave 254. A limit of 0 keeps nothing but still skips the five
  // stored bytes.
  struct AllocCase {
    int stored;
    int limit;
    std::size_t kept;
  } allocCases[] = {{300, 255, 254}, {254, 255, 254}, {10, 255, 10}, {-1, 255, 0}, {5, 0, 0}};
  for (const auto& c : allocCases) {
    std::string path = dir.Write("alloc.bin", StoredText(c.stored, 'b') + Bytes({0x34, 0x12}));
    auto file = TRecordFile::Open(path.c_str(), false);
    EXPECT_EQ(file->ReadTextAlloc(c.limit), std::string(c.kept, 'b')) << c.stored;
    std::uint16_t next = 0;
    file->ReadU16(next);
    EXPECT_EQ(next, 0x1234) << "field after a stored length of " << c.stored;
  }
}

TEST(RecordFile, ShortReadsAtTheEndReportWhatArrived) {
  ScratchDir dir;
  // The length promises five bytes and only three follow. The result is a failure, yet what
  // arrived stays in the destination, terminated.
  std::string path = dir.Write("short.bin", Bytes({5, 0, 'a', 'b', 0x77}));
  auto file = TRecordFile::Open(path.c_str(), false);
  char text[10];
  EXPECT_EQ(file->ReadTextInto(text, 9), 0);
  EXPECT_STREQ(text, "ab\x77");
  std::uint16_t value = 0xabcd;
  EXPECT_EQ(file->ReadU16(value), 0);
  EXPECT_EQ(value, 0xabcd) << "fields after the end keep their value";

  std::string partial = dir.Write("partial.bin", Bytes({0x11}));
  auto one = TRecordFile::Open(partial.c_str(), false);
  value = 0xabcd;
  // The return value counts bytes. The single byte 0x11 replaces the low half of 0xabcd, and the
  // high half stays.
  EXPECT_EQ(one->ReadU16(value), 1);
  EXPECT_EQ(value, 0xab11) << "only the byte that arrived changes";

  std::string magic = dir.Write("magic.bin", "\x1aVI");
  // Only three bytes are there, so the four-byte magic fails for want of data, while the last
  // check fails on a differing byte. Each check opens the file anew to start from its beginning.
  EXPECT_EQ(TRecordFile::Open(magic.c_str(), false)->CheckMagic("\x1aVIX"), 0);
  EXPECT_EQ(TRecordFile::Open(magic.c_str(), false)->CheckMagic("\x1aVI"), 1);
  EXPECT_EQ(TRecordFile::Open(magic.c_str(), false)->CheckMagic("\x1aVJ"), 0);
}

TEST(RecordFile, OpenGivesNothingForWhatCannotBeOpened) {
  ScratchDir dir;
  // Each says why, the directory opened for reading included (its open
  // succeeds, so errno would say nothing).
  const struct {
    std::string path;
    bool forWriting;
    int error;
  } cases[] = {
      {dir / "absent", false, ENOENT},
      {dir / "no/such/dir.bin", true, ENOENT},
      {dir.Path(), true, EISDIR},
      {dir.Path(), false, EISDIR},
      {"", true, ENOENT},
  };
  for (const auto& c : cases) {
    IoResult why;
    EXPECT_FALSE(TRecordFile::Open(c.path.c_str(), c.forWriting, {}, &why)) << c.path;
    EXPECT_EQ(why.error, c.error) << c.path << (c.forWriting ? " (writing)" : " (reading)");
  }
}

TEST(RecordFileSave, UnclosedOrFailedWriteLeavesTheOldFileAndNoTemporary) {
  ScratchDir dir;
  std::string path = dir.Write("keep.bin", "old contents");
  {
    auto file = TRecordFile::Open(path.c_str(), true);
    file->WriteText("new");
    EXPECT_EQ(ReadWholeFile(path), "old contents") << "nothing reaches the target before Close";
  }
  EXPECT_EQ(ReadWholeFile(path), "old contents");
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"keep.bin"});

  // A full disk: writes past the size limit fail with EFBIG.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool closed = true;
  {
    auto file = TRecordFile::Open(path.c_str(), true);
    std::vector<char> chunk(5000, 'z');
    for (int i = 0; i < 4; ++i) file->WriteBytes(chunk.data(), static_cast<int>(chunk.size()));
    closed = file->Close().ok;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(closed);
  EXPECT_EQ(ReadWholeFile(path), "old contents");
  EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"keep.bin"});

  auto marked = TRecordFile::Open(path.c_str(), true);
  marked->WriteText("new");
  marked->MarkFailed();
  EXPECT_FALSE(marked->Close());
  EXPECT_EQ(ReadWholeFile(path), "old contents");
}

TEST(RecordFileSave, ModesOfNewAndExistingFilesAndLinksKept) {
  ScratchDir dir;
  auto modeOf = [](const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0u;
  };
  auto save = [](const std::string& path, bool ownerOnly) {
    RecordFileOptions options;
    options.ownerOnly = ownerOnly;
    auto file = TRecordFile::Open(path.c_str(), true, options);
    if (!file) return false;
    file->WriteText("data");
    return file->Close().ok;
  };
  mode_t mask = umask(022);
  std::string secret = dir / "secret.bin";
  ASSERT_TRUE(save(secret, true));
  EXPECT_EQ(modeOf(secret), 0600u);
  std::string plain = dir / "plain.bin";
  ASSERT_TRUE(save(plain, false));
  EXPECT_EQ(modeOf(plain), 0644u);
  ASSERT_EQ(chmod(plain.c_str(), 0640), 0);
  ASSERT_TRUE(save(plain, false));
  EXPECT_EQ(modeOf(plain), 0640u) << "a save by rename keeps the existing mode";
  ASSERT_TRUE(save(plain, true));
  EXPECT_EQ(modeOf(plain), 0600u) << "a file that now holds a secret is narrowed to its owner";
  umask(mask);

  // The user's own files (followLink) keep a link they made; any other
  // file replaces a link at its name and leaves its target alone.
  std::string link = dir / "link.bin";
  ASSERT_EQ(symlink(plain.c_str(), link.c_str()), 0);
  ASSERT_TRUE(save(link, false));
  struct stat info;
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link is replaced";
  EXPECT_EQ(ReadWholeFile(plain), Bytes({4, 0}) + "data") << "from the save before";
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink(plain.c_str(), link.c_str()), 0);
  RecordFileOptions follow;
  follow.followLink = true;
  {
    auto file = TRecordFile::Open(link.c_str(), true, follow);
    ASSERT_TRUE(file);
    file->WriteText("user");
    ASSERT_TRUE(file->Close());
  }
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link survives the save";
  EXPECT_EQ(ReadWholeFile(plain), Bytes({4, 0}) + "user");

  ASSERT_EQ(chmod(plain.c_str(), 0400), 0);
  if (geteuid() != 0) {
    EXPECT_FALSE(save(plain, false)) << "a read-only target is not replaced";
  }
}

}  // namespace
}  // namespace qvl
