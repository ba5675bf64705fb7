// The native handle under the window shell's global name, for user scripts
// written against that name.
(function () {
  "use strict";
  if (!window.__VESSA__) {
    window.__VESSA__ = window.__KEZO_NATIVE__;
  }
})();
