// The privacy page's two buttons: each sends one fixed message to the game through the web
// view's script-to-app channel. The game acts only on these two texts, and only when they come
// from the page it opened.
(function () {
  'use strict';
  function send(text) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.lanebeat) handlers.lanebeat.postMessage(text);
  }
  window.LanebeatApp = { send: send };
  document.getElementById('accept').addEventListener('click', function () { send('lanebeat:accept'); });
  document.getElementById('close').addEventListener('click', function () { send('lanebeat:close'); });
})();
