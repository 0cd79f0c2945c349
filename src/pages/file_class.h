// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File classes decided by the extension of an address's file name alone:
// 0 no extension, 1 page, 2 image, 3 audio, 4 video, 5 Java, 6 ActiveX,
// 7 plug-in, 8 program or archive, 9 document, 10 any other extension.

namespace qvl {

inline constexpr int kFileClassCount = 11;
inline constexpr int kImageClass = 2;

// The extension lists of classes 1 to 9, tested in this order.
inline constexpr const char* kPageExtensions = "htm;html;shtm;shtml;asp;ccs;php;xhtml;jsp;aspx;cfm;";
inline constexpr const char* kImageExtensions =
    "gif;jpg;jpeg;jpe;png;bmp;webp;svg;ico;avif;woff;woff2;ttf;otf;eot;";
inline constexpr const char* kAudioExtensions = "wav;au;snd;mid;mp3;ram;aiff;ogg;oga;opus;flac;m4a;";
inline constexpr const char* kVideoExtensions = "mov;avi;mpg;mp4;webm;ogv;m4v;";
inline constexpr const char* kJavaExtensions = "class;java;js;mjs;";
inline constexpr const char* kActiveXExtensions = "cab;inf;ocx;";
inline constexpr const char* kPluginExtensions = "spl;dpr;";
inline constexpr const char* kProgramExtensions = "exe;com;zip;";
inline constexpr const char* kDocumentExtensions = "doc;pdf;txt;";

// 0 to 10; the query and parameters of the address do not count.
[[nodiscard]] int FileClass(const char* address);

// Fonts go with the images: a page needs both to look as it should.
// Stylesheets have no class of their own (they count as "any other
// extension") but are admitted like pages, since a page needs them to
// look right whatever the entry's presets.
inline constexpr const char* kStylesheetExtension = "css";

// True when the address's file name ends in ".css" (any letter case).
bool IsStylesheetAddress(const char* address);

// Classes 0 and 1 are pages to be scanned; the others are stored as they are.
[[nodiscard]] constexpr bool IsPageClass(int fileClass) { return fileClass == 0 || fileClass == 1; }

}  // namespace qvl
