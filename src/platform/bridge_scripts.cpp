/*
 * Holds the two injected scripts that carry calls, replies and events between the page and the
 * host. The page script numbers each call, keeps its promise in `pending` under that id, and
 * dispatches the text as DOM events, which the carrier script in the bridge world posts to the
 * host's message handler. The answer returns under the same id and settles the promise. Both
 * scripts and Bridge::on_message share one format: header, newline, text, so a change to event
 * names, field order or flags must be made in all three. The carrier must be listening before the
 * page's first call.
 */
#include "bridge_scripts.hpp"

namespace tavlen::platform {

// window.QueltBridge, the page's only way to the host:
//   invoke(name, args) -> Promise      a command ("plugin:NAME|COMMAND" for plug-ins);
//                                      resolves with the reply's JSON value, rejects
//                                      with its sentence (a string)
//   event.listen(name, handler) -> Promise<unlisten>   handler({event, payload})
//   event.unlisten(name, handler)
//   window.minimize(), toggleMaximize(), close(), destroy(), startDragging(),
//         startResizeDragging(direction), isMaximized(), setBackgroundColor(color),
//         setTitle(title), onResized(h), onFocusChanged(h), onCloseRequested(h)
// While the page listens to "window:close-requested", closing the window only asks
// the page: an onCloseRequested handler that calls preventDefault() keeps the window
// (and may end it later with destroy()); otherwise it closes once the handler is done.
// Calls and replies travel as text through DOM events to the bridge world; nothing
// here trusts or returns objects of the other world. A long call (a recovery copy of a
// long document) travels in parts, a task each, and the host joins them: handing the
// engine a megabyte in one message held the page some 10 ms. Calls reach the host in
// the order they were made.
const char* const kPageBridgeScript = R"JS(
(function () {
  'use strict';
  if (window.QueltBridge) return;
  var doc = document;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var listen = EventTarget.prototype.addEventListener;
  var Event_ = CustomEvent, parse = JSON.parse, stringify = JSON.stringify;
  var pending = new Map();
  var handlers = new Map();
  var nextId = 1;
  var PART = 262144;
  // The events of calls still to be dispatched, in order, one a task, while a call in
  // parts is on its way.
  var outbox = [];
  var channel = new MessageChannel();
  var kick = channel.port2;
  // An entry is an event, or a call that makes its next event when its turn comes.
  channel.port1.onmessage = function () {
    var next = outbox.shift();
    if (typeof next === 'function') next = next();
    if (next) dispatch.call(doc, next);
    if (outbox.length) kick.postMessage(0);
  };
  function enqueue(entries) {
    var idle = !outbox.length;
    for (var i = 0; i < entries.length; i++) outbox.push(entries[i]);
    // Even the first part waits for a task of its own: this one made the text.
    if (idle) kick.postMessage(0);
  }
  function post(events) {
    if (!outbox.length && events.length === 1) { dispatch.call(doc, events[0]); return; }
    enqueue(events);
  }
  // Where a part of `text` that begins at `at` ends: PART characters on, a surrogate pair
  // never cut in two.
  function cutAt(text, at) {
    var end = at + PART;
    if (end >= text.length) return text.length;
    var c = text.charCodeAt(end - 1);
    return c >= 0xd800 && c <= 0xdbff ? end - 1 : end;
  }
  function partsOf(body) {
    var out = [];
    var at = 0;
    while (body.length - at > PART) { var end = cutAt(body, at); out.push(body.slice(at, end)); at = end; }
    out.push(at ? body.slice(at) : body);
    return out;
  }
  // A string longer than a part is escaped a part at a time, in the tasks that carry the
  // call, not all at once in the turn that makes it: escaping the megabyte of a recovery
  // copy held the page some 4 ms. The call's text stands in pieces: JSON text, and slices
  // of those strings to escape. A call with none is one text, `body`.
  var LONG = '\u0000quelt-long\u0000', longJson = stringify(LONG);
  function laidOut(args) {
    var longs = [];
    var head = stringify(args, function (key, value) {
      if (typeof value === 'string' && value.length > PART) { longs.push(value); return LONG; }
      return value;
    });
    if (head === undefined) return { body: '{}' };
    if (!longs.length) return { body: head };
    var between = head.split(longJson);
    // A value that spells the stand-in itself: the call goes as one text.
    if (between.length !== longs.length + 1) return { body: stringify(args) };
    var pieces = [];
    for (var i = 0; i < longs.length; i++) {
      pieces.push((i ? '"' : '') + between[i] + '"');
      for (var at = 0, s = longs[i]; at < s.length;) { var end = cutAt(s, at); pieces.push({ raw: s.slice(at, end) }); at = end; }
    }
    pieces.push('"' + between[longs.length]);
    return { pieces: pieces };
  }
  // The call's events made one a turn: parts of about PART characters, then the call with
  // the last of its text.
  function callInPieces(id, name, pieces) {
    var k = 0, i = 0;
    return function next() {
      var text = '';
      while (i < pieces.length && text.length < PART) {
        var p = pieces[i++];
        text += typeof p === 'string' ? p : stringify(p.raw).slice(1, -1);
      }
      if (i < pieces.length) {
        outbox.unshift(next);
        return new Event_('quelt-bridge:part', { detail: id + '\n' + (k++) + '\n' + text });
      }
      return new Event_('quelt-bridge:call', { detail: stringify(k ? [id, name, false, k] : [id, name, false]) + '\n' + text });
    };
  }
  // The page's first script, the first call and the first answer leave performance
  // marks (start-up timing).
  var mark = performance.mark.bind(performance);
  var replied = false;

  // `options.whole`: the call goes as one message however long it is, for a caller that has
  // the person waiting on its answer: parts go one a task, and tasks wait behind the page's
  // rendering (the three megabytes of a long document's print took half a second in parts).
  function invoke(name, args, options) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      if (id === 1) mark('quelt-bridge:first-call');
      var bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
      var whole = !bytes && args !== undefined && !!options && options.whole === true;
      var laid = bytes || args === undefined ? { body: '{}' } : whole ? { body: stringify(args) } : laidOut(args);
      pending.set(id, { resolve: resolve, reject: reject });
      if (laid.pieces) { enqueue([callInPieces(id, String(name), laid.pieces)]); return; }
      var parts = whole ? [laid.body] : partsOf(laid.body);
      var last = parts.length - 1;
      var events = [];
      for (var k = 0; k < last; k++) events.push(new Event_('quelt-bridge:part', { detail: id + '\n' + k + '\n' + parts[k] }));
      var head = last ? [id, String(name), bytes, last] : [id, String(name), bytes];
      events.push(new Event_('quelt-bridge:call', { detail: stringify(head) + '\n' + parts[last] }));
      post(events);
    });
  }

  listen.call(doc, 'quelt-bridge:reply', function (e) {
    var text = e.detail;
    if (typeof text !== 'string') return;
    var nl = text.indexOf('\n');
    var id = Number(text.slice(0, nl));
    var p = pending.get(id);
    if (!p) return;
    pending.delete(id);
    if (!replied) { replied = true; mark('quelt-bridge:first-reply'); }
    var value;
    try { value = parse(text.slice(nl + 2)); } catch (err) { p.reject('the host sent a reply that is not JSON'); return; }
    (text.charAt(nl + 1) === '1' ? p.resolve : p.reject)(value);
  });

  listen.call(doc, 'quelt-bridge:event', function (e) {
    var text = e.detail;
    if (typeof text !== 'string') return;
    var nl = text.indexOf('\n');
    var name, payload;
    try { name = parse(text.slice(0, nl)); payload = parse(text.slice(nl + 1)); } catch (err) { return; }
    var set = handlers.get(name);
    if (!set) return;
    Array.from(set).forEach(function (h) {
      try { h({ event: name, payload: payload }); } catch (err) { console.error(err); }
    });
  });

  function unlistenEvent(name, handler) {
    var set = handlers.get(name);
    if (!set || !set.delete(handler)) return Promise.resolve();
    if (set.size) return Promise.resolve();
    handlers.delete(name);
    return invoke('plugin:event|unlisten', { event: name });
  }

  function listenEvent(name, handler) {
    name = String(name);
    var set = handlers.get(name);
    var first = !set;
    if (first) { set = new Set(); handlers.set(name, set); }
    set.add(handler);
    var off = function () { return unlistenEvent(name, handler); };
    return (first ? invoke('plugin:event|listen', { event: name }) : Promise.resolve()).then(function () { return off; });
  }

  function win(command, args) { return invoke('plugin:window|' + command, args || {}); }

  var bridge = Object.freeze({
    invoke: invoke,
    event: Object.freeze({ listen: listenEvent, unlisten: unlistenEvent }),
    window: Object.freeze({
      minimize: function () { return win('minimize'); },
      toggleMaximize: function () { return win('toggle_maximize'); },
      close: function () { return win('close'); },
      destroy: function () { return win('destroy'); },
      startDragging: function () { return win('start_dragging'); },
      startResizeDragging: function (direction) { return win('start_resize_dragging', { value: String(direction) }); },
      isMaximized: function () { return win('is_maximized'); },
      setBackgroundColor: function (color) { return win('set_background_color', { color: color }); },
      setTitle: function (title) { return win('set_title', { value: String(title) }); },
      onResized: function (h) { return listenEvent('window:resized', h); },
      onFocusChanged: function (h) { return listenEvent('window:focus-changed', h); },
      onCloseRequested: function (h) {
        return listenEvent('window:close-requested', function (e) {
          var prevented = false;
          var request = {
            event: e.event, payload: e.payload,
            preventDefault: function () { prevented = true; },
            isPreventDefault: function () { return prevented; }
          };
          Promise.resolve().then(function () { return h(request); }).then(function () {
            if (!prevented) return win('destroy');
          }, function (err) { console.error(err); });
        });
      }
    })
  });
  // Start-up timing: the page's first script has run when its load event fires.
  var watch = new MutationObserver(function (records) {
    for (var i = 0; i < records.length; i++) {
      var added = records[i].addedNodes;
      for (var j = 0; j < added.length; j++) {
        if (added[j].nodeName === 'SCRIPT') {
          watch.disconnect();
          added[j].addEventListener('load', function () { mark('quelt-bridge:first-script'); }, { once: true });
          return;
        }
      }
    }
  });
  watch.observe(doc, { childList: true, subtree: true });

  Object.defineProperty(window, 'QueltBridge', { value: bridge, writable: false, configurable: false, enumerable: false });
})();
)JS";

