/*
 * Builds the JavaScript that carries a page's calls to the native handler, by putting names and
 * limits into three fixed templates. The page script turns invoke into a numbered event on the
 * shared document, the world script forwards its text with the web view's key, and an answer event
 * settles the promise stored under that number. Page and world scripts must be built with the same
 * call_event, or neither hears the other. Calls wait in the page's queue until the world script
 * has the key and announces it.
 */
#include "vessa/page_bridge_scripts.h"

#include "vessa/page_call.h"

#include <string_view>

#include <nlohmann/json.hpp>

namespace vessa {

namespace {

// Calls travel as "<call>" events, answers as "<call>:answer"; "<call>:ping"
// and "<call>:ready" let both sides start in either order, so a call made
// before the private world's script ran waits instead of getting lost.
constexpr std::string_view PAGE_SCRIPT = R"js((function () {
  "use strict";
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, "__VESSA_INTERNALS__")) {
    return;
  }
  var CALL = @CALL@;
  // The label of the window whose scripts these are; the native side names
  // the window that really holds the page before any call goes out.
  var label = @LABEL@;
  var doc = document;
  // Everything the page could replace later is taken now and called only
  // through bound functions: a replaced `detail` getter or `Function.prototype.call`
  // would see our events, learn their private name and forge answers.
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var dispatch = uncurry(EventTarget.prototype.dispatchEvent);
  var listen = uncurry(EventTarget.prototype.addEventListener);
  var detailOf = uncurry(Object.getOwnPropertyDescriptor(CustomEvent.prototype, "detail").get);
  var Custom = CustomEvent;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseCtor = Promise;
  var pending = new Map();
  var mapGet = uncurry(Map.prototype.get);
  var mapSet = uncurry(Map.prototype.set);
  var mapDelete = uncurry(Map.prototype.delete);
  var push = uncurry(Array.prototype.push);
  var queue = [];
  var ready = false;
  var next = 0;

  function send(text) {
    if (!ready) {
      push(queue, text);
      return;
    }
    dispatch(doc, new Custom(CALL, { detail: text }));
  }
  listen(doc, CALL + ":ready", function (event) {
    if (ready) {
      return;
    }
    var given = detailOf(event);
    if (typeof given === "string") {
      label = given;
    }
    ready = true;
    var waiting = queue;
    queue = [];
    for (var i = 0; i < waiting.length; i++) {
      send(waiting[i]);
    }
  });
  listen(doc, CALL + ":answer", function (event) {
    var answer;
    try {
      answer = parse(detailOf(event));
    } catch (e) {
      return;
    }
    if (!answer || typeof answer.id !== "number") {
      return;
    }
    var entry = mapGet(pending, answer.id);
    if (!entry) {
      return;
    }
    mapDelete(pending, answer.id);
    if (answer.ok === true) {
      entry.resolve(answer.value);
    } else {
      entry.reject(answer.error);
    }
  });

  function invoke(cmd, args, options) {
    void options;
    return new PromiseCtor(function (resolve, reject) {
      var id = ++next;
      var text;
      try {
        // Built by hand so that the id always leads, whatever toJSON the page defines.
        var argsText = stringify(args === undefined ? {} : args);
        text = "{\"id\":" + id + ",\"cmd\":" + stringify(String(cmd)) +
            (argsText === undefined ? "" : ",\"args\":" + argsText) + "}";
      } catch (e) {
        reject(String(e && e.message ? e.message : e));
        return;
      }
      mapSet(pending, id, { resolve: resolve, reject: reject });
      send(text);
    });
  }

  var internals = Object.freeze({
    invoke: invoke,
    metadata: Object.freeze({
      currentWindow: Object.freeze({
        get label() {
          return label;
        }
      })
    })
  });
  Object.defineProperty(window, "__VESSA_INTERNALS__", {
    value: internals, writable: false, enumerable: false, configurable: false
  });
  dispatch(doc, new Custom(CALL + ":ping"));
})();
)js";

