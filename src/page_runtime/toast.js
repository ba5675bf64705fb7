// window.kezoToast(msg, action): short status messages that native code shows
// in the page; a toast with an action runs that command when clicked.
(function () {
  "use strict";
  if (window.__kezoToast) {
    return;
  }
  Object.defineProperty(window, "__kezoToast", { value: true });

  var STYLE = {
    maxWidth: "60%",
    minWidth: "80px",
    padding: "0 12px",
    height: "32px",
    lineHeight: "32px",
    color: "rgb(255, 255, 255)",
    textAlign: "center",
    borderRadius: "8px",
    position: "fixed",
    bottom: "24px",
    right: "28px",
    zIndex: "999999",
    background: "rgba(0, 0, 0,.8)",
    fontSize: "13px"
  };

  function runAction(action) {
    var native = window.__KEZO_NATIVE__;
    if (!native || !native.core) {
      return;
    }
    Promise.resolve(native.core.invoke(action)).catch(function () {});
  }

  document.addEventListener("DOMContentLoaded", function () {
    window.kezoToast = function (msg, action) {
      var toast = document.createElement("div");
      toast.innerHTML = msg;
      for (var key in STYLE) {
        toast.style[key] = STYLE[key];
      }
      if (action) {
        toast.style.cursor = "pointer";
        toast.addEventListener("click", function () {
          runAction(action);
        });
      }
      document.body.appendChild(toast);
      setTimeout(
        function () {
          toast.style.transition = "transform 0.5s ease-in, opacity 0.5s ease-in";
          toast.style.opacity = "0";
          setTimeout(function () {
            if (toast.parentNode) {
              toast.parentNode.removeChild(toast);
            }
          }, 500);
        },
        action ? 6000 : 3000
      );
    };
  });
})();
