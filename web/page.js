// The page around the program: the canvas, the keyboard and window events for the program's
// queue, the tone, the files in the browser's storage (upload, download) and
// window.polariskop for scripts that drive the page.
(function () {
  'use strict';
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const frame = context.createImageData(640, 480);
  let resolveReady;
  const ready = new Promise(function (resolve) { resolveReady = resolve; });

  // The home directory: /home/web_user, or the path given as ?home=/some/path (each path
  // keeps its files apart in the browser's storage).
  const parameters = new URLSearchParams(location.search);
  const chosenHome = parameters.get('home');
  const home = chosenHome && /^(\/[^/\0]+)+$/.test(chosenHome) ? chosenHome : '/home/web_user';

  const Module = {
    polariskopHome: home,
    polariskopEvents: [],
    polariskopScreenText: '',
    polariskopIdle: 0,
    polariskopKeysTaken: 0,
    polariskopPolls: 0,
    polariskopShowFrame: function (rgb, width, height) {
      const rgba = frame.data;
      for (let i = 0, j = 0; i < width * height * 3; i += 3, j += 4) {
        rgba[j] = rgb[i];
        rgba[j + 1] = rgb[i + 1];
        rgba[j + 2] = rgb[i + 2];
        rgba[j + 3] = 255;
      }
      context.putImageData(frame, 0, 0);
      resolveReady();
    },
    polariskopShowTitle: function (title) {
      document.title = title;
      document.getElementById('title').textContent = title;
    },
    polariskopTone: tone,
    polariskopEnded: function (status, note) {
      api.ended = status;
      document.getElementById('note').textContent = note ? ': ' + note : '';
      document.getElementById('ended').hidden = false;
      Module.polariskopSync();
    },
    polariskopStorageFailed: function (why) {
      const line = document.getElementById('storage');
      line.textContent = 'Der Speicher des Browsers nimmt die Dateien nicht: ' + why;
      line.hidden = false;
    },
    print: function (text) {
      if (text.startsWith(benchmarkLine)) {
        api.benchmark = JSON.parse(text.substring(benchmarkLine.length));
        document.getElementById('storage').textContent = text;
        document.getElementById('storage').hidden = false;
      }
      console.log(text);
    },
    printErr: function (text) { console.error(text); },
  };
  window.Module = Module;
  // ?benchmark=RUNS: instead of the program, the largest run of make bench is computed RUNS
  // times (make web-bench); polariskop.benchmark then holds the times.
  const benchmarkLine = 'polariskop-benchmark ';
  if (parameters.get('benchmark')) Module.arguments = ['--benchmark', parameters.get('benchmark')];

  const api = {
    ready: ready,
    // The active screen's text rows, one line each.
    screenText: function () { return Module.polariskopScreenText; },
    // Key polls the program has waited through with an empty keyboard since the last key.
    idle: function () { return Module.polariskopIdle; },
    // Key strings the program has read so far, its keyboard polls so far, and key events
    // not yet taken from the page.
    keysTaken: function () { return Module.polariskopKeysTaken; },
    polls: function () { return Module.polariskopPolls; },
    eventsWaiting: function () { return Module.polariskopEvents.length; },
    readFile: function (path) { return Module.FS.readFile(absolute(path)); },
    writeFile: function (path, bytes) {
      const full = absolute(path);
      Module.FS.mkdirTree(full.substring(0, full.lastIndexOf('/')) || '/');
      Module.FS.writeFile(full, bytes);
      return Module.polariskopSync();
    },
    // Resolves once everything written so far is in the browser's storage.
    sync: function () { return Module.polariskopSync(); },
    ended: null,
    // Which build runs: 'threaded' or 'single-threaded' (null until chosen).
    build: null,
    // With ?benchmark=RUNS: [{threads, runs, fastest_ms, median_ms}, ...] once measured.
    benchmark: null,
    home: home,
    canvas: canvas,
  };
  window.polariskop = api;

  function absolute(path) {
    return path.startsWith('/') ? path : api.home + '/' + path;
  }

  // ---- The screen: the largest whole multiple of 640 x 480 the window holds.
  function fit() {
    const bar = document.getElementById('bar').offsetHeight;
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth / 640,
                                                  (window.innerHeight - bar) / 480)));
    canvas.style.width = 640 * scale + 'px';
    canvas.style.height = 480 * scale + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

  // ---- The keyboard. Every key the canvas gets is the program's: the browser's own use of
  // it is suppressed where a page may (some combinations, such as Ctrl+W, Ctrl+T, Ctrl+N
  // and Ctrl+Tab, stay the browser's).
  function modifiers(event) {
    return (event.shiftKey ? 's' : '') + (event.ctrlKey ? 'c' : '') +
        (event.altKey ? 'a' : '') + (event.getModifierState('NumLock') ? 'n' : '');
  }
  function keyEvent(event) {
    Module.polariskopEvents.push(['key', event.type === 'keydown' ? 1 : 0, event.code,
      event.key, modifiers(event), event.repeat ? 1 : 0,
      Math.floor(event.timeStamp)].join('\t'));
    event.preventDefault();
    event.stopPropagation();
    if (event.type === 'keydown') startSound();
  }
  canvas.addEventListener('keydown', keyEvent);
  canvas.addEventListener('keyup', keyEvent);
  canvas.addEventListener('focus', function (event) {
    Module.polariskopEvents.push(['focus', 1, Math.floor(event.timeStamp)].join('\t'));
  });
  canvas.addEventListener('blur', function (event) {
    Module.polariskopEvents.push(['focus', 0, Math.floor(event.timeStamp)].join('\t'));
  });
  canvas.addEventListener('mousedown', function () { canvas.focus(); });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // ---- The tone: a square wave, as the loudspeaker gave, once a key has allowed sound.
  let audio = null;
  function startSound() {
    if (audio !== null) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (Context) audio = new Context();
  }
  function tone(hertz, seconds) {
    if (audio === null || hertz <= 0 || seconds <= 0) return;
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = hertz;
    gain.gain.value = 0.05;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    oscillator.stop(audio.currentTime + seconds);
  }

  // ---- Files: upload into a directory of the home, download of files, run directories
  // (one tar archive) and the printout as the printed page.
  function entries(directory) {
    const FS = Module.FS;
    let found = [];
    FS.readdir(directory).sort().forEach(function (name) {
      if (name === '.' || name === '..') return;
      const path = directory + '/' + name;
      const stat = FS.stat(path);
      const isDirectory = FS.isDir(stat.mode);
      found.push({ path: path, directory: isDirectory, size: stat.size });
      if (isDirectory) found = found.concat(entries(path));
    });
    return found;
  }
  function relative(path) { return path.substring(api.home.length + 1); }
  function offer(name, bytes, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }
  function baseName(path) { return path.substring(path.lastIndexOf('/') + 1); }
  function isRunDirectory(path) {
    try {
      Module.FS.stat(path + '/paramet.dat');
      return true;
    } catch (e) {
      return false;
    }
  }
  // A ustar archive of the files of one directory (no subdirectories).
  function tarOf(directory) {
    const blocks = [];
    const text = new TextEncoder();
    entries(directory).filter(function (e) {
      return !e.directory && e.path.lastIndexOf('/') === directory.length;
    }).forEach(function (e) {
      const data = Module.FS.readFile(e.path);
      const header = new Uint8Array(512);
      const put = function (offset, value) { header.set(text.encode(value), offset); };
      const octal = function (value, width) {
        return value.toString(8).padStart(width - 1, '0') + '\0';
      };
      put(0, baseName(directory) + '/' + baseName(e.path));
      put(100, octal(0o644, 8));
      put(108, octal(0, 8));
      put(116, octal(0, 8));
      put(124, octal(data.length, 12));
      put(136, octal(Math.floor(Module.FS.stat(e.path).mtime.getTime() / 1000), 12));
      put(148, '        ');
      put(156, '0');
      put(257, 'ustar\0');
      put(263, '00');
      let sum = 0;
      for (let i = 0; i < 512; ++i) sum += header[i];
      put(148, sum.toString(8).padStart(6, '0') + '\0 ');
      blocks.push(header, data, new Uint8Array((512 - data.length % 512) % 512));
    });
    blocks.push(new Uint8Array(1024));
    return new Blob(blocks, { type: 'application/x-tar' });
  }
  function printoutPng(path) {
    const picture = '/tmp/druckseite.png';
    // Called straight, not through ccall, which waits for the suspended program.
    const stream = Module.allocateUTF8(path);
    const page = Module.allocateUTF8(picture);
    const failure = Module.UTF8ToString(Module._polariskop_render_printout(stream, page));
    Module._free(stream);
    Module._free(page);
    if (failure) throw new Error(failure);
    const bytes = Module.FS.readFile(picture);
    Module.FS.unlink(picture);
    return bytes;
  }
  function button(label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.addEventListener('click', function () {
      try {
        action();
      } catch (error) {
        alert(String(error.message || error));
      }
    });
    return b;
  }
  function showList() {
    const list = document.getElementById('list');
    list.replaceChildren();
    const table = document.createElement('table');
    entries(api.home).forEach(function (e) {
      const row = table.insertRow();
      row.insertCell().textContent = relative(e.path) + (e.directory ? '/' : '');
      row.insertCell().textContent = e.directory ? '' : e.size + ' Bytes';
      const actions = row.insertCell();
      if (!e.directory) {
        actions.append(button('herunterladen', function () {
          offer(baseName(e.path), Module.FS.readFile(e.path), 'application/octet-stream');
        }));
      }
      if (e.directory && isRunDirectory(e.path)) {
        actions.append(button('als Archiv', function () {
          offer(baseName(e.path) + '.tar', tarOf(e.path), 'application/x-tar');
        }));
      }
      if (!e.directory && e.path.endsWith('.prn')) {
        actions.append(button('als Bild', function () {
          offer(baseName(e.path).replace(/\.prn$/, '') + '.png', printoutPng(e.path), 'image/png');
        }));
      }
    });
    list.append(table);
    list.hidden = false;
  }
  function fillTargets() {
    const target = document.getElementById('target');
    const chosen = target.value;
    target.replaceChildren();
    [api.home].concat(entries(api.home).filter(function (e) { return e.directory; })
        .map(function (e) { return e.path; })).forEach(function (path) {
      const option = document.createElement('option');
      option.value = path;
      option.textContent = path === api.home ? '~' : '~/' + relative(path);
      target.append(option);
    });
    if (chosen) target.value = chosen;
  }
  document.getElementById('target').addEventListener('focus', fillTargets);
  document.getElementById('upload').addEventListener('change', async function (event) {
    const directory = document.getElementById('target').value || api.home;
    for (const file of event.target.files) {
      Module.FS.writeFile(directory + '/' + file.name, new Uint8Array(await file.arrayBuffer()));
    }
    event.target.value = '';
    await Module.polariskopSync();
    if (!document.getElementById('list').hidden) showList();
    canvas.focus();
  });
  document.getElementById('files').addEventListener('click', function () {
    const list = document.getElementById('list');
    if (list.hidden) showList(); else list.hidden = true;
  });
  document.getElementById('reload').addEventListener('click', function () { location.reload(); });
  window.addEventListener('pagehide', function () { Module.polariskopSync(); });

  // ---- The program. The threaded build runs the trace on every processor the browser
  // offers, but needs shared memory, which only a cross-origin isolated page has. A host
  // that does not send the isolation headers gets them from the service worker
  // (isolation.js), which takes over the page after one reload; where that does not help
  // either (no service workers, not a secure origin, the worker bypassed), the
  // single-threaded build runs.
  const builds = { threaded: 'polariskop-threads.js', 'single-threaded': 'polariskop.js' };
  const isolationTried = 'polariskop-isolation-tried';
  const serviceWorkerWait = 5000;
  function start(build) {
    api.build = build;
    const program = document.createElement('script');
    program.src = builds[build];
    document.body.appendChild(program);
  }
  function isolateAndReload() {
    sessionStorage.setItem(isolationTried, '1');
    const timeout = new Promise(function (resolve, reject) {
      setTimeout(reject, serviceWorkerWait, new Error('no service worker'));
    });
    navigator.serviceWorker.register('isolation.js')
        .then(function () { return Promise.race([navigator.serviceWorker.ready, timeout]); })
        .then(function () { location.reload(); },
              function () { start('single-threaded'); });
  }
  // ?build=single-threaded runs that build even where the threaded one could run.
  if (parameters.get('build') === 'single-threaded') {
    start('single-threaded');
  } else if (window.crossOriginIsolated) {
    sessionStorage.removeItem(isolationTried);
    start('threaded');
  } else if (navigator.serviceWorker && window.isSecureContext &&
             !sessionStorage.getItem(isolationTried)) {
    isolateAndReload();
  } else {
    start('single-threaded');
  }
  ready.then(function () { fillTargets(); canvas.focus(); });
})();
