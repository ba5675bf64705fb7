// The page's event handling in the top frame. For now: the receiver of links
// that subframes hand over, and their delivery once the page is ready.
(function () {
  "use strict";
  if (window.__kezoPageEvents) {
    return;
  }
  Object.defineProperty(window, "__kezoPageEvents", { value: true });

  var FRAME_LINK_TYPE = "kezo:frame-external-link";
  var EXTERNAL_SCHEMES = ["http:", "https:", "mailto:", "tel:"];

  // Frame links can arrive before the page's link handling exists; they wait
  // in the queue until then.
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
    var config = window.kezoConfig || {};
    var forceInternalNavigation = config.force_internal_navigation === true;
    var matchInternal =
      typeof createInternalUrlMatcher === "function"
        ? createInternalUrlMatcher(config.internal_url_regex)
        : function () {
            return false;
          };
    function isInternalUrl(url) {
      return matchInternal(url, config.url || location.href);
    }
    function isSignInUrl(url) {
      return typeof window.isAuthLink === "function" && !!window.isAuthLink(url);
    }

    function handleExternalLink(url) {
      var text = String(url);
      if (text.indexOf("blob") === 0 || text.indexOf("data") === 0) {
        console.warn("Cannot open special URL with shell:", text);
        return;
      }
      var native = window.__KEZO_NATIVE__;
      if (!native || !native.core) {
        return;
      }
      native.core.invoke("plugin:shell|open", { path: text }).catch(function (error) {
        console.error("Failed to open URL with shell:", text, error);
      });
    }

    installOpenFrameLink(function (url) {
      if (forceInternalNavigation || isInternalUrl(url) || isSignInUrl(url)) {
        return;
      }
      handleExternalLink(url);
    });
  });
})();
