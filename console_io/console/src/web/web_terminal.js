// The keyboard and screen of the web build's terminal (web_terminal.cpp), as a library of the
// program's JavaScript glue. They run in the program's worker and talk to the page through
// Module.consoleIoChannel, which the worker sets up (web/program_worker.js): the keys, the
// interrupt notice, the end of input, the widget's width and the output in memory shared with
// the page.
mergeInto(LibraryManager.library, {
  console_io_web_read: function (into, room, waitMs) {
    return Module['consoleIoChannel'].read(HEAPU8, into, room, waitMs);
  },
  console_io_web_write: function (bytes, size) {
    Module['consoleIoChannel'].write(HEAPU8.subarray(bytes, bytes + size));
  },
  console_io_web_take_break: function () {
    return Module['consoleIoChannel'].takeBreak() ? 1 : 0;
  },
  console_io_web_discard_keys: function () {
    Module['consoleIoChannel'].discardKeys();
  },
  console_io_web_columns: function () {
    return Module['consoleIoChannel'].columns();
  },
});
