// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The script run in a page once its own scripts have settled: the addresses
// of its document's links, resolved by the browser, and when asked the
// document itself without its scripts (a copy that shows what the scripts
// built, and runs none of them).
namespace qvl {

inline constexpr const char kReadDocumentScript[] = R"JS((want => {
  const links = [];
  const add = v => { if (typeof v === 'string' && v !== '') links.push(v); };
  const resolve = v => { try { add(new URL(v, document.baseURI).href); } catch (e) {} };
  for (const e of document.querySelectorAll('a[href], area[href], link[href]')) resolve(e.getAttribute('href'));
  for (const e of document.querySelectorAll(
           'iframe[src], frame[src], img[src], source[src], script[src], embed[src], video[src], audio[src], track[src], input[src]'))
    resolve(e.getAttribute('src'));
  for (const e of document.querySelectorAll('img[srcset], source[srcset]'))
    for (const part of e.getAttribute('srcset').split(',')) resolve(part.trim().split(/\s+/)[0]);
  for (const e of document.querySelectorAll('video[poster]')) resolve(e.getAttribute('poster'));
  let html = '';
  if (want) {
    const root = document.documentElement.cloneNode(true);
    for (const s of root.querySelectorAll('script')) s.remove();
    for (const e of root.querySelectorAll('*'))
      for (const a of [...e.attributes]) {
        if (a.name.startsWith('on') || /^\s*javascript:/i.test(a.value)) e.removeAttribute(a.name);
      }
    const type = document.doctype ? new XMLSerializer().serializeToString(document.doctype) + '\n' : '';
    html = type + root.outerHTML;
  }
  return {links: links.slice(0, 200000), html};
}))JS";

}  // namespace qvl
