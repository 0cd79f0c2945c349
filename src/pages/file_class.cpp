#include "pages/file_class.h"

#include "common/ascii.h"
#include "pages/link_filter.h"
#include "url/url.h"

namespace qvl {

int FileClass(const char* address) {
  static constexpr const char* kListsInOrder[] = {
      kPageExtensions,    kImageExtensions,  kAudioExtensions,   kVideoExtensions,    kJavaExtensions,
      kActiveXExtensions, kPluginExtensions, kProgramExtensions, kDocumentExtensions,
  };
  char extension[kExtensionSize];
  if (!GetUrlExtension(address, extension)) return 0;
  int fileClass = 1;
  for (const char* list : kListsInOrder) {
    if (InExtensionList(list, extension)) return fileClass;
    ++fileClass;
  }
  return 10;
}

bool IsStylesheetAddress(const char* address) {
  char extension[kExtensionSize];
  return GetUrlExtension(address, extension) && EqualNoCase(extension, kStylesheetExtension);
}

}  // namespace qvl
