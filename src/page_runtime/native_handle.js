// window.__KEZO_NATIVE__: the one object through which the runtime scripts and
// the page reach native commands. Immutable, so page code can neither replace
// it nor change what it calls.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__KEZO_NATIVE__")) {
    return;
  }

  // Looked up at every call: the window shell may set it up after this script.
  function invoke(command, args, options) {
    var ipc = window.__VESSA_INTERNALS__;
    if (!ipc || typeof ipc.invoke !== "function") {
      return Promise.reject(new Error("[Kezo] native bridge unavailable"));
    }
    return ipc.invoke(command, args, options);
  }

  function currentLabel() {
    var ipc = window.__VESSA_INTERNALS__;
    var metadata = ipc && ipc.metadata;
    var current = metadata && metadata.currentWindow;
    return current ? current.label : undefined;
  }

  function windowCommand(name, value) {
    var args = { label: currentLabel() };
    if (value !== undefined) {
      args.value = value;
    }
    return invoke("plugin:window|" + name, args);
  }

  var currentWindow = Object.freeze({
    close: function () {
      return windowCommand("close");
    },
    startDragging: function () {
      return windowCommand("start_dragging");
    },
    isFullscreen: function () {
      return windowCommand("is_fullscreen");
    },
    setFullscreen: function (fullscreen) {
      return windowCommand("set_fullscreen", fullscreen);
    },
    toggleMaximize: function () {
      return windowCommand("toggle_maximize");
    },
    maximize: function () {
      return windowCommand("maximize");
    },
    minimize: function () {
      return windowCommand("minimize");
    },
    setResizable: function (resizable) {
      return windowCommand("set_resizable", resizable);
    },
    theme: function () {
      return windowCommand("theme");
    }
  });

  var handle = Object.freeze({
    core: Object.freeze({ invoke: invoke }),
    window: Object.freeze({
      getCurrentWindow: function () {
        return currentWindow;
      }
    }),
    shell: Object.freeze({
      open: function (path, openWith) {
        return invoke("plugin:shell|open", { path: path, with: openWith });
      }
    })
  });

  Object.defineProperty(window, "__KEZO_NATIVE__", { value: handle });
})();
