// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/type_extension.h"

#include <gtest/gtest.h>

#include <string>

namespace qvl {
namespace {

TEST(TypeExtensionOf, TheTypeElseTheOfferedNameSaysWhatAFileIs) {
  struct Case {
    const char* type;
    const char* disposition;
    const char* extension;
  } cases[] = {
      {"image/png", nullptr, "png"},
      {"IMAGE/JPEG; charset=binary", nullptr, "jpg"},
      {" image/svg+xml", nullptr, "svg"},
      {"text/css;charset=utf-8", nullptr, "css"},
      {"application/javascript", nullptr, "js"},
      {"font/woff2", nullptr, "woff2"},
      {"application/pdf", "attachment; filename=\"x.zip\"", "pdf"},
      {"application/x-7z-compressed", nullptr, "7z"},
      // Pages stay pages, whatever name they offer.
      {"text/html; charset=utf-8", "attachment; filename=\"x.pdf\"", ""},
      {"application/xhtml+xml", nullptr, ""},
      // An unknown type: the offered name decides.
      {"application/octet-stream", "attachment; filename=\"report.pdf\"", "pdf"},
      {nullptr, "inline; filename=Data.TAR.GZ", "gz"},
      {"application/octet-stream", "attachment; filename*=UTF-8''r%C3%A9sum%C3%A9.docx", "docx"},
      {"application/octet-stream", "attachment; filename=\"page.php\"", ""},
      {"application/octet-stream", "attachment; filename=\"a.b/../../x\"", ""},
      {"application/octet-stream", "attachment; filename=\"a.verylongext\"", ""},
      {"application/octet-stream", "attachment; filename=\"noextension\"", ""},
      {"application/octet-stream", "attachment", ""},
      {"application/octet-stream", nullptr, ""},
      {"imagepng", nullptr, ""},
      {"image/pngx", nullptr, ""},
  };
  for (const auto& c : cases) {
    char out[kTypeExtensionSize] = "stale";
    TypeExtensionOf(out, c.type, c.disposition);
    EXPECT_STREQ(out, c.extension) << (c.type != nullptr ? c.type : "(none)") << " / "
                                   << (c.disposition != nullptr ? c.disposition : "(none)");
  }
}

}  // namespace
}  // namespace qvl
