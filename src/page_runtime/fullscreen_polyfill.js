// Element fullscreen on top of the window's own fullscreen: the window goes
// fullscreen first, and only once it did is the element laid over the whole
// viewport, so a refused request leaves the page as it was.
(function () {
  "use strict";
  if (window.__KEZO_FULLSCREEN_POLYFILL__) {
    return;
  }
  if (
    /^Mac/.test(navigator.platform || "") &&
    (document.fullscreenEnabled || document.webkitFullscreenEnabled)
  ) {
    return;
  }
  window.__KEZO_FULLSCREEN_POLYFILL__ = true;

  var STYLE_ID = "kezo-fullscreen-style";
  var ACTIVE_CLASS = "kezo-fullscreen-active";
  var ELEMENT_CLASS = "kezo-fullscreen-element";
  var MONITOR_MS = 500;
  var SAVED_PROPERTIES = [
    "position",
    "top",
    "left",
    "width",
    "height",
    "max-width",
    "max-height",
    "margin",
    "padding",
    "z-index",
    "background",
    "object-fit"
  ];
  var STYLE =
    "body." + ACTIVE_CLASS + "{overflow:hidden!important;}" +
    "." + ELEMENT_CLASS + "{position:fixed!important;top:0!important;left:0!important;" +
    "width:100vw!important;height:100vh!important;max-width:100vw!important;" +
    "max-height:100vh!important;margin:0!important;padding:0!important;" +
    "z-index:2147483647!important;background:#000!important;object-fit:contain!important;}" +
    "." + ELEMENT_CLASS + ":not(html):not(body) video{width:100%!important;" +
    "height:100%!important;object-fit:contain!important;}";

  var currentWindow = null;
  var fullscreenElement = null;
  var actualFullscreenElement = null;
  var savedStyle = null;
  var formerParent = null;
  var formerNextSibling = null;
  var wasInBody = false;
  var monitorTimer = null;

  function isInDocument(node) {
    return typeof node.isConnected === "boolean"
      ? node.isConnected
      : document.documentElement.contains(node);
  }

  function saveStyle(element) {
    var saved = {};
    for (var i = 0; i < SAVED_PROPERTIES.length; i++) {
      var name = SAVED_PROPERTIES[i];
      saved[name] = {
        value: element.style.getPropertyValue(name),
        priority: element.style.getPropertyPriority(name)
      };
    }
    return saved;
  }

  // Only what changed is written, so an untouched shorthand such as
  // `background` never wipes the longhands the page set itself.
  function restoreStyle(element, saved) {
    for (var i = 0; i < SAVED_PROPERTIES.length; i++) {
      var name = SAVED_PROPERTIES[i];
      var before = saved[name];
      if (
        element.style.getPropertyValue(name) === before.value &&
        element.style.getPropertyPriority(name) === before.priority
      ) {
        continue;
      }
      if (before.value) {
        element.style.setProperty(name, before.value, before.priority);
      } else {
        element.style.removeProperty(name);
      }
    }
  }

  function dispatchChange(element) {
    var names = ["fullscreenchange", "webkitfullscreenchange"];
    for (var i = 0; i < names.length; i++) {
      document.dispatchEvent(new Event(names[i], { bubbles: true }));
      if (element) {
        element.dispatchEvent(new Event(names[i], { bubbles: true }));
      }
    }
  }

  function stopMonitor() {
    if (monitorTimer !== null) {
      clearTimeout(monitorTimer);
      monitorTimer = null;
    }
  }

  // The user may leave the window's fullscreen another way (the window
  // manager); the element then leaves too.
  function startMonitor() {
    stopMonitor();
    monitorTimer = setTimeout(function tick() {
      monitorTimer = setTimeout(tick, MONITOR_MS);
      var watched = fullscreenElement;
      Promise.resolve(currentWindow.isFullscreen()).then(
        function (isFullscreen) {
          if (watched && watched === fullscreenElement && !isFullscreen) {
            leave().catch(function () {});
          }
        },
        function () {}
      );
    }, MONITOR_MS);
  }

  // Takes the element out of fullscreen on the page side only and gives it.
  function restoreElement() {
    var element = fullscreenElement;
    stopMonitor();
    element.classList.remove(ELEMENT_CLASS);
    if (document.body) {
      document.body.classList.remove(ACTIVE_CLASS);
    }
    restoreStyle(element, savedStyle);
    // Back into its former parent only while that is in the page; a parent
    // the page removed meanwhile would take the element out of the page.
    if (!wasInBody && formerParent && isInDocument(formerParent)) {
      if (formerNextSibling && formerNextSibling.parentNode === formerParent) {
        formerParent.insertBefore(element, formerNextSibling);
      } else {
        formerParent.appendChild(element);
      }
    }
    fullscreenElement = null;
    actualFullscreenElement = null;
    savedStyle = null;
    formerParent = null;
    formerNextSibling = null;
    wasInBody = false;
    return element;
  }

  function layOver(element) {
    fullscreenElement = element;
    actualFullscreenElement = element;
    savedStyle = saveStyle(element);
    var body = document.body;
    wasInBody =
      element === document.documentElement || element === body || element.parentNode === body;
    if (!wasInBody) {
      formerParent = element.parentNode;
      formerNextSibling = element.nextSibling;
    }
    element.classList.add(ELEMENT_CLASS);
    if (body) {
      body.classList.add(ACTIVE_CLASS);
      // At the end of the body it escapes the clipping and stacking of its
      // ancestors; its whole subtree, controls and overlays, moves with it.
      if (!wasInBody) {
        body.appendChild(element);
      }
    }
  }

  function enter(element) {
    return Promise.resolve(currentWindow.setFullscreen(true)).then(function () {
      // One element at a time: a newer request first puts the older one back;
      // the window stays fullscreen.
      if (fullscreenElement) {
        restoreElement();
      }
      layOver(element);
      startMonitor();
      dispatchChange(element);
    });
  }

  function leave() {
    if (!fullscreenElement) {
      return Promise.resolve();
    }
    var element = restoreElement();
    return Promise.resolve(currentWindow.setFullscreen(false)).then(function () {
      dispatchChange(element);
    });
  }

  function define(target, name, descriptor) {
    try {
      descriptor.configurable = true;
      Object.defineProperty(target, name, descriptor);
    } catch (error) {
      // A page that froze the property keeps it.
    }
  }

  function install() {
    var request = {
      writable: true,
      value: function () {
        return enter(this);
      }
    };
    define(Element.prototype, "requestFullscreen", request);
    define(Element.prototype, "webkitRequestFullscreen", request);
    define(Element.prototype, "webkitRequestFullScreen", request);
    var exit = { writable: true, value: leave };
    define(document, "exitFullscreen", exit);
    define(document, "webkitExitFullscreen", exit);
    define(document, "webkitCancelFullScreen", exit);
    var enabled = {
      get: function () {
        return true;
      }
    };
    define(document, "fullscreenEnabled", enabled);
    define(document, "webkitFullscreenEnabled", enabled);
    var current = {
      get: function () {
        return fullscreenElement;
      }
    };
    define(document, "fullscreenElement", current);
    define(document, "webkitFullscreenElement", current);
    define(document, "webkitCurrentFullScreenElement", current);

    document.addEventListener(
      "keydown",
      function (event) {
        if (event.defaultPrevented || event.key !== "Escape" || !fullscreenElement) {
          return;
        }
        leave().catch(function () {});
      },
      true
    );
  }

  function addStyle() {
    if (document.getElementById(STYLE_ID)) {
      return;
    }
    if (typeof window.__KEZO_INJECT_STYLE__ === "function") {
      window.__KEZO_INJECT_STYLE__(STYLE, STYLE_ID);
      return;
    }
    var style = document.createElement("style");
    style.id = STYLE_ID;
    style.textContent = STYLE;
    document.head.appendChild(style);
  }

  // At document start neither the head nor, in some set-ups, the native
  // handle exists yet.
  function start() {
    var native = window.__KEZO_NATIVE__;
    if (!native || !native.window || !document.head) {
      setTimeout(start, 100);
      return;
    }
    currentWindow = native.window.getCurrentWindow();
    addStyle();
    install();
  }

  start();
})();
