"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { page, run } = require("./harness");

function detector(url = "https://app.example.com/start") {
  const { window } = page({ url });
  const logged = [];
  window.console.log = (...args) => logged.push(args.map(String).join(" "));
  run(window, "signin_detect");
  return { window, logged };
}

test("each address rule recognises its sign-in pages and nothing around them", () => {
  const { window } = detector();
  const cases = [
    // identity-provider hosts, one with its country variants
    ["https://accounts.google.com/o/x", true],
    ["https://ACCOUNTS.GOOGLE.DE/", true],
    ["https://accounts.google.co.jp/", true],
    ["https://accounts.google.com.br/", true],
    ["https://accounts.google.community/", false],
    ["https://appleid.apple.com/x", true],
    ["https://login.microsoftonline.com/common", true],
    ["https://mail.google.com/", false],
    // sign-in path segments
    ["https://example.org/login", true],
    ["https://example.org/tenant/login", true],
    ["https://example.org/oauth2/authorize/", true],
    ["https://example.org/ServiceLogin?x=1", true],
    ["https://example.org/login-tips", false],
    ["https://example.org/blogin", false],
    ["https://example.org/page?next=https://example.org/login", false],
    ["https://example.org/page#/login", false],
    // the social network's dialog endpoint
    ["https://www.facebook.com/dialog/oauth", true],
    ["https://facebook.com/v19.0/dialog/share", true],
    ["https://m.facebook.com/dialog/share", false],
    ["https://www.facebook.com/a/b/dialog/share", false],
    ["https://www.facebook.com/dialogs", false],
    ["https://example.org/dialog/share", false],
    // enterprise single-sign-on hosts
    ["https://acme.okta.com/app", true],
    ["https://okta.com/", true],
    ["https://notokta.com/", false],
    ["https://tenant.eu.auth0.com/u", true],
    // enterprise path endpoints
    ["https://idp.example.org/saml2/sso/post", true],
    ["https://idp.example.org/saml/acsx", true],
    ["https://idp.example.org/sso/oidc/start", true],
    ["https://idp.example.org/adfs/ls/", true],
    ["https://idp.example.org/adfs/lsx", false],
    ["https://idp.example.org/settings/sso/providers", false],
    ["https://idp.example.org/saml/help", false],
    // not addresses
    ["http://[broken", false],
  ];
  for (const [url, want] of cases) {
    assert.equal(window.matchesAuthUrl(url), want, url);
  }
});

test("addresses are read against the base, the page's own by default", () => {
  const { window } = detector("https://app.example.com/area/page");
  assert.equal(window.matchesAuthUrl("login"), true, "relative to the page");
  assert.equal(window.matchesAuthUrl("login", "https://accounts.google.com/x/"), true);
  assert.equal(window.matchesAuthUrl("start", "https://accounts.google.com/"), true);
  assert.equal(window.matchesAuthUrl("start", "not a base"), false);
  assert.equal(window.isAuthLink("/oauth/authorize"), true);
  assert.equal(window.isAuthLink("/home"), false);
});

test("the seven window names make any address a sign-in popup", () => {
  const { window } = detector();
  for (const name of ["AppleAuthentication", "oauth2", "oauth", "google-auth", "auth-popup", "signin", "login"]) {
    assert.equal(window.isAuthPopup("https://example.org/home", name), true, name);
  }
  for (const name of ["Login", "LOGIN", "appleauthentication", "_blank", "", undefined]) {
    assert.equal(window.isAuthPopup("https://example.org/home", name), false, String(name));
  }
  assert.equal(window.isAuthPopup("https://example.org/signin", "_blank"), true, "else the address decides");
});

test("a detection is logged without query or fragment", () => {
  const { window, logged } = detector();
  window.matchesAuthUrl("https://user:pw@example.org:8443/login?token=secret#frag");
  window.matchesAuthUrl("https://example.org/home?next=/login");
  assert.deepEqual(logged, ["[Kezo] OAuth URL detected: https://example.org:8443/login"]);
});

test("a second run changes nothing", () => {
  const { window } = detector();
  window.isAuthLink = () => "page's own";
  run(window, "signin_detect");
  assert.equal(window.isAuthLink("x"), "page's own");
});
