// The keyboard and screen of the web build's terminal (web_terminal.cpp), as a library of the
// program's JavaScript glue. They run in the program's worker and talk to the page through
// Module.consoleIoChannel, which the worker sets up (web/program_worker.js): the keys, the
// interrupt notice, the end of input, the widget's width and the output in memory shared with
// the page, or, in the build without shared memory, in messages. There a read and, now and then,
// a write sleep through asyncify until the channel's promise settles: the program's stack is
// unwound into the worker's event loop, where the messages come, and rewound afterwards, when
// the function is entered again and gives what handleSleep() gives back.
mergeInto(LibraryManager.library, {
  console_io_web_read: function (into, room, waitMs) {
    var channel = Module['consoleIoChannel'];
    // The page has the record as far as the program has come when it waits for a key.
    var record = Module['consoleIoRecord'];
    if (record) record.flush();
    if (!channel.readLater) return channel.read(HEAPU8, into, room, waitMs);
    return Asyncify.handleSleep(function (wakeUp) {
      channel.readLater(room, waitMs).then(function (got) {
        if (typeof got === 'number') return wakeUp(got);
        HEAPU8.set(got, into);
        wakeUp(got.length);
      });
    });
  },
  console_io_web_write: function (bytes, size) {
    var channel = Module['consoleIoChannel'];
    if (!channel.writeLater) {
      channel.write(HEAPU8.subarray(bytes, bytes + size));
      return;
    }
    // Written once: not again when the write is entered to rewind after its sleep.
    var rewinding = Asyncify.state === Asyncify.State.Rewinding;
    if (!rewinding) channel.pause = channel.writeLater(HEAPU8.slice(bytes, bytes + size));
    if (channel.pause) {
      Asyncify.handleSleep(function (wakeUp) {
        channel.pause.then(function () { wakeUp(0); });
      });
    }
    if (rewinding) channel.pause = null;
  },
  console_io_web_take_break: function () {
    return Module['consoleIoChannel'].takeBreak() ? 1 : 0;
  },
  console_io_web_discard_keys: function () {
    Module['consoleIoChannel'].discardKeys();
  },
  // One value of the run's record (run_record_web.cpp): to the worker, which hands the values to
  // the page in batches, and the rest of a batch whenever the program reads a key.
  console_io_web_record: function (series, seriesSize, hasX, x, y, yShown, yShownSize, row, rowSize) {
    var record = Module['consoleIoRecord'];
    if (record) {
      record.add(UTF8ToString(series, seriesSize), hasX !== 0, x, y,
                 UTF8ToString(yShown, yShownSize), UTF8ToString(row, rowSize));
    }
  },
  // The environment of the program is kept whether or not the program reads it: the worker fills
  // it (Module.ENV) before main starts.
  console_io_web_columns__deps: ['$ENV'],
  console_io_web_columns: function () {
    return Module['consoleIoChannel'].columns();
  },
});
