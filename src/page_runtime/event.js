// The page's event handling in the top frame. For now: the platform and
// language tests the later scripts share, the receiver of links that
// subframes hand over, and their delivery once the page is ready.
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

  document.addEventListener("DOMContentLoaded", function () {
    var native = window.__KEZO_NATIVE__;
    var config = window.kezoConfig || {};
    var forceInternalNavigation = config.force_internal_navigation === true;
    var matchesInternalUrl = createInternalUrlMatcher(config.internal_url_regex);

    function isInternalUrl(address) {
      return matchesInternalUrl(address, location.href);
    }

    function handleExternalLink(url) {
      var text = String(url);
      if (text.indexOf("blob") === 0 || text.indexOf("data") === 0) {
        console.warn("[Kezo] Cannot open special URL with shell:", text);
        return;
      }
      native.core.invoke("plugin:shell|open", { path: text }).catch(function (error) {
        console.error("[Kezo] Failed to open URL with shell:", text, error);
      });
    }

    installOpenFrameLink(function (url) {
      if (forceInternalNavigation || isInternalUrl(url) || window.isAuthLink(url)) {
        return;
      }
      handleExternalLink(url);
    });
  });
})();
