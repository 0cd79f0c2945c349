// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small site whose menu, links, image and index only its scripts name: a
// menu built from a data script, a link added after a timer, an image whose
// address a script puts together, and a JSON index read with fetch().
#include <string>
#include <vector>

#include "support/test_http_server.h"

namespace qvl::testing_support {

// The addresses (paths) only a browser running the scripts finds.
inline const std::vector<std::string> kScriptOnlyPaths = {"/one.html", "/two.html", "/later.html",
                                                          "/img/logo.png", "/data/index.json"};

inline Reply Typed(const std::string& type, const std::string& body) {
  return Reply::Status(200, {{"Content-Type", type}}, body);
}

inline void ServeScriptedSite(TestHttpServer& server) {
  server.Route("/index.html", Reply::Html(R"(<!doctype html>
<html><head><title>Scripted</title><script src="menudata.js"></script></head>
<body><nav id="menu"></nav><div id="later"></div><img id="pic" alt="logo"><ul id="found"></ul>
<script src="app.js"></script></body></html>
)"));
  server.Route("/menudata.js",
               Typed("text/javascript", R"(var menu = [["One", "one.html"], ["Two", "two.html"]];
)"));
  server.Route("/app.js", Typed("text/javascript", R"(
const nav = document.getElementById('menu');
for (const [text, href] of menu) {
  const a = document.createElement('a');
  a.href = href;
  a.textContent = text;
  nav.appendChild(a);
}
document.getElementById('pic').src = ['img', 'logo' + '.png'].join('/');
setTimeout(() => {
  const a = document.createElement('a');
  a.href = 'later' + '.html';
  a.textContent = 'Later';
  document.getElementById('later').appendChild(a);
}, 150);
fetch('data/' + 'index.json').then(r => r.json()).then(index => {
  for (const name of index.pages) {
    const li = document.createElement('li');
    li.textContent = name;
    document.getElementById('found').appendChild(li);
  }
});
)"));
  server.Route("/data/index.json", Typed("application/json", R"({"pages": ["alpha", "beta"]})"));
  // A real 1x1 PNG, so a browser draws it.
  static const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                       0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                       0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
                                       0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
                                       0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00,
                                       0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  server.Route("/img/logo.png",
               Typed("image/png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng)));
  for (const char* name : {"one", "two", "later"}) {
    server.Route(std::string("/") + name + ".html",
                 Reply::Html(std::string("<html><head><title>") + name + "</title></head><body><p>Page " +
                             name + "</p><a href=\"index.html\">Home</a></body></html>"));
  }
}

}  // namespace qvl::testing_support