// The first key accepted stays and later ones are ignored. Ready goes out when the key arrives and
// again on each ping, so it reaches the page whichever script ran first. An id has at most 15
// digits, which a JavaScript number holds exactly. If call 7 gets a reply with id 0, relay sends
// its result again under id 7, since the page would find no promise for 0.
constexpr std::string_view WORLD_SCRIPT = R"js((function () {
  "use strict";
  if (window.top !== window) {
    return;
  }
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[@HANDLER@];
  if (!handler) {
    return;
  }
  var CALL = @CALL@;
  var key = null;
  var label = null;
  function emit(type, detail) {
    document.dispatchEvent(new CustomEvent(type, { detail: detail }));
  }
  function announce() {
    if (key !== null) {
      emit(CALL + ":ready", label);
    }
  }
  function accept(givenKey, givenLabel) {
    if (key !== null || typeof givenKey !== "string") {
      return;
    }
    key = givenKey;
    label = givenLabel;
    announce();
  }
  // The page's side writes every call as {"id":N,... first, so the id is known
  // without parsing what may be too big or too deep to parse.
  var CALL_ID = /^\{"id":([0-9]{1,15}),/;
  var MAX_CALL = @MAX_CALL@;
  function settle(id, ok, payload) {
    var answer = { id: id, ok: ok };
    answer[ok ? "value" : "error"] = payload;
    emit(CALL + ":answer", JSON.stringify(answer));
  }
  // Whatever the native side answers, the call settles under its own id.
  function relay(id, reply) {
    var answer = null;
    try {
      answer = typeof reply === "string" ? JSON.parse(reply) : null;
    } catch (e) {
      answer = null;
    }
    if (!answer || typeof answer !== "object" || typeof answer.ok !== "boolean") {
      settle(id, false, "invalid answer from the native side");
    } else if (answer.id !== id) {
      settle(id, answer.ok, answer.ok ? answer.value : answer.error);
    } else {
      emit(CALL + ":answer", reply);
    }
  }
  document.addEventListener(CALL, function (event) {
    var text = event.detail;
    if (typeof text !== "string" || key === null) {
      return;
    }
    var match = CALL_ID.exec(text);
    if (!match) {
      return;
    }
    var id = Number(match[1]);
    if (text.length > MAX_CALL) {
      settle(id, false, @TOO_LARGE@);
      return;
    }
    handler.postMessage(JSON.stringify({ key: key, call: text })).then(function (reply) {
      relay(id, reply);
    }, function (error) {
      settle(id, false, String(error && error.message || error));
    });
  });
  document.addEventListener(CALL + ":ping", announce);
  // The key may have come before this script ran.
  var early = window.__vessaBridgeKey;
  window.__vessaBridgeKey = accept;
  if (Array.isArray(early)) {
    accept(early[0], early[1]);
  }
})();
)js";

// Works before or after the world script. If that script has run, __vessaBridgeKey is its accept
// function and is called; if not, the pair is parked there as an array, which the world script
// picks up before it puts accept in its place.
constexpr std::string_view KEY_SCRIPT = R"js((function (key, label) {
  if (window.top !== window) {
    return;
  }
  if (typeof window.__vessaBridgeKey === "function") {
    window.__vessaBridgeKey(key, label);
  } else {
    window.__vessaBridgeKey = [key, label];
  }
})(@KEY@, @LABEL@);
)js";

// Replaces each marker with the value as a JSON string, quotes included, which also serves as a
// JavaScript string literal. The templates therefore write their markers without quotes, and a
// quote inside a label is escaped instead of ending the literal.
std::string fill(std::string_view source, std::string_view marker, const std::string& value) {
    std::string text(source);
    // The replace handler turns invalid UTF-8 into U+FFFD, where the default one would throw.
    const std::string quoted =
        nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The search goes on behind the inserted text, so a value that itself contains the marker is
    // not expanded again and the loop ends.
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + quoted.size())) {
        text.replace(at, marker.size(), quoted);
    }
    return text;
}

}  // namespace

std::string bridge_page_script(const BridgeNames& names) {
    // The label goes in last, so a label that happens to contain @CALL@ stays as it is.
    return fill(fill(PAGE_SCRIPT, "@CALL@", names.call_event), "@LABEL@", names.label);
}

std::string bridge_world_script(const BridgeNames& names) {
    // The script refuses an oversized call with the same text parse_page_call uses, so the page
    // sees one wording whichever side refuses.
    std::string script =
        fill(fill(fill(WORLD_SCRIPT, "@CALL@", names.call_event), "@HANDLER@", names.handler),
             "@TOO_LARGE@", call_too_large_text());
    // The limit goes in as a bare number, 8388608, because fill would quote it. WORLD_SCRIPT must
    // hold this marker exactly once: only the first is replaced, and with none find returns npos
    // and replace throws std::out_of_range.
    const std::string marker = "@MAX_CALL@";
    script.replace(script.find(marker), marker.size(), std::to_string(kMaxCallBytes));
    return script;
}

std::string bridge_key_script(const std::string& key, const std::string& label) {
    // Key before label, so that a label containing @KEY@ is not expanded.
    return fill(fill(KEY_SCRIPT, "@KEY@", key), "@LABEL@", label);
}

}  // namespace vessa
