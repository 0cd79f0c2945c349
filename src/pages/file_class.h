#pragma once
// File classes decided by the extension of an address's file name alone:
// 0 no extension, 1 page, 2 image, 3 audio, 4 video, 5 Java, 6 ActiveX,
// 7 plug-in, 8 program or archive, 9 document, 10 any other extension.

namespace qvl {

inline constexpr int kFileClassCount = 11;

// The extension lists of classes 1 to 9, tested in this order.
inline constexpr const char* kPageExtensions = "htm;html;shtm;shtml;asp;ccs;";
inline constexpr const char* kImageExtensions = "gif;jpg;jpeg;jpe;png;bmp;";
inline constexpr const char* kAudioExtensions = "wav;au;snd;mid;mp3;ram;aiff;";
inline constexpr const char* kVideoExtensions = "mov;avi;mpg;";
inline constexpr const char* kJavaExtensions = "class;java;js;";
inline constexpr const char* kActiveXExtensions = "cab;inf;ocx;";
inline constexpr const char* kPluginExtensions = "spl;dpr;";
inline constexpr const char* kProgramExtensions = "exe;com;zip;";
inline constexpr const char* kDocumentExtensions = "doc;pdf;txt;";

// 0 to 10; the query and parameters of the address do not count.
[[nodiscard]] int FileClass(const char* address);

// Classes 0 and 1 are pages to be scanned; the others are stored as they are.
[[nodiscard]] constexpr bool IsPageClass(int fileClass) { return fileClass == 0 || fileClass == 1; }

}  // namespace qvl
