// The home directory (the program's start directory) lives in the browser's storage: it is
// restored before the program starts and written back soon after every change.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  const home = Module.polariskopHome;
  ENV.HOME = home;
  FS.mkdirTree(home);
  FS.mount(IDBFS, {}, home);
  addRunDependency('polariskop-restore');
  FS.syncfs(true, function (error) {
    if (error) Module.polariskopStorageFailed(String(error));
    removeRunDependency('polariskop-restore');
  });

  // At most one write-back runs at a time, and the next one follows a little later, so a
  // run that writes its fields record by record is not stored again for every record.
  const pause = 250;
  let running = false;
  let again = false;
  let waiting = [];
  const writeBack = function () {
    if (running) {
      again = true;
      return;
    }
    running = true;
    again = false;
    const done = waiting;
    waiting = [];
    FS.syncfs(false, function (error) {
      if (error) Module.polariskopStorageFailed(String(error));
      done.forEach(function (resolve) { resolve(!error); });
      setTimeout(function () {
        running = false;
        if (again || waiting.length > 0) writeBack();
      }, pause);
    });
  };
  let scheduled = false;
  Module.polariskopChanged = function () {
    if (scheduled) return;
    scheduled = true;
    setTimeout(function () {
      scheduled = false;
      writeBack();
    }, 0);
  };
  // Resolves once everything written so far is in the browser's storage.
  Module.polariskopSync = function () {
    return new Promise(function (resolve) {
      waiting.push(resolve);
      writeBack();
    });
  };
  const writing = function (stream) { return stream && (stream.flags & 3) !== 0; };
  ['write', 'unlink', 'rename', 'rmdir', 'mkdir', 'truncate', 'ftruncate', 'symlink'].forEach(
    function (name) {
      const original = FS[name];
      FS[name] = function () {
        const result = original.apply(this, arguments);
        Module.polariskopChanged();
        return result;
      };
    });
  const close = FS.close;
  FS.close = function (stream) {
    const written = writing(stream);
    const result = close.apply(this, arguments);
    if (written) Module.polariskopChanged();
    return result;
  };
});
