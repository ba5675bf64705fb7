// The page's event handling in the top frame: link routing, the browser keys
// and zoom, downloads and the context menu, and the receiver of links that
// subframes hand over.
(function () {
  "use strict";
  if (window.__kezoPageEvents) {
    return;
  }
  Object.defineProperty(window, "__kezoPageEvents", { value: true });

  // ---- platform and language tests, shared with the later scripts

  function getDesktopPlatform() {
    var data = navigator.userAgentData;
    return (data && data.platform) || navigator.platform || navigator.userAgent;
  }

  function isNonMacDesktop() {
    return /win|linux/i.test(getDesktopPlatform() || "");
  }

  function hasImmersiveHeader(config) {
    var settings = config || window.kezoConfig || {};
    if (/mac/i.test(getDesktopPlatform() || "")) {
      return settings.hide_title_bar === true;
    }
    return settings.hide_window_decorations === true;
  }

  function getUserLanguage() {
    return navigator.language || navigator.userLanguage;
  }

  function isChineseLanguage(language) {
    var text = language === undefined ? getUserLanguage() : language;
    if (!text) {
      return false;
    }
    return text.indexOf("zh") === 0 || /CN|TW|HK/.test(text);
  }

  window.getDesktopPlatform = getDesktopPlatform;
  window.isNonMacDesktop = isNonMacDesktop;
  window.hasImmersiveHeader = hasImmersiveHeader;
  window.getUserLanguage = getUserLanguage;
  window.isChineseLanguage = isChineseLanguage;

  // ---- frame-link receiver: set up at once, a subframe may hand over a
  // link before the page's link handling exists

  var FRAME_LINK_TYPE = "kezo:frame-external-link";
  var EXTERNAL_SCHEMES = ["http:", "https:", "mailto:", "tel:"];

  // Links wait in the queue until the routing installs openFrameLink.
  var openFrameLink = null;
  var pendingFrameLinks = [];

  function isDescendantFrame(source, root) {
    var frames = root.frames;
    for (var i = 0; i < frames.length; i++) {
      var frame = frames[i];
      if (frame === source || isDescendantFrame(source, frame)) {
        return true;
      }
    }
    return false;
  }

  function routeFrameLink(source, text) {
    try {
      // Checked at delivery too: a frame removed meanwhile no longer counts.
      if (!isDescendantFrame(source, window)) {
        return;
      }
      var url = new URL(text);
      if (EXTERNAL_SCHEMES.indexOf(url.protocol) < 0) {
        return;
      }
      if (openFrameLink) {
        openFrameLink(url.href);
      } else {
        pendingFrameLinks.push({ source: source, address: url.href });
      }
    } catch (error) {
      console.error("[Kezo] Failed to route frame link:", error);
    }
  }

  window.addEventListener("message", function (event) {
    var data = event.data;
    if (!data || data.type !== FRAME_LINK_TYPE || typeof data.url !== "string") {
      return;
    }
    if (!event.source || event.source === window.top) {
      return;
    }
    routeFrameLink(event.source, data.url);
  });

  window.addEventListener("pagehide", function () {
    pendingFrameLinks = [];
  });

  function installOpenFrameLink(open) {
    openFrameLink = open;
    var queued = pendingFrameLinks;
    pendingFrameLinks = [];
    for (var i = 0; i < queued.length; i++) {
      routeFrameLink(queued[i].source, queued[i].address);
    }
  }

  // ---- page notifications and badge: in place before any page script
  // runs, so that the page's feature tests find them

  (function installNotifications() {
    var native = window.__KEZO_NATIVE__;
    if (
      !native ||
      !native.core ||
      typeof native.core.invoke !== "function" ||
      typeof EventTarget !== "function" ||
      typeof Event !== "function"
    ) {
      return;
    }

    var MAX_TRACKED_NOTIFICATIONS = 200;
    var FOCUS_CLICK_WINDOW_MS = 60000;
    var MAX_BADGE_COUNT = 99999;
    var EVENT_TYPES = ["click", "close", "show", "error"];

    var permVal = "granted";
    var pageManagedBadge = false;
    var autoBadgeActive = false;
    var liveNotifications = new Map();
    var notifSeq = 0;
    var pendingFocusClick = null;
    var interactionSeq = 0;
    // Per notification: its id, event handlers and what was true when raised.
    var internals = new WeakMap();

    function invoke(command, args) {
      return native.core.invoke(command, args);
    }

    // The engine's plain event-target constructor, where it is usable;
    // otherwise notifications are document fragments underneath, so that
    // `event.target` is still the notification.
    var eventTargetUsable = (function () {
      try {
        new EventTarget();
        return true;
      } catch (error) {
        return false;
      }
    })();

    function dispatch(notification, type) {
      notification.dispatchEvent(new Event(type));
    }

    function textOr(value, fallback) {
      return value === undefined || value === null ? fallback : String(value);
    }

    function withdraw(id) {
      Promise.resolve()
        .then(function () {
          return invoke("close_notification", { id: id });
        })
        .catch(function (error) {
          console.warn("[Kezo] Failed to withdraw notification:", error);
        });
    }

    function sendBadge(command, args) {
      return Promise.resolve()
        .then(function () {
          return invoke(command, args || {});
        })
        .then(ignore, ignore);
    }

    function incrementAutoBadge() {
      if (pageManagedBadge) {
        return;
      }
      autoBadgeActive = true;
      sendBadge("increment_dock_badge");
    }

    function clearAutoBadge() {
      if (pageManagedBadge || !autoBadgeActive) {
        return;
      }
      autoBadgeActive = false;
      sendBadge("clear_dock_badge");
    }

    function closeNotification(notification) {
      var state = internals.get(notification);
      if (!state || liveNotifications.get(state.id) !== notification) {
        return;
      }
      liveNotifications.delete(state.id);
      if (pendingFocusClick && pendingFocusClick.id === state.id) {
        pendingFocusClick = null;
      }
      withdraw(state.id);
      // In a later task: a close handler that raises a new notification with
      // the same tag must not run inside the constructor replacing this one.
      setTimeout(function () {
        dispatch(notification, "close");
      }, 0);
    }

    function fillFields(notification, title, options) {
      var icon = textOr(options.icon, "");
      if (icon.charAt(0) === "/") {
        icon = location.origin + icon;
      }
      notification.title = textOr(title, "");
      notification.body = textOr(options.body, "");
      notification.tag = textOr(options.tag, "");
      notification.data = options.data === undefined ? null : options.data;
      notification.dir = textOr(options.dir, "auto");
      notification.lang = textOr(options.lang, "");
      notification.silent = options.silent === undefined ? false : !!options.silent;
      notification.requireInteraction =
        options.requireInteraction === undefined ? false : !!options.requireInteraction;
      notification.timestamp = options.timestamp === undefined ? Date.now() : options.timestamp;
      notification.icon = icon;
    }

    function onSent(notification, state, outcome) {
      if (liveNotifications.get(state.id) !== notification) {
        // Closed or replaced while the desktop was showing it.
        withdraw(state.id);
        return;
      }
      var unseen = interactionSeq === state.interactionAtRaise;
      if (outcome && outcome.suppressed === true) {
        liveNotifications.delete(state.id);
        if (unseen && !pageManagedBadge) {
          autoBadgeActive = true;
        }
        return;
      }
      if (
        unseen &&
        state.seq === notifSeq &&
        state.background &&
        !(outcome && outcome.nativeClick === true)
      ) {
        pendingFocusClick = { id: state.id, time: state.raisedAt };
      }
      dispatch(notification, "show");
      if (unseen) {
        incrementAutoBadge();
      }
    }

    function raise(notification, title, options) {
      fillFields(notification, title, options || {});
      notifSeq += 1;
      var id = "kezo-" + notifSeq + "-" + Math.random().toString(36).slice(2, 10);
      var state = {
        id: id,
        handlers: {},
        background: typeof document.hasFocus === "function" ? !document.hasFocus() : true,
        raisedAt: Date.now(),
        interactionAtRaise: interactionSeq,
        seq: notifSeq
      };
      internals.set(notification, state);

      if (notification.tag) {
        liveNotifications.forEach(function (other) {
          if (other.tag === notification.tag) {
            closeNotification(other);
          }
        });
      }
      liveNotifications.set(id, notification);
      while (liveNotifications.size > MAX_TRACKED_NOTIFICATIONS) {
        closeNotification(liveNotifications.values().next().value);
      }
      // Replies may come in any order: none may act on an older focus click.
      pendingFocusClick = null;

      var params = {
        id: id,
        title: notification.title,
        body: notification.body,
        icon: notification.icon,
        silent: notification.silent
      };
      Promise.resolve()
        .then(function () {
          return invoke("send_notification", { params: params });
        })
        .then(
          function (outcome) {
            onSent(notification, state, outcome);
          },
          function () {
            if (liveNotifications.get(id) === notification) {
              liveNotifications.delete(id);
              dispatch(notification, "error");
            }
          }
        );
    }

    function KezoNotification(title, options) {
      if (!new.target) {
        throw new TypeError(
          "Failed to construct 'Notification': Please use the 'new' operator."
        );
      }
      var notification = eventTargetUsable
        ? Reflect.construct(EventTarget, [], new.target)
        : Object.setPrototypeOf(document.createDocumentFragment(), new.target.prototype);
      raise(notification, title, options);
      return notification;
    }
    Object.setPrototypeOf(
      KezoNotification.prototype,
      eventTargetUsable ? EventTarget.prototype : DocumentFragment.prototype
    );

    Object.defineProperty(KezoNotification.prototype, "close", {
      configurable: true,
      writable: true,
      value: function () {
        closeNotification(this);
      }
    });
    EVENT_TYPES.forEach(function (type) {
      Object.defineProperty(KezoNotification.prototype, "on" + type, {
        configurable: true,
        enumerable: true,
        get: function () {
          var state = internals.get(this);
          return (state && state.handlers[type]) || null;
        },
        set: function (handler) {
          var state = internals.get(this);
          if (!state) {
            return;
          }
          if (state.handlers[type]) {
            this.removeEventListener(type, state.handlers[type]);
            delete state.handlers[type];
          }
          if (typeof handler === "function") {
            state.handlers[type] = handler;
            this.addEventListener(type, handler);
          }
        }
      });
    });
    Object.defineProperty(KezoNotification, "permission", {
      configurable: true,
      enumerable: true,
      get: function () {
        return permVal;
      },
      set: function (value) {
        permVal = value;
      }
    });
    KezoNotification.requestPermission = function (callback) {
      if (typeof callback === "function") {
        callback(permVal);
      }
      return Promise.resolve(permVal);
    };

    function defineOn(target, name, value) {
      try {
        Object.defineProperty(target, name, { configurable: true, writable: true, value: value });
      } catch (error) {
        // A page that froze it keeps its own.
      }
    }

    defineOn(window, "Notification", KezoNotification);
    defineOn(window, "__kezoNotificationClick", function (id) {
      var notification = liveNotifications.get(id);
      if (notification) {
        dispatch(notification, "click");
      }
    });

    // This platform reports no notification clicks: a return to the window
    // soon after a notification arrived in the background counts as its click.
    window.addEventListener("focus", function () {
      interactionSeq += 1;
      var pending = pendingFocusClick;
      pendingFocusClick = null;
      if (!pending || Date.now() - pending.time > FOCUS_CLICK_WINDOW_MS) {
        return;
      }
      var notification = liveNotifications.get(pending.id);
      if (notification) {
        dispatch(notification, "click");
      }
    });
    // Once the user is reading the page a later focus is a switch of
    // application, not a click on a notification.
    function onInteraction() {
      interactionSeq += 1;
      pendingFocusClick = null;
      clearAutoBadge();
    }
    document.addEventListener("click", onInteraction, true);
    document.addEventListener("keydown", onInteraction, true);

    defineOn(navigator, "setAppBadge", function (count) {
      if (count === undefined) {
        pageManagedBadge = true;
        autoBadgeActive = false;
        return sendBadge("set_dock_badge_label", { label: "\u2022" });
      }
      if (typeof count !== "number" || !isFinite(count)) {
        return Promise.reject(new TypeError("Badge count must be a finite number."));
      }
      var whole = Math.floor(count);
      if (whole <= 0) {
        pageManagedBadge = false;
        autoBadgeActive = false;
        return sendBadge("clear_dock_badge");
      }
      pageManagedBadge = true;
      autoBadgeActive = false;
      return sendBadge("set_dock_badge", { count: Math.min(whole, MAX_BADGE_COUNT) });
    });
    defineOn(navigator, "clearAppBadge", function () {
      pageManagedBadge = false;
      autoBadgeActive = false;
      return sendBadge("clear_dock_badge");
    });
  })();

  // ---- everything else starts once the document is parsed

  var DOWNLOADABLE_FILE_EXTENSIONS = [].concat(
    // documents
    ["pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "rtf", "odt", "ods", "odp", "pages"],
    ["numbers", "key", "epub", "mobi"],
    // archives
    ["zip", "rar", "7z", "tar", "gz", "gzip", "bz2", "xz", "lzma", "deb", "rpm", "pkg", "msi", "exe"],
    ["dmg", "apk", "ipa"],
    // data, scripts, fonts, design
    ["csv", "sql", "db", "sqlite", "sh", "bat", "ps1", "ttf", "otf", "woff", "woff2", "eot"],
    ["ai", "psd", "sketch", "fig", "xd"],
    // system
    ["iso", "img", "bin", "torrent", "jar", "war", "indd", "fla", "swf", "raw"]
  );
  var PREVIEWABLE_MEDIA_EXTENSIONS = [
    "png", "jpg", "jpeg", "gif", "webp", "svg", "bmp", "tiff", "tif", "avif", "heic", "heif",
    "mp4", "webm", "mov", "m4v", "mkv", "avi", "ogv", "mp3", "wav", "ogg", "flac", "aac", "m4a"
  ];
  // Broader folder words are common roots of single-page applications.
  var DOWNLOAD_PATH_PATTERNS = ["/download/"];
  var APPLE_SIGN_IN_HOST = "appleid.apple.com";
  var CLIPBOARD_PASTE_FALLBACK_TTL_MS = 5000;
  var NON_TEXT_INPUT_TYPES = ["button", "checkbox", "color", "file", "hidden", "image", "radio", "range", "reset", "submit"];

  var MENU_TEXTS = {
    en: {
      image: "Download Image",
      video: "Download Video",
      file: "Download File",
      copy: "Copy Address",
      open: "Open in Browser"
    },
    zh: {
      image: "下载图片",
      video: "下载视频",
      file: "下载文件",
      copy: "复制地址",
      open: "浏览器打开"
    }
  };
  var MENU_THEMES = {
    dark: {
      background: "#2d2d2d",
      border: "1px solid #404040",
      color: "#ffffff",
      shadow: "0 4px 16px rgba(0, 0, 0, 0.4)",
      hover: "#404040"
    },
    light: {
      background: "#ffffff",
      border: "1px solid #e0e0e0",
      color: "#333333",
      shadow: "0 4px 16px rgba(0, 0, 0, 0.15)",
      hover: "#d0d0d0"
    }
  };
  var MENU_CONFIG = {
    id: "kezo-context-menu",
    menu: {
      position: "fixed",
      padding: "4px 0",
      minWidth: "120px",
      borderRadius: "6px",
      fontSize: "13px",
      fontFamily: "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif",
      zIndex: "999999",
      userSelect: "none",
      webkitUserSelect: "none"
    },
    item: {
      padding: "8px 16px",
      lineHeight: "1.2",
      borderRadius: "3px",
      margin: "2px 4px",
      whiteSpace: "nowrap",
      fontWeight: "400",
      transition: "background-color 0.1s ease",
      cursor: "pointer",
      border: "none"
    }
  };

  function ignore() {}

  function isSpecialUrl(url) {
    var text = String(url);
    return text.indexOf("blob") === 0 || text.indexOf("data") === 0;
  }

  function shouldBypassKezoLinkHandling(raw) {
    var text = String(raw).trim().toLowerCase();
    return text.indexOf("javascript:") === 0 || text.indexOf("#") === 0;
  }

  function withoutQuery(url) {
    return url.protocol + "//" + url.host + url.pathname;
  }

  document.addEventListener("DOMContentLoaded", function () {
    var native = window.__KEZO_NATIVE__;
    var invoke = native.core.invoke;
    var appWindow = native.window.getCurrentWindow();
    var config = window.kezoConfig || {};
    var forceInternalNavigation = config.force_internal_navigation === true;
    var matchesInternalUrl = createInternalUrlMatcher(config.internal_url_regex);
    var originalWindowOpen = window.open;
    var pendingBlankLink = null;
    var transientDownloadAnchors = new WeakSet();

    function isInternalUrl(address) {
      return matchesInternalUrl(address, location.href);
    }

    function newWindowWanted() {
      return !!(window.kezoConfig && window.kezoConfig.new_window);
    }

    function openOriginal(url, name, specs) {
      return originalWindowOpen.call(window, url, name, specs);
    }

    // ---- drag strip and keys

    function startDragging() {
      appWindow.startDragging().catch(ignore);
    }

    function addDragStrip() {
      if (!document.getElementById("kezo-top-dom") && hasImmersiveHeader()) {
        var strip = document.createElement("div");
        strip.id = "kezo-top-dom";
        document.body.appendChild(strip);
      }
      var element = document.getElementById("kezo-top-dom");
      if (!element) {
        return;
      }
      element.addEventListener("touchstart", startDragging);
      element.addEventListener("mousedown", function (event) {
        event.preventDefault();
        // The second press of a double click is the fullscreen toggle's.
        if (event.buttons === 1 && event.detail !== 2) {
          startDragging();
        }
      });
      element.addEventListener("dblclick", function () {
        toggleNativeFullscreen(appWindow);
      });
    }

    function nativeNavigate(action) {
      function fallBack() {
        if (action === "reload") {
          location.reload();
        } else if (action === "back") {
          history.back();
        } else if (action === "forward") {
          history.forward();
        }
      }
      if (!native || !native.core || typeof native.core.invoke !== "function") {
        fallBack();
        return;
      }
      native.core.invoke("webview_navigate", { action: action }).catch(fallBack);
    }

    function toggleNativeFullscreen(target) {
      target
        .isFullscreen()
        .then(function (fullscreen) {
          var element = document.fullscreenElement || document.webkitFullscreenElement;
          var exit = document.exitFullscreen || document.webkitExitFullscreen;
          if (element && typeof exit === "function") {
            return exit.call(document);
          }
          return target.setFullscreen(!fullscreen);
        })
        .catch(function (error) {
          console.warn("[Kezo] Failed to toggle native fullscreen:", error);
        });
    }

    function zoomNumber(zoom) {
      var percent = parseFloat(String(zoom));
      return isFinite(percent) ? percent : 100;
    }

    function setZoom(zoom) {
      var percent = zoomNumber(zoom);
      if (native) {
        invoke("set_zoom", { percent: percent }).catch(ignore);
      }
      localStorage.setItem("htmlZoom", percent + "%");
    }

    function storedZoom() {
      return zoomNumber(localStorage.getItem("htmlZoom") || "100%");
    }

    function zoomIn() {
      setZoom(Math.min(storedZoom() + 10, 200));
    }

    function zoomOut() {
      setZoom(Math.max(storedZoom() - 10, 30));
    }

    function setDefaultZoom() {
      try {
        var stored = localStorage.getItem("htmlZoom");
        if (stored) {
          setZoom(stored);
        } else if (config.zoom && config.zoom !== 100) {
          setZoom(config.zoom + "%");
        }
      } catch (error) {
        console.log("[Kezo] Failed to restore the zoom:", error);
      }
    }

    function copyWithTextarea(text) {
      var area = document.createElement("textarea");
      area.value = text;
      area.readOnly = true;
      area.style.position = "fixed";
      area.style.top = "0";
      area.style.left = "0";
      area.style.opacity = "0";
      document.body.appendChild(area);
      area.select();
      document.execCommand("copy");
      area.remove();
    }

    function copyPageAddress() {
      var text = location.href;
      if (!navigator.clipboard || typeof navigator.clipboard.writeText !== "function") {
        copyWithTextarea(text);
        return;
      }
      navigator.clipboard.writeText(text).catch(function () {
        copyWithTextarea(text);
      });
    }

    function ctrlAlone(event) {
      return event.ctrlKey && !event.shiftKey && !event.altKey && !event.metaKey;
    }

    function onFullscreenKey(event) {
      if (event.key !== "F11" || !event.isTrusted || event.repeat || !appWindow) {
        return;
      }
      event.preventDefault();
      event.stopImmediatePropagation();
      toggleNativeFullscreen(appWindow);
    }

    // In the bubble phase, so a key the page handled (an editor deleting a
    // word on Ctrl+W) is left alone.
    function onWindowKey(event) {
      if (event.defaultPrevented || event.repeat) {
        return;
      }
      if (ctrlAlone(event)) {
        var key = String(event.key).toLowerCase();
        if (key === "w") {
          appWindow.close().catch(ignore);
        } else if (key === "q") {
          invoke("quit_app").catch(ignore);
        } else if (key === "l") {
          copyPageAddress();
        }
        return;
      }
      if (event.altKey && !event.ctrlKey && !event.shiftKey && !event.metaKey) {
        if (event.key === "ArrowLeft") {
          nativeNavigate("back");
        } else if (event.key === "ArrowRight") {
          nativeNavigate("forward");
        }
      }
    }

    var KEYUP_ACTIONS = {
      "[": function () {
        nativeNavigate("back");
      },
      "]": function () {
        nativeNavigate("forward");
      },
      "-": zoomOut,
      "=": zoomIn,
      "+": zoomIn,
      0: function () {
        setZoom("100%");
      },
      // Lower case only: Ctrl+Shift+R gives "R" and does nothing.
      r: function () {
        nativeNavigate("reload");
      },
      ArrowUp: function () {
        window.scrollTo(0, 0);
      },
      ArrowDown: function () {
        window.scrollTo(0, document.body.scrollHeight);
      }
    };

    function onKeyUp(event) {
      if (!event.ctrlKey || !Object.prototype.hasOwnProperty.call(KEYUP_ACTIONS, event.key)) {
        return;
      }
      KEYUP_ACTIONS[event.key]();
    }

    // ---- clipboard keys in editable fields

    var pasteFallback = null;
    var plainTextPaste = false;

    function isTextLikeInput(element) {
      if (!element || element.tagName !== "INPUT") {
        return false;
      }
      var type = String(element.getAttribute("type") || "text").toLowerCase();
      return NON_TEXT_INPUT_TYPES.indexOf(type) < 0;
    }

    function isEditable(element) {
      if (!element) {
        return false;
      }
      return element.tagName === "INPUT" || element.tagName === "TEXTAREA" || element.isContentEditable === true;
    }

    function canTakePaste(element) {
      if (!isEditable(element)) {
        return false;
      }
      if (isTextLikeInput(element) || element.tagName === "TEXTAREA") {
        return !element.disabled && !element.readOnly;
      }
      return element.isContentEditable === true;
    }

    function selectContents(element) {
      if (typeof element.select === "function") {
        element.select();
        return true;
      }
      if (element.isContentEditable) {
        window.getSelection().selectAllChildren(element);
        return true;
      }
      return false;
    }

    function hasSelectedText() {
      var selection = window.getSelection();
      return !!selection && String(selection) !== "";
    }

    function onClipboardKey(event) {
      if (!event.isTrusted || !ctrlAlone(event)) {
        return;
      }
      var focused = document.activeElement;
      var key = String(event.key).toLowerCase();
      if (key === "c") {
        if (isEditable(focused) || hasSelectedText()) {
          document.execCommand("copy");
          event.preventDefault();
        }
      } else if (key === "x") {
        if (isEditable(focused)) {
          document.execCommand("cut");
          event.preventDefault();
        }
      } else if (key === "v") {
        armPasteFallback(event, focused);
      } else if (key === "a") {
        if (isEditable(focused) && selectContents(focused)) {
          event.preventDefault();
        }
      }
    }

    // The engine's own paste runs first, so images and rich formats arrive
    // intact; the fallback only inserts text when no paste event came.
    function armPasteFallback(event, focused) {
      if (event.repeat) {
        if (pasteFallback && pasteFallback.element === focused) {
          pasteFallback.armedAt = Date.now();
        }
        return;
      }
      if (canTakePaste(focused)) {
        pasteFallback = { element: focused, armedAt: Date.now() };
      }
    }

    function insertIntoField(element, text) {
      if (document.execCommand("insertText", false, text)) {
        return;
      }
      if (!(isTextLikeInput(element) || element.tagName === "TEXTAREA") || typeof element.setRangeText !== "function") {
        return;
      }
      var start = element.selectionStart === null ? element.value.length : element.selectionStart;
      var end = element.selectionEnd === null ? element.value.length : element.selectionEnd;
      element.setRangeText(text, start, end, "end");
      element.dispatchEvent(new Event("input", { bubbles: true }));
    }

    function onPasteKeyUp(event) {
      if (!event.isTrusted || String(event.key).toLowerCase() !== "v") {
        return;
      }
      var armed = pasteFallback;
      pasteFallback = null;
      if (!armed || Date.now() - armed.armedAt > CLIPBOARD_PASTE_FALLBACK_TTL_MS) {
        return;
      }
      var element = armed.element;
      if (document.activeElement !== element || !canTakePaste(element)) {
        return;
      }
      if (!navigator.clipboard || typeof navigator.clipboard.readText !== "function") {
        return;
      }
      navigator.clipboard.readText().then(function (text) {
        if (text) {
          insertIntoField(element, text);
        }
      }, ignore);
    }

    function onPaste(event) {
      pasteFallback = null;
      if (!plainTextPaste) {
        return;
      }
      event.preventDefault();
      event.stopImmediatePropagation();
      var text = event.clipboardData && event.clipboardData.getData("text/plain");
      if (text) {
        document.execCommand("insertText", false, text);
      }
    }

    function triggerPasteAsPlainText() {
      plainTextPaste = true;
      document.execCommand("paste");
      setTimeout(function () {
        plainTextPaste = false;
      }, 100);
    }

    // An input method's Enter confirms a candidate: the page must not take
    // it for a submit, but the input method must still commit.
    function onComposingEnter(event) {
      if ((event.key === "Enter" && event.keyCode === 229) || event.key === "Process") {
        event.stopPropagation();
      }
    }

    function addKeyListeners() {
      if (!isNonMacDesktop()) {
        return;
      }
      if (config.disabled_web_shortcuts !== true) {
        document.addEventListener("keydown", onFullscreenKey, true);
        window.addEventListener("keydown", onWindowKey);
        document.addEventListener("keyup", onKeyUp);
      }
      document.addEventListener("keydown", onClipboardKey, true);
      document.addEventListener("paste", onPaste, true);
      document.addEventListener("keyup", onPasteKeyUp, true);
    }

    // ---- downloads

    function getExtension(url) {
      var path;
      try {
        path = new URL(url).pathname.toLowerCase();
      } catch (error) {
        return "";
      }
      var dot = path.lastIndexOf(".");
      return dot < 0 ? "" : path.slice(dot + 1);
    }

    function isPreviewableMedia(url) {
      return PREVIEWABLE_MEDIA_EXTENSIONS.indexOf(getExtension(url)) >= 0;
    }

    function isDownloadableFile(url) {
      if (isPreviewableMedia(url)) {
        return false;
      }
      var parsed;
      try {
        parsed = new URL(url);
      } catch (error) {
        return false;
      }
      if (parsed.searchParams.has("download") || parsed.searchParams.has("attachment")) {
        return true;
      }
      var path = parsed.pathname.toLowerCase();
      return (
        DOWNLOADABLE_FILE_EXTENSIONS.indexOf(getExtension(url)) >= 0 ||
        DOWNLOAD_PATH_PATTERNS.some(function (pattern) {
          return path.indexOf(pattern) >= 0;
        })
      );
    }

    function decodeFilenameSegment(segment) {
      var decoded;
      try {
        decoded = decodeURIComponent(segment);
      } catch (error) {
        return segment;
      }
      // A name that decodes to a path or to hidden characters stays encoded.
      return /[\\/:*?"<>|\p{Cc}\p{Cf}]/u.test(decoded) ? segment : decoded;
    }

    function guessImageExtension(text) {
      if (text.indexOf("data:image/") === 0) {
        var type = text.slice(11).split(/[;,]/)[0].split("+")[0];
        return type === "jpeg" ? "jpg" : type;
      }
      if (text.indexOf("jpg") >= 0 || text.indexOf("jpeg") >= 0) {
        return "jpg";
      }
      var known = ["png", "gif", "webp", "svg"];
      for (var i = 0; i < known.length; i++) {
        if (text.indexOf(known[i]) >= 0) {
          return known[i];
        }
      }
      return "png";
    }

    function generatedName(extension) {
      return "image-" + new Date().toISOString().replace(/[:.]/g, "-") + "." + extension;
    }

    function getFilenameFromUrl(url) {
      var parsed;
      try {
        parsed = new URL(url);
      } catch (error) {
        return generatedName("png");
      }
      var path = parsed.pathname;
      var name = decodeFilenameSegment(path.slice(path.lastIndexOf("/") + 1));
      if (name && name.indexOf(".") >= 0) {
        return name;
      }
      return generatedName(guessImageExtension(String(url)));
    }

    function showDownloadError(filename) {
      var chinese = isChineseLanguage();
      var message = (chinese ? "下载失败: " : "Download failed: ") + filename;
      var Notice = window.Notification;
      if (Notice && Notice.permission === "granted") {
        new Notice(chinese ? "下载错误" : "Download Error", { body: message });
        return;
      }
      console.error("[Kezo] " + message);
    }

    function triggerNativeDownload(url, filename) {
      var anchor = document.createElement("a");
      anchor.href = url;
      anchor.download = filename || "";
      anchor.style.display = "none";
      transientDownloadAnchors.add(anchor);
      document.body.appendChild(anchor);
      anchor.click();
      anchor.remove();
    }

    function sameOrigin(url) {
      try {
        return new URL(url, location.href).origin === location.origin;
      } catch (error) {
        return false;
      }
    }

    // The permission tables grant the command to the app's own pages only;
    // elsewhere the engine saves the file instead.
    var NOT_ALLOWED = /^(Command )?download_file not allowed\b/;

    function downloadFile(url, filename) {
      if (window.kezoNativeDownloads === true && (isSpecialUrl(url) || sameOrigin(url))) {
        triggerNativeDownload(url, filename);
        return Promise.resolve();
      }
      var params = {
        url: url,
        filename: filename,
        language: getUserLanguage(),
        user_agent: navigator.userAgent,
        page_url: location.href
      };
      return invoke("download_file", { params: params }).then(ignore, function (error) {
        if (NOT_ALLOWED.test(String(error))) {
          triggerNativeDownload(url, filename);
          return;
        }
        console.error("[Kezo] Failed to download file:", filename, error);
        showDownloadError(filename);
      });
    }

    function isDownloadLink(anchor, address) {
      return !!anchor.download || isDownloadableFile(address);
    }

    // ---- link routing

    function handleExternalLink(url) {
      var text = String(url);
      if (isSpecialUrl(text)) {
        console.warn("[Kezo] Cannot open special URL with shell:", text);
        return;
      }
      invoke("plugin:shell|open", { path: text }).catch(function (error) {
        console.error("[Kezo] Failed to open URL with shell:", text, error);
      });
    }

    function openAuthNavigation(url, name, specs) {
      var host = "";
      try {
        host = new URL(url).hostname.toLowerCase();
      } catch (error) {
        host = "";
      }
      if (name === "AppleAuthentication" || host === APPLE_SIGN_IN_HOST) {
        var popup = openOriginal(url, name, specs);
        if (popup) {
          return popup;
        }
      }
      var text = String(url).trim().toLowerCase();
      if (/mac|linux/i.test(getDesktopPlatform() || "") && text !== "" && text !== "about:blank") {
        location.href = url;
        return window;
      }
      var opened = openOriginal(url, name, specs);
      if (!opened) {
        location.href = url;
        return window;
      }
      return opened;
    }

    function restoreTargetLater(anchor, target) {
      setTimeout(function () {
        anchor.setAttribute("target", target);
      }, 0);
    }

    // The shell plug-in opens every link still targeted "_blank" when the
    // click reaches the body, so a link that stays inside carries "_self".
    function keepBlankLinkInApp(event, anchor, address) {
      var target = anchor.getAttribute("target");
      anchor.target = "_self";
      if (newWindowWanted()) {
        pendingBlankLink = { event: event, anchor: anchor, url: address };
        restoreTargetLater(anchor, target);
      }
    }

    // Some pages give such a link its address during the click.
    function holdBlankLink(event, anchor) {
      var target = anchor.getAttribute("target");
      anchor.target = "_self";
      pendingBlankLink = { event: event, anchor: anchor, url: "" };
      restoreTargetLater(anchor, target);
    }

    function routeAway(event, address, stopAll) {
      event.preventDefault();
      if (stopAll) {
        event.stopImmediatePropagation();
      }
      handleExternalLink(address);
    }

    function routeNewTabLink(event, anchor, address, stopExternal) {
      if (forceInternalNavigation) {
        event.preventDefault();
        event.stopImmediatePropagation();
        location.href = address;
      } else if (isInternalUrl(address)) {
        keepBlankLinkInApp(event, anchor, address);
      } else {
        routeAway(event, address, stopExternal);
      }
    }

    function routeSignInLink(event, url) {
      console.log("[Kezo] Handling OAuth navigation in-app:", withoutQuery(url));
      event.preventDefault();
      event.stopImmediatePropagation();
      if (newWindowWanted()) {
        openAuthNavigation(url.href, "_blank", "width=1200,height=800,scrollbars=yes,resizable=yes");
      } else {
        location.href = url.href;
      }
    }

    // Capture phase on the document: what it routes, the page's own
    // handlers never see.
    function detectAnchorElementClick(event) {
      var element = event.target;
      if (!element || typeof element.closest !== "function") {
        return;
      }
      var anchor = element.closest("a");
      if (!anchor || transientDownloadAnchors.has(anchor)) {
        return;
      }
      var target = anchor.target;
      if (!anchor.href) {
        if (target === "_blank") {
          holdBlankLink(event, anchor);
        }
        return;
      }
      if (shouldBypassKezoLinkHandling(anchor.getAttribute("href"))) {
        return;
      }
      var url = new URL(anchor.href);
      if (url.protocol === "mailto:" || url.protocol === "tel:") {
        return;
      }
      var address = url.href;
      var filename = anchor.download || getFilenameFromUrl(address);
      if (window.isAuthLink(address)) {
        routeSignInLink(event, url);
      } else if (target === "_blank" || target === "_new") {
        routeNewTabLink(event, anchor, address, target === "_blank");
      } else if (isDownloadLink(anchor, address)) {
        // Blob and data downloads are the engine's: it saves them itself.
        if (!isSpecialUrl(address)) {
          event.preventDefault();
          event.stopImmediatePropagation();
          downloadFile(address, filename);
        }
      } else if (target === "" || target === "_self") {
        if (!isPreviewableMedia(address) && !isInternalUrl(address) && !forceInternalNavigation) {
          routeAway(event, address, true);
        }
      }
    }

    function routeLateBlankLink(event, anchor) {
      var url;
      try {
        url = new URL(anchor.href);
      } catch (error) {
        return;
      }
      if (url.protocol !== "http:" && url.protocol !== "https:") {
        return;
      }
      if (forceInternalNavigation || window.isAuthLink(url.href)) {
        event.preventDefault();
        location.href = url.href;
      } else if (isInternalUrl(url.href)) {
        if (newWindowWanted()) {
          event.preventDefault();
          openOriginal(url.href, "_blank");
        }
      } else {
        event.preventDefault();
        handleExternalLink(url.href);
      }
    }

    // Last in the bubble phase: a held new-tab click that no page handler
    // cancelled.
    function openUnhandledBlankLink(event) {
      var pending = pendingBlankLink;
      pendingBlankLink = null;
      if (!pending || pending.event !== event || event.defaultPrevented) {
        return;
      }
      if (pending.url) {
        event.preventDefault();
        openOriginal(pending.url, "_blank");
        return;
      }
      routeLateBlankLink(event, pending.anchor);
    }

    function resolveAgainstPage(url) {
      return new URL(url, location.origin + location.pathname).href;
    }

    function openSignInPopup(url, name, specs) {
      var address;
      try {
        address = new URL(url, location.href);
      } catch (error) {
        return null;
      }
      if (address.protocol !== "http:" && address.protocol !== "https:") {
        return null;
      }
      if (window.isAuthPopup(address.href, name) || (!newWindowWanted() && isInternalUrl(address.href))) {
        return openOriginal(address.href, name, specs) || null;
      }
      return null;
    }

    function replacementWindowOpen(url, name, specs) {
      url = normalizePopupUrl(url);
      var normalized = typeof url === "string" ? url.trim() : "";
      // A two-stage popup needs a window proxy of its own.
      if (/^about:blank([?#]|$)/i.test(normalized)) {
        return openOriginal(url, name, specs);
      }
      if (normalized.charAt(0) === "#") {
        location.href = new URL(normalized, location.href).href;
        return window;
      }
      if (typeof url === "string" && shouldBypassKezoLinkHandling(url)) {
        return openOriginal(url, name, specs);
      }
      if (opensSignInPopups() && requestsPopupWindow(name, specs)) {
        var popup = openSignInPopup(url, name, specs);
        if (popup) {
          return popup;
        }
      }
      if (window.isAuthPopup(url, name)) {
        var signIn;
        try {
          signIn = resolveAgainstPage(url);
        } catch (error) {
          signIn = url;
        }
        return openAuthNavigation(signIn, name, specs);
      }
      var address;
      try {
        address = resolveAgainstPage(url);
      } catch (error) {
        return openOriginal(url, name, specs);
      }
      if (!isInternalUrl(address)) {
        if (forceInternalNavigation) {
          return openOriginal(address, name, specs);
        }
        handleExternalLink(address);
        return null;
      }
      if (newWindowWanted()) {
        return openOriginal(address, name, specs);
      }
      location.href = address;
      return window;
    }

    // ---- context menu

    var menuTexts = isChineseLanguage() ? MENU_TEXTS.zh : MENU_TEXTS.en;

    function cssUrl(value) {
      var match = /url\(\s*(['"]?)(.*?)\1\s*\)/.exec(value || "");
      return match && match[2] ? match[2] : "";
    }

    function mediaUnder(element) {
      if (element.tagName === "IMG") {
        return { url: element.src, type: "image" };
      }
      if (element.tagName === "VIDEO") {
        return { url: element.src || element.currentSrc, type: "video" };
      }
      var own = element.style && cssUrl(element.style.backgroundImage);
      if (own) {
        return { url: own, type: "image" };
      }
      var styled = element.closest('[style*="background-image"]');
      var inherited = styled && cssUrl(styled.style.backgroundImage);
      return inherited ? { url: inherited, type: "image" } : null;
    }

    function absoluteMediaUrl(url) {
      if (url.indexOf("/") === 0) {
        return location.origin + url;
      }
      if (url.indexOf("./") === 0 || !/^(http|data:|blob:)/.test(url)) {
        try {
          return new URL(url, location.href).href;
        } catch (error) {
          return url;
        }
      }
      return url;
    }

    function downloadImage(url) {
      var address = absoluteMediaUrl(url);
      var name = getFilenameFromUrl(address) || "image";
      if (isSpecialUrl(address)) {
        triggerNativeDownload(address, name);
      } else {
        downloadFile(address, name);
      }
    }

    function copyAddress(url) {
      if (navigator.clipboard && typeof navigator.clipboard.writeText === "function") {
        navigator.clipboard.writeText(url).catch(ignore);
      }
    }

    function openInBrowser(url) {
      invoke("plugin:shell|open", { path: url }).catch(ignore);
    }

    function menuItems(element) {
      var media = mediaUnder(element);
      if (media && media.url) {
        return [
          { label: menuTexts[media.type], action: downloadImage.bind(null, media.url) },
          { label: menuTexts.copy, action: copyAddress.bind(null, media.url) },
          { label: menuTexts.open, action: openInBrowser.bind(null, media.url) }
        ];
      }
      var link = element.closest("a[href]");
      if (!link || !link.href) {
        return null;
      }
      var address = link.href;
      var items = [];
      if (isDownloadableFile(address)) {
        items.push({
          label: menuTexts.file,
          action: function () {
            downloadFile(address, getFilenameFromUrl(address));
          }
        });
      }
      items.push({ label: menuTexts.copy, action: copyAddress.bind(null, address) });
      items.push({ label: menuTexts.open, action: openInBrowser.bind(null, address) });
      return items;
    }

    function menuTheme() {
      var dark = typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
      return dark ? MENU_THEMES.dark : MENU_THEMES.light;
    }

    function hideMenu() {
      var menu = document.getElementById(MENU_CONFIG.id);
      if (menu) {
        menu.style.display = "none";
      }
    }

    function buildMenuItem(item, theme) {
      var row = document.createElement("div");
      row.textContent = item.label;
      Object.assign(row.style, MENU_CONFIG.item);
      row.addEventListener("mouseenter", function () {
        row.style.backgroundColor = theme.hover;
      });
      row.addEventListener("mouseleave", function () {
        row.style.backgroundColor = "transparent";
      });
      row.addEventListener("click", function (event) {
        event.preventDefault();
        event.stopPropagation();
        item.action();
        hideMenu();
      });
      return row;
    }

    function showMenu(items, x, y) {
      var old = document.getElementById(MENU_CONFIG.id);
      if (old) {
        old.remove();
      }
      var theme = menuTheme();
      var menu = document.createElement("div");
      menu.id = MENU_CONFIG.id;
      Object.assign(menu.style, MENU_CONFIG.menu, {
        background: theme.background,
        border: theme.border,
        color: theme.color,
        boxShadow: theme.shadow,
        left: x + "px",
        top: y + "px"
      });
      items.forEach(function (item) {
        menu.appendChild(buildMenuItem(item, theme));
      });
      document.body.appendChild(menu);
      var box = menu.getBoundingClientRect();
      if (x + box.width > window.innerWidth) {
        menu.style.left = x - box.width + "px";
      }
      if (y + box.height > window.innerHeight) {
        menu.style.top = y - box.height + "px";
      }
    }

    function onContextMenu(event) {
      var element = event.target;
      if (!element || typeof element.closest !== "function") {
        return;
      }
      var items = menuItems(element);
      if (!items) {
        return;
      }
      event.preventDefault();
      event.stopPropagation();
      showMenu(items, event.clientX, event.clientY);
    }

    function addContextMenu() {
      document.addEventListener("contextmenu", onContextMenu, true);
      document.addEventListener(
        "click",
        function (event) {
          var menu = document.getElementById(MENU_CONFIG.id);
          if (menu && !menu.contains(event.target)) {
            hideMenu();
          }
        },
        true
      );
      document.addEventListener("keydown", function (event) {
        if (event.key === "Escape") {
          hideMenu();
        }
      });
    }

    // ---- in this order

    window.setZoom = setZoom;
    window.zoomIn = zoomIn;
    window.zoomOut = zoomOut;
    window.setDefaultZoom = setDefaultZoom;
    window.nativeNavigate = nativeNavigate;
    window.toggleNativeFullscreen = toggleNativeFullscreen;
    window.triggerPasteAsPlainText = triggerPasteAsPlainText;

    addDragStrip();
    addKeyListeners();
    window.addEventListener("click", function (event) {
      handleProtocolLinkClick(event, handleExternalLink);
    });
    window.addEventListener("click", openUnhandledBlankLink);
    document.addEventListener("click", detectAnchorElementClick, true);
    window.open = replacementWindowOpen;
    installOpenFrameLink(function (url) {
      if (forceInternalNavigation || isInternalUrl(url) || window.isAuthLink(url)) {
        return;
      }
      handleExternalLink(url);
    });
    setDefaultZoom();
    document.addEventListener("keydown", onComposingEnter, true);
    addContextMenu();
  });
})();
