(function () {
  'use strict';
  if (window.__LARKSPUR_IPC__) return;
  var mh = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.larkspur;
  if (!mh) return;
  var post = mh.postMessage.bind(mh);
  var stringify = JSON.stringify;
  var seal = '@LARKSPUR_CALL_SEAL@';
  var callbacks = new Map();
  var listeners = new Map();
  var nextId = 1;
  function isBytes(v) { return v instanceof ArrayBuffer || ArrayBuffer.isView(v); }
  function transformCallback(fn, once) {
    var id = nextId++;
    callbacks.set(id, { fn: fn, once: !!once });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  function encodeArgs(args) {
    if (args === undefined || args === null) return {};
    if (typeof args !== 'object' || Array.isArray(args)) return args;
    var out = {};
    Object.keys(args).forEach(function (k) {
      var v = args[k];
      out[k] = typeof v === 'function' ? transformCallback(v) : v;
    });
    return out;
  }
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var text;
      try {
        var body = ',"bytes":true';
        if (!isBytes(args)) {
          var a = stringify(encodeArgs(args));
          body = a === undefined ? '' : ',"args":' + a;
        }
        text = '{"cmd":' + stringify(String(cmd)) + body + ',"seal":"' + seal + '"}';
      } catch (e) {
        reject(String(e && e.message !== undefined ? e.message : e));
        return;
      }
      post(text).then(function (reply) {
        if (typeof reply !== 'string' || reply.length === 0) { reject('malformed reply'); return; }
        if (reply.charAt(0) === 'r') resolve(JSON.parse(reply.slice(1)));
        else reject(reply.slice(1));
      }, function (e) {
        reject(e && e.message !== undefined ? String(e.message) : String(e));
      });
    });
  }
  function addListener(name, id, handler) {
    var m = listeners.get(name);
    if (!m) { m = new Map(); listeners.set(name, m); }
    m.set(id, handler);
  }
  function removeListener(name, id) {
    var m = listeners.get(name);
    if (!m) return;
    m.delete(id);
    if (m.size === 0) listeners.delete(name);
  }
  function dispatch(name, payloadJson) {
    var m = listeners.get(name);
    if (!m) return;
    var payload = JSON.parse(payloadJson);
    Array.from(m.entries()).forEach(function (e) {
      try { e[1]({ event: name, id: e[0], payload: payload }); } catch (err) { console.error(err); }
    });
  }
  function runCallback(id, payloadJson) {
    var c = callbacks.get(id);
    if (!c) return;
    if (c.once) callbacks.delete(id);
    try { c.fn(JSON.parse(payloadJson)); } catch (err) { console.error(err); }
  }
  Object.defineProperty(window, '__LARKSPUR_IPC__', {
    value: Object.freeze({
      invoke: invoke, transformCallback: transformCallback, unregisterCallback: unregisterCallback,
      addListener: addListener, removeListener: removeListener, dispatch: dispatch, runCallback: runCallback,
      nextId: function () { return nextId++; }
    }),
    enumerable: false, configurable: false, writable: false
  });
  Object.defineProperty(window, '__LARKSPUR_NATIVE__', { value: true, enumerable: false });
})();
