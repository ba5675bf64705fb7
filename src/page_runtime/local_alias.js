// The native handle under the window shell's global name, on the app's own
// pages only.
(function () {
  "use strict";
  if (window.__VESSA__) {
    return;
  }
  if (location.protocol === "vessa:" || location.hostname === "vessa.localhost") {
    window.__VESSA__ = window.__KEZO_NATIVE__;
  }
})();
