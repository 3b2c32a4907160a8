// Stand-in start page until the editor's own page lands: shows that the host answers.
// It leaves its marks on window.tavlenStart (the start-up benchmark reads them).
'use strict';
(function () {
  var marks = { firstScriptAt: performance.timeOrigin + performance.now(), replyAt: null, reply: null, error: null };
  window.tavlenStart = marks;
  var bridge = window.QueltBridge;
  if (!bridge) { marks.error = 'no bridge'; return; }
  bridge.invoke('now_iso', {}).then(function (value) {
    marks.replyAt = performance.timeOrigin + performance.now();
    marks.reply = value;
  }, function (sentence) {
    marks.replyAt = performance.timeOrigin + performance.now();
    marks.error = sentence;
  }).then(function () {
    var note = document.getElementById('start-note');
    if (note) note.textContent = marks.error ? 'The host answered: ' + marks.error : 'Ready: ' + marks.reply;
  });
}());
