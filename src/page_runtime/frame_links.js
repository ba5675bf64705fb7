// Subframes have no native access: their external links are handed to the
// top page, which opens them with the system's handler.
(function () {
  "use strict";
  if (window.top === window || window.__kezoFrameLinks) {
    return;
  }
  Object.defineProperty(window, "__kezoFrameLinks", { value: true });

  var MESSAGE_TYPE = "kezo:frame-external-link";
  var config = window.kezoConfig || {};
  var isInternalUrl = createInternalUrlMatcher(config.internal_url_regex);
  var savedOpen = window.open;

  function isSignIn(address, name) {
    return !!window.isAuthPopup(address, name);
  }
  function signInPopupWanted(name, specs) {
    return opensSignInPopups() && requestsPopupWindow(name, specs);
  }
  function resolve(text) {
    try {
      return new URL(text, document.baseURI);
    } catch (e) {
      return null;
    }
  }

  function externalDestination(raw, name) {
    if (config.force_internal_navigation === true) {
      return null;
    }
    if (typeof raw !== "string") {
      return null;
    }
    var trimmed = raw.trim();
    if (trimmed === "" || trimmed.charAt(0) === "#") {
      return null;
    }
    var url = resolve(raw);
    if (!url || ["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) {
      return null;
    }
    if (isSignIn(url.href, name)) {
      return null;
    }
    if (isInternalUrl(url.href, config.url)) {
      return null;
    }
    return url.href;
  }

  function popupDestination(raw, name, specs) {
    if (!signInPopupWanted(name, specs)) {
      return null;
    }
    var text = String(raw).trim();
    if (text === "" || text.charAt(0) === "#") {
      return null;
    }
    var url = resolve(text);
    if (!url || (url.protocol !== "http:" && url.protocol !== "https:")) {
      return null;
    }
    if (isSignIn(url.href, name)) {
      return url.href;
    }
    if (config.new_window !== true && isInternalUrl(url.href, config.url)) {
      return url.href;
    }
    return null;
  }

  function handOver(address) {
    window.top.postMessage({ type: MESSAGE_TYPE, url: address }, "*");
  }

  window.open = function (url, name, specs) {
    url = normalizePopupUrl(url);
    var popup = popupDestination(url, name, specs);
    if (popup) {
      var opened = savedOpen.call(window, popup, name, specs);
      if (opened && opened.window === opened) {
        return opened;
      }
    }
    // A named target may navigate an existing frame and must keep its proxy.
    if (name && String(name).toLowerCase() !== "_blank" && !signInPopupWanted(name, specs)) {
      return savedOpen.call(window, url, name, specs);
    }
    var external = externalDestination(url, name);
    if (!external) {
      return savedOpen.call(window, url, name, specs);
    }
    handOver(external);
    return null;
  };

  window.addEventListener("click", function (event) {
    handleProtocolLinkClick(event, handOver);
  });

  document.addEventListener(
    "click",
    function (event) {
      var target = event.target;
      var anchor = target && typeof target.closest === "function" ? target.closest("a[href]") : null;
      if (!anchor || anchor.hasAttribute("download")) {
        return;
      }
      var frameTarget = anchor.getAttribute("target");
      if (frameTarget && frameTarget !== "_blank" && frameTarget !== "_new" && frameTarget !== "_self") {
        return;
      }
      var external = externalDestination(anchor.getAttribute("href"), "");
      if (!external || /^(mailto|tel):/i.test(external)) {
        return;
      }
      event.preventDefault();
      event.stopImmediatePropagation();
      handOver(external);
    },
    true
  );
})();
