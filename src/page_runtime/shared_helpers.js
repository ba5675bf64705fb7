// Helpers the later runtime scripts share in every frame: popup and address
// tests, the rule for what belongs to the wrapped site, and the hand-off of
// mail and phone links. Properties of window, so every script finds them.
(function () {
  "use strict";
  if (window.__kezoSharedHelpers) {
    return;
  }
  Object.defineProperty(window, "__kezoSharedHelpers", { value: true });

  // Under these a registrable name has three labels; the last three are
  // hosting services where every user's site is a site of its own.
  var MULTI_PART_PUBLIC_SUFFIXES = [
    "co.uk",
    "org.uk",
    "ac.uk",
    "gov.uk",
    "com.au",
    "net.au",
    "org.au",
    "co.jp",
    "ne.jp",
    "or.jp",
    "co.kr",
    "co.in",
    "com.br",
    "com.cn",
    "com.tw",
    "com.hk",
    "com.sg",
    "github.io",
    "netlify.app",
    "vercel.app"
  ];
  var IPV4_ADDRESS = /^\d{1,3}(\.\d{1,3}){3}$/;

  function normalizePopupUrl(url) {
    if (url === undefined || (typeof url === "string" && url.trim() === "")) {
      return "about:blank";
    }
    return url;
  }

  function parseWindowFeatures(specs) {
    // No prototype: a feature named like an object member is just a feature.
    var features = Object.create(null);
    var pieces = specs.replace(/\s*=\s*/g, "=").split(/[\s,]+/);
    for (var i = 0; i < pieces.length; i++) {
      if (pieces[i] === "") {
        continue;
      }
      var parts = pieces[i].split("=");
      features[parts[0].toLowerCase()] = (parts[1] || "").toLowerCase();
    }
    return features;
  }

  function featureEnabled(features, key) {
    if (!Object.prototype.hasOwnProperty.call(features, key)) {
      return false;
    }
    var value = features[key];
    return value !== "0" && value !== "no" && value !== "false";
  }

  function requestsPopupWindow(name, specs) {
    if (typeof specs !== "string") {
      return false;
    }
    var target = String(name || "").toLowerCase();
    if (target === "_self" || target === "_top" || target === "_parent") {
      return false;
    }
    var features = parseWindowFeatures(specs);
    // Without an opener the popup cannot be handed its address afterwards.
    if (featureEnabled(features, "noopener") || featureEnabled(features, "noreferrer")) {
      return false;
    }
    if (Object.prototype.hasOwnProperty.call(features, "popup")) {
      return featureEnabled(features, "popup");
    }
    var sizes = ["width", "height", "innerwidth", "innerheight"];
    for (var i = 0; i < sizes.length; i++) {
      if (Object.prototype.hasOwnProperty.call(features, sizes[i]) && parseFloat(features[sizes[i]]) > 0) {
        return true;
      }
    }
    return false;
  }

  function platformString() {
    if (typeof navigator === "undefined" || !navigator) {
      return "";
    }
    var data = navigator.userAgentData;
    return (data && data.platform) || navigator.platform || navigator.userAgent || "";
  }

  // Sized sign-in popups get windows of their own everywhere but on Linux,
  // where sign-in continues in the current window.
  function opensSignInPopups() {
    return platformString().toLowerCase().indexOf("linux") < 0;
  }

  function getRootDomain(hostname) {
    var text = String(hostname || "").toLowerCase();
    if (text === "") {
      return "";
    }
    // An address has no registrable part: 10.0.0.1 and 10.0.0.2 are two sites.
    if (IPV4_ADDRESS.test(text)) {
      return text;
    }
    var labels = text.split(".").filter(function (label) {
      return label !== "";
    });
    if (labels.length <= 1) {
      return text;
    }
    var pair = labels.slice(-2).join(".");
    if (labels.length >= 3 && MULTI_PART_PUBLIC_SUFFIXES.indexOf(pair) >= 0) {
      return labels.slice(-3).join(".");
    }
    return pair;
  }

  function compilePattern(pattern) {
    if (!pattern) {
      return null;
    }
    try {
      return new RegExp(pattern);
    } catch (error) {
      console.error("[Kezo] Invalid internal_url_regex pattern:", error);
      return null;
    }
  }

  function createInternalUrlMatcher(pattern) {
    var expression = compilePattern(pattern);
    return function (url, baseUrl) {
      if (expression) {
        return expression.test(String(url));
      }
      var address;
      var base;
      try {
        address = new URL(url);
        base = new URL(baseUrl);
      } catch (error) {
        return false;
      }
      return (
        address.hostname === base.hostname || getRootDomain(address.hostname) === getRootDomain(base.hostname)
      );
    };
  }

  function handleProtocolLinkClick(event, openExternal) {
    if (event.defaultPrevented) {
      return;
    }
    var target = event.target;
    var anchor = target && typeof target.closest === "function" ? target.closest("a[href]") : null;
    if (!anchor || anchor.hasAttribute("download")) {
      return;
    }
    var frameTarget = anchor.getAttribute("target");
    if (frameTarget && frameTarget !== "_blank" && frameTarget !== "_new" && frameTarget !== "_self") {
      return;
    }
    var address = anchor.href;
    if (!/^(mailto|tel):/i.test(address)) {
      return;
    }
    var config = window.kezoConfig || {};
    if (config.force_internal_navigation) {
      return;
    }
    if (createInternalUrlMatcher(config.internal_url_regex)(address, config.url || location.href)) {
      return;
    }
    event.preventDefault();
    openExternal(address);
  }

  window.MULTI_PART_PUBLIC_SUFFIXES = MULTI_PART_PUBLIC_SUFFIXES;
  window.normalizePopupUrl = normalizePopupUrl;
  window.requestsPopupWindow = requestsPopupWindow;
  window.opensSignInPopups = opensSignInPopups;
  window.getRootDomain = getRootDomain;
  window.createInternalUrlMatcher = createInternalUrlMatcher;
  window.handleProtocolLinkClick = handleProtocolLinkClick;
})();
