#include "vessa/page_bridge_scripts.h"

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
  var dispatch = EventTarget.prototype.dispatchEvent;
  var listen = EventTarget.prototype.addEventListener;
  var Custom = CustomEvent;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseCtor = Promise;
  var pending = new Map();
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete;
  var push = Array.prototype.push;
  var queue = [];
  var ready = false;
  var next = 0;

  function send(text) {
    if (!ready) {
      push.call(queue, text);
      return;
    }
    dispatch.call(doc, new Custom(CALL, { detail: text }));
  }
  listen.call(doc, CALL + ":ready", function (event) {
    if (ready) {
      return;
    }
    if (typeof event.detail === "string") {
      label = event.detail;
    }
    ready = true;
    var waiting = queue;
    queue = [];
    for (var i = 0; i < waiting.length; i++) {
      send(waiting[i]);
    }
  });
  listen.call(doc, CALL + ":answer", function (event) {
    var answer;
    try {
      answer = parse(event.detail);
    } catch (e) {
      return;
    }
    if (!answer || typeof answer.id !== "number") {
      return;
    }
    var entry = mapGet.call(pending, answer.id);
    if (!entry) {
      return;
    }
    mapDelete.call(pending, answer.id);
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
        text = stringify({ id: id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        reject(String(e && e.message ? e.message : e));
        return;
      }
      mapSet.call(pending, id, { resolve: resolve, reject: reject });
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
  dispatch.call(doc, new Custom(CALL + ":ping"));
})();
)js";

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
  document.addEventListener(CALL, function (event) {
    var text = event.detail;
    if (typeof text !== "string" || key === null) {
      return;
    }
    var id;
    try {
      id = JSON.parse(text).id;
    } catch (e) {
      return;
    }
    if (typeof id !== "number") {
      return;
    }
    handler.postMessage(JSON.stringify({ key: key, call: text })).then(function (reply) {
      emit(CALL + ":answer", typeof reply === "string" ? reply
          : JSON.stringify({ id: id, ok: false, error: "invalid answer from the native side" }));
    }, function (error) {
      emit(CALL + ":answer",
           JSON.stringify({ id: id, ok: false, error: String(error && error.message || error) }));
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

std::string fill(std::string_view source, std::string_view marker, const std::string& value) {
    std::string text(source);
    const std::string quoted =
        nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + quoted.size())) {
        text.replace(at, marker.size(), quoted);
    }
    return text;
}

}  // namespace

std::string bridge_page_script(const BridgeNames& names) {
    return fill(fill(PAGE_SCRIPT, "@CALL@", names.call_event), "@LABEL@", names.label);
}

std::string bridge_world_script(const BridgeNames& names) {
    return fill(fill(WORLD_SCRIPT, "@CALL@", names.call_event), "@HANDLER@", names.handler);
}

std::string bridge_key_script(const std::string& key, const std::string& label) {
    return fill(fill(KEY_SCRIPT, "@KEY@", key), "@LABEL@", label);
}

}  // namespace vessa
