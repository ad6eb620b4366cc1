// The page's start-up, run before the game's main(): the data folder (/lanebeat) mounted on
// IndexedDB and read in first, its syncs back (asked for by the game after each commit that
// wrote, and when the page is hidden), and the sound resumed on the player's first tap, as
// browsers allow it only inside a gesture.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/lanebeat');
  FS.mount(IDBFS, {}, '/lanebeat');
  addRunDependency('lanebeat-data');
  FS.syncfs(true, function (error) {
    if (error) console.warn('lanebeat: the saved game could not be read from IndexedDB: ' + error);
    removeRunDependency('lanebeat-data');
  });
});

(function () {
  var syncing = false, again = false;
  // One sync at a time; a change during one is written by the one that follows it.
  Module.lbSync = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) console.warn('lanebeat: the game could not be saved to IndexedDB: ' + error);
      if (again) { again = false; Module.lbSync(); }
    });
  };
  Module.lbSyncPending = function () { return syncing || again; };
  window.addEventListener('pagehide', function () { Module.lbSync(); });

  function resumeSound() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  ['pointerdown', 'touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    document.addEventListener(type, resumeSound, true);
  });
  // The browser's own gestures on the canvas (scrolling, zoom, the long-press menu) are the game's.
  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });
})();