// Posts [name, text, bytes, id, parts], the order in which Bridge::on_message reads by index. For
// example, call 7 with 600000 characters of short values is cut at 262144 and 524288: parts 0 and
// 1 go first, then the call with the last 75712 characters and a count of 2, which must equal the
// host's next expected part. A lost part needs no report here, because the call itself is then
// refused. Host replies already begin with 1 or 0, so "1null" becomes "7\n1null"; the error branch
// adds its own 0 and JSON quoting so that the page can parse it and reject.
const char* const kCarrierScript = R"JS(
(function () {
  'use strict';
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quelt;
  if (!handler) return;
  var doc = document;
  function send(type, detail) { doc.dispatchEvent(new CustomEvent(type, { detail: detail })); }
  doc.addEventListener('quelt-bridge:call', function (e) {
    var text = e.detail;
    if (typeof text !== 'string') return;
    var nl = text.indexOf('\n');
    if (nl < 0) return;
    var head;
    try { head = JSON.parse(text.slice(0, nl)); } catch (err) { return; }
    if (!Array.isArray(head) || typeof head[0] !== 'number') return;
    var id = head[0];
    var parts = typeof head[3] === 'number' ? head[3] : 0;
    handler.postMessage([String(head[1]), text.slice(nl + 1), head[2] === true, id, parts]).then(function (reply) {
      send('quelt-bridge:reply', id + '\n' + reply);
    }, function (err) {
      send('quelt-bridge:reply', id + '\n0' + JSON.stringify(String(err && err.message || err)));
    });
  });
  // A part of a long call: the host keeps it until the call itself comes.
  doc.addEventListener('quelt-bridge:part', function (e) {
    var text = e.detail;
    if (typeof text !== 'string') return;
    var a = text.indexOf('\n');
    var b = a < 0 ? -1 : text.indexOf('\n', a + 1);
    if (b < 0) return;
    var id = Number(text.slice(0, a)), k = Number(text.slice(a + 1, b));
    if (!(id > 0) || !(k >= 0)) return;
    handler.postMessage(['quelt-bridge:part', text.slice(b + 1), false, id, k]).catch(function () {});
  });
  window.__queltDeliver = function (name, payload) {
    send('quelt-bridge:event', JSON.stringify(name) + '\n' + payload);
  };
})();
)JS";

}  // namespace tavlen::platform
