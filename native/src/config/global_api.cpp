#include "config/global_api.h"

#include "config/embedded_assets.h"

namespace larkspur::config {

namespace {

// The transport (transport.js, embedded at build time). Calls go out as one JSON text {cmd, args, seal}
// (or {cmd, bytes: true, seal} for a byte payload); answers come back as "r<json>" or "e<error text>", so a
// rejection is the plain text, never an Error. The seal lives only in this closure of the main frame: every
// frame sees the message handler, but a frame of another origin cannot read it. The envelope is put
// together by hand so that nothing the page can override (a toJSON, JSON.stringify itself) ever sees the
// seal. Native code reaches the page only through dispatch(name, payloadJson) and runCallback(id,
// payloadJson), with the payload handed over as a string argument.
std::string transport() { return std::string(assets::kTransportScript, assets::kTransportScript_size); }

constexpr const char* kCore = R"JS(  var ipc = window.__LARKSPUR_IPC__;
  var invoke = ipc.invoke;
  function listen(event, handler) {
    var id = ipc.nextId();
    ipc.addListener(event, id, handler);
    return invoke('plugin:event|listen', { event: event, handler: id }).then(function () {
      return function () { return unlisten(event, id); };
    }, function (e) {
      ipc.removeListener(event, id);
      throw e;
    });
  }
  function once(event, handler) {
    var off = null;
    return listen(event, function (e) {
      if (off) off();
      handler(e);
    }).then(function (u) { off = u; return u; });
  }
  function unlisten(event, eventId) {
    ipc.removeListener(event, eventId);
    return invoke('plugin:event|unlisten', { event: event, eventId: eventId });
  }
  api.core = Object.freeze({ invoke: invoke, transformCallback: ipc.transformCallback });
  api.event = Object.freeze({
    listen: listen, once: once, unlisten: unlisten,
    emit: function (event, payload) { return invoke('plugin:event|emit', { event: event, payload: payload }); }
  });
  api.app = Object.freeze({
    getName: function () { return invoke('plugin:app|name'); },
    getVersion: function () { return invoke('plugin:app|version'); }
  });
)JS";

constexpr const char* kGlobalShortcut = R"JS(  api.globalShortcut = Object.freeze({
    register: function (shortcut) { return invoke('plugin:global-shortcut|register', { shortcut: shortcut }); },
    unregister: function (shortcut) { return invoke('plugin:global-shortcut|unregister', { shortcut: shortcut }); },
    isRegistered: function (shortcut) {
      return invoke('plugin:global-shortcut|is_registered', { shortcut: shortcut });
    }
  });
)JS";

constexpr const char* kProcess = R"JS(  api.process = Object.freeze({
    exit: function (code) { return invoke('plugin:process|exit', { code: code === undefined ? 0 : code }); },
    relaunch: function () { return invoke('plugin:process|restart'); }
  });
)JS";

constexpr const char* kShell = R"JS(  api.shell = Object.freeze({
    open: function (path) { return invoke('plugin:shell|open', { path: path }); }
  });
)JS";

constexpr const char* kUpdater = R"JS(  function Update(meta) {
    this.rid = meta.rid;
    this.currentVersion = meta.currentVersion;
    this.version = meta.version;
    this.date = meta.date;
    this.body = meta.body;
    this.rawJson = meta.rawJson;
  }
  Update.prototype.downloadAndInstall = function (onEvent) {
    return invoke('plugin:updater|download_and_install', { onEvent: onEvent || function () {}, rid: this.rid });
  };
  api.updater = Object.freeze({
    check: function (options) {
      return invoke('plugin:updater|check', options || {}).then(function (meta) {
        return meta ? new Update(meta) : null;
      });
    }
  });
)JS";

constexpr const char* kApiHead = R"JS((function () {
  'use strict';
  if (!window.__LARKSPUR_IPC__ || window.__LARKSPUR__) return;
  var api = {};
)JS";

constexpr const char* kApiTail = R"JS(  Object.defineProperty(window, '__LARKSPUR__', {
    value: Object.freeze(api), enumerable: false, configurable: false, writable: false
  });
})();
)JS";

// Links that ask for a new window open in the user's browser; the window itself stays on the app.
constexpr const char* kLinks = R"JS((function () {
  'use strict';
  document.addEventListener('click', function (e) {
    if (e.defaultPrevented || !window.__LARKSPUR__) return;
    var el = e.target;
    while (el && !(el.tagName === 'A' && el.href)) el = el.parentElement;
    if (!el || el.target !== '_blank') return;
    var href = el.href;
    if (!/^(https?:\/\/|mailto:|tel:)/i.test(href)) return;
    e.preventDefault();
    window.__LARKSPUR__.core.invoke('plugin:shell|open', { path: href }).catch(function (err) {
      console.error(err);
    });
  }, true);
})();
)JS";

}  // namespace

std::vector<InjectedScript> global_api_scripts() {
    return {{"core", kCore}, {"global-shortcut", kGlobalShortcut}, {"process", kProcess}, {"shell", kShell},
            {"updater", kUpdater}};
}

std::vector<InjectedScript> injected_scripts() {
    std::string api = kApiHead;
    for (const auto& s : global_api_scripts()) api += s.source;
    api += kApiTail;
    return {{"transport", transport()}, {"global-api", std::move(api)}, {"links", kLinks}};
}

}  // namespace larkspur::config
