// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The script run in every document, frame and worker before its own
// scripts: it takes away the ways a page has to open a connection that the
// browser's request interception never sees (WebSocket, WebRTC,
// WebTransport), so that a page cannot reach an address the entry's rules
// refuse by asking for it on one of those. A WebSocket fails as a refused
// connection would (error, then close), so a page that does not expect the
// failure still goes on building itself; the others fail at once, as in a
// browser that lacks them, and no service worker is registered. The
// originals are not kept anywhere a page could reach them again.
namespace qvl {

inline constexpr const char kConnectionGuardScript[] = R"JS((() => {
  const g = globalThis;
  const put = (name, value) =>
      Object.defineProperty(g, name, {value, writable: true, configurable: true, enumerable: false});
  const fire = (target, event) => {
    const handler = target['on' + event.type];
    if (typeof handler === 'function') { try { handler.call(target, event); } catch (e) {} }
    target.dispatchEvent(event);
  };
  class WebSocket extends EventTarget {
    constructor(url, protocols) {
      super();
      let href;
      try { href = new URL(url, g.location && g.location.href).href; } catch (e) {
        throw new DOMException("Failed to construct 'WebSocket': The URL '" + url + "' is invalid.", 'SyntaxError');
      }
      Object.defineProperties(this, {
        url: {value: href, enumerable: true},
        protocol: {value: '', enumerable: true},
        extensions: {value: '', enumerable: true},
        bufferedAmount: {value: 0, enumerable: true},
      });
      this.binaryType = 'blob';
      this.readyState = 0;
      this.onopen = this.onmessage = this.onerror = this.onclose = null;
      setTimeout(() => {
        this.readyState = 3;
        fire(this, new Event('error'));
        const close = typeof CloseEvent === 'function'
            ? new CloseEvent('close', {code: 1006, reason: '', wasClean: false}) : new Event('close');
        fire(this, close);
      }, 0);
    }
    send() {
      if (this.readyState === 0)
        throw new DOMException("Failed to execute 'send' on 'WebSocket': Still in CONNECTING state.", 'InvalidStateError');
    }
    close() {}
  }
  ['CONNECTING', 'OPEN', 'CLOSING', 'CLOSED'].forEach((name, value) => {
    Object.defineProperty(WebSocket, name, {value});
    Object.defineProperty(WebSocket.prototype, name, {value});
  });
  put('WebSocket', WebSocket);
  const refusing = name => {
    const stub = function() {
      throw new DOMException("Failed to construct '" + name + "': not available here.", 'NotSupportedError');
    };
    Object.defineProperty(stub, 'name', {value: name});
    return stub;
  };
  for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCIceTransport', 'WebTransport',
                      'WebSocketStream']) {
    if (name in g) put(name, refusing(name));
  }
  // A service worker starts outside the page and before anything could
  // guard it: none is registered, as in a browser that has them turned off.
  if (g.ServiceWorkerContainer) {
    Object.defineProperty(g.ServiceWorkerContainer.prototype, 'register', {
      value: function register() {
        return Promise.reject(new DOMException(
            "Failed to register a ServiceWorker: not available here.", 'SecurityError'));
      },
      writable: true, configurable: true,
    });
  }
})();)JS";

}  // namespace qvl
