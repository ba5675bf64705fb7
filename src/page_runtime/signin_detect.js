// Recognises sign-in pages and sign-in windows, so that sign-in flows finish
// inside the application instead of escaping to the browser.
(function () {
  "use strict";
  if (window.__kezoSignInDetect) {
    return;
  }
  Object.defineProperty(window, "__kezoSignInDetect", { value: true });

  var SIGN_IN_WINDOW_NAMES = ["AppleAuthentication", "oauth2", "oauth", "google-auth", "auth-popup", "signin", "login"];

  // Tested against the lower-cased host and path; query and fragment never.
  var SIGN_IN_RULES = [
    {
      name: "identity-provider host",
      host: [
        /^accounts\.google\.(?:com|[a-z]{2}|com\.[a-z]{2}|co\.[a-z]{2})$/,
        /^appleid\.apple\.com$/,
        /^login\.microsoftonline\.com$/
      ]
    },
    {
      name: "sign-in path",
      path: [/\/(?:oauth|oauth2|auth|authorize|signin|login|servicelogin)(?:\/|$)/]
    },
    {
      name: "provider dialog endpoint",
      host: [/^(?:www\.)?facebook\.com$/],
      path: [/^\/(?:[^/]+\/)?dialog(?:\/|$)/]
    },
    {
      name: "enterprise identity-provider host",
      host: [/(?:^|\.)okta\.com$/, /(?:^|\.)auth0\.com$/]
    },
    {
      name: "enterprise path endpoint",
      path: [
        /\/saml2?\/(?:sso|acs|login|metadata|consume|redirect|callback|continue)/,
        /\/sso\/(?:saml|oidc|oauth|login|authorize|redirect|callback|acs|start|continue|metadata)/,
        /\/adfs\/ls\b/
      ]
    }
  ];

  function anyMatches(patterns, text) {
    return patterns.some(function (pattern) {
      return pattern.test(text);
    });
  }

  function ruleMatches(rule, host, path) {
    if (rule.host && !anyMatches(rule.host, host)) {
      return false;
    }
    if (rule.path && !anyMatches(rule.path, path)) {
      return false;
    }
    return true;
  }

  function matchesAuthUrl(url, baseUrl) {
    var address;
    try {
      address = new URL(url, baseUrl === undefined ? location.href : baseUrl);
    } catch (error) {
      return false;
    }
    var host = address.hostname.toLowerCase();
    var path = address.pathname.toLowerCase();
    var matched = SIGN_IN_RULES.some(function (rule) {
      return ruleMatches(rule, host, path);
    });
    if (matched) {
      console.log("[Kezo] OAuth URL detected:", address.protocol + "//" + address.host + address.pathname);
    }
    return matched;
  }

  window.matchesAuthUrl = matchesAuthUrl;
  window.isAuthLink = function (url) {
    return matchesAuthUrl(url);
  };
  window.isAuthPopup = function (url, name) {
    if (SIGN_IN_WINDOW_NAMES.indexOf(name) >= 0) {
      return true;
    }
    return matchesAuthUrl(url);
  };
})();
