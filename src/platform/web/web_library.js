// The page's side of the web backend (see web_imports.h): each function
// hands the call to the page object given to createQuild({page}).
mergeInto(LibraryManager.library, {
  quild_web_present: function (rgba) {
    Module.page.present(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4));
  },
  quild_web_now_ms: function () {
    return Module.page.nowMs();
  },
  quild_web_next_event: function (out) {
    const event = Module.page.nextEvent();
    if (!event) return 0;
    const base = out >> 2;
    for (let i = 0; i < event.words.length && i < 68; i++) HEAP32[base + i] = event.words[i] | 0;
    return event.kind;
  },
  quild_web_audio_ready: function () {
    return Module.page.audioReady() ? 1 : 0;
  },
  quild_web_audio_play: function (seconds) {
    Module.page.audioPlay(seconds);
  },
  quild_web_audio_stop: function () {
    Module.page.audioStop();
  },
  quild_web_midi_count: function () {
    return Module.page.midiCount();
  },
  quild_web_hide_cursor: function () {
    Module.page.hideCursor();
  },
});
