// Runs w7p's commands on files held in memory: in the page, and under node for the tests.
// Each command runs in a fresh instance of the module, as a process of its own, so that
// one that fails or runs out of memory leaves nothing behind for the next.
(function (root) {
  'use strict';

  // In the page, the module's WebAssembly, from the block of data that holds it (make_page.py),
  // decoded once; under node the module reads its file. The module would fetch it otherwise,
  // which the page's policy refuses, with an error on the console each time.
  let wasm;
  function moduleFiles() {
    if (wasm === undefined) {
      const block = typeof document === 'object' && document.getElementById('w7p-wasm');
      wasm = block ? Uint8Array.from(atob(block.textContent), (c) => c.charCodeAt(0)) : null;
    }
    return wasm ? { wasmBinary: wasm } : {};
  }

  // The folder of a command's files: inputs by their own names, outputs under out/, so
  // that messages name them as a user who ran w7p in that folder would see them.
  const kFolder = '/files';

  // What the module reads of the browser's locale (web/main.cpp): the code page of a W7P
  // written, then the date and time formats as strftime pictures and the names.
  function localeLines(codePage, locale) {
    const at = (options, date) => new Intl.DateTimeFormat(locale, options).formatToParts(date);
    const picture = (parts, fields) => parts.map((p) => fields[p.type] ||
        (p.type === 'literal' ? p.value.replace(/%/g, '%%') : '')).join('');
    const sample = new Date(2006, 0, 2, 15, 4, 5);
    const date = picture(at({ year: 'numeric', month: '2-digit', day: '2-digit' }, sample),
                         { day: '%d', month: '%m', year: '%Y' });
    const clock = { hour: '2-digit', minute: '2-digit', second: '2-digit' };
    const time24 = picture(at(clock, sample), { hour: '%H', minute: '%M', second: '%S', dayPeriod: '%p' });
    const time12 = picture(at({ ...clock, hour12: true }, sample), { hour: '%I', minute: '%M', second: '%S', dayPeriod: '%p' });
    const period = (hour) => (at({ hour: 'numeric', hour12: true }, new Date(2006, 0, 2, hour)).find((p) => p.type === 'dayPeriod') || { value: '' }).value;
    const name = (options, date) => new Intl.DateTimeFormat(locale, options).format(date);
    const months = (style) => Array.from({ length: 12 }, (_, m) => name({ month: style }, new Date(2006, m, 1)));
    // 1 January 2006 was a Sunday.
    const days = (style) => Array.from({ length: 7 }, (_, d) => name({ weekday: style }, new Date(2006, 0, 1 + d)));
    const hour12 = new Intl.DateTimeFormat(locale, { hour: 'numeric' }).resolvedOptions().hour12;
    return [String(codePage), date, hour12 ? time12 : time24, time12, period(9), period(21),
            ...months('long'), ...months('short'), ...days('long'), ...days('short')]
        .map((line) => line.replace(/[\r\n]/g, ' ')).join('\n');
  }

  function joined(chunks) {
    const all = new Uint8Array(chunks.reduce((size, c) => size + c.length, 0));
    let at = 0;
    for (const c of chunks) {
      all.set(c, at);
      at += c.length;
    }
    return all;
  }
  const utf8 = (chunks) => new TextDecoder('utf-8').decode(joined(chunks));

  // Standard output and error as devices that take what the program writes a buffer at a
  // time, onto chunks: FS.init's take a call a byte, which for the listing of a long
  // playlist is hundreds of millions of calls and an array too long for the engine.
  function collectOutput(FS, chunks) {
    for (const [minor, name] of [[0, 'out'], [1, 'err']]) {
      const device = FS.makedev(64, minor);
      FS.registerDevice(device, {
        open: () => {}, close: () => {},
        write: (stream, buffer, offset, length) => {
          chunks[name].push(buffer.slice(offset, offset + length));
          return length;
        },
      });
      FS.mkdev('/dev/w7p-std' + name, device);
    }
    // Each open takes the lowest free descriptor: 1, then 2.
    FS.close(FS.getStream(1));
    FS.close(FS.getStream(2));
    FS.open('/dev/w7p-stdout', 'w');
    FS.open('/dev/w7p-stderr', 'w');
  }

  // Why the module stopped, as a user can read it: never a bare number.
  function stopMessage(error) {
    const text = String((error && error.message) || error);
    if (error instanceof RangeError || /memory|enlarge|Aborted\(OOM\)/i.test(text)) {
      return 'w7p: out of memory: the playlist is too large for the memory that this browser gives the page';
    }
    return 'w7p: stopped: ' + text;
  }

  // The folder that the user picked, as the module reads it (web/picked_folder.cpp): where
  // it is, then its files' paths below it, each ended by a NUL.
  const kFolderListing = '/picked-folder';
  function folderListing(folder) {
    return new TextEncoder().encode([folder.at, ...folder.names].map((n) => n + '\0').join(''));
  }

  // Runs `w7p args...` in the folder of the command's files. inputs: { name: bytes };
  // outputs: the names (under out/) to hand back. The date settings come from locale (a
  // BCP 47 name, or undefined for the browser's own) and a W7P's code page. folder: the
  // disk that entries are looked up on, { at: an absolute path, names: ['a/b.mp3', ...] }.
  async function run(createModule, args, inputs, options) {
    const { outputs = [], codePage = 1252, locale, folder } = options || {};
    const chunks = { out: [], err: [] };
    const module = {
      ...moduleFiles(),
      noInitialRun: true,
      print: () => {}, printErr: () => {},
      // The status is the command's alone: under node, the module would make it the exit
      // code of the process that runs it.
      quit: (status, toThrow) => { throw toThrow; },
      preRun: [() => {
        module.FS.init();
        collectOutput(module.FS, chunks);
        module.ENV.W7P_PAGE_LOCALE = localeLines(codePage, locale);
        if (folder) module.ENV.W7P_PAGE_FOLDER = kFolderListing;
      }],
    };
    let status;
    try {
      const m = await createModule(module);
      // The module's files grow by an eighth at a time beyond a megabyte, each time copied
      // whole: a large output would be copied dozens of times. They double instead.
      const memfs = m.FS.filesystems.MEMFS;
      const expand = memfs.expandFileStorage;
      memfs.expandFileStorage = (node, capacity) =>
        expand(node, Math.max(capacity, 2 * (node.contents ? node.contents.length : 0)));
      if (folder) m.FS.writeFile(kFolderListing, folderListing(folder), { canOwn: true });
      m.FS.mkdirTree(kFolder + '/out');
      m.FS.chdir(kFolder);
      // The module reads the inputs where they are, and hands the outputs back in place:
      // a large playlist is not copied on its way in or out.
      for (const [name, bytes] of Object.entries(inputs)) m.FS.writeFile(name, bytes, { canOwn: true });
      try {
        status = m.callMain(args.slice());
      } catch (e) {
        if (e && e.name === 'ExitStatus') {
          status = e.status;
        } else {
          throw e;
        }
      }
      const files = {};
      for (const name of outputs) {
        const found = m.FS.analyzePath(name);
        if (found.exists) files[name] = found.object.contents ? found.object.contents.subarray(0, found.object.usedBytes) : new Uint8Array(0);
      }
      // stdoutBytes: standard output as it was written, for a playlist written there.
      return { status, stdout: utf8(chunks.out), stdoutBytes: joined(chunks.out), stderr: utf8(chunks.err), files };
    } catch (e) {
      const said = utf8(chunks.err);
      return { status: 2, stdout: utf8(chunks.out), stderr: (said && !said.endsWith('\n') ? said + '\n' : said) + stopMessage(e) + '\n', files: {} };
    }
  }

  // What a function of the module makes of a list of texts, each ended by a NUL in and out:
  // count texts out (its other arguments, texts, after them).
  async function eachThrough(createModule, exported, names, count, ...texts) {
    const m = await createModule({ ...moduleFiles(), noInitialRun: true, print: () => {}, printErr: () => {} });
    const put = (text) => {
      const bytes = new TextEncoder().encode(text);
      const at = m._malloc(bytes.length + 1);
      m.HEAPU8.set(bytes, at);
      m.HEAPU8[at + bytes.length] = 0;
      return [at, bytes.length];
    };
    const [list, size] = put(names.map((n) => n + '\0').join(''));
    const others = texts.map((t) => put(t)[0]);
    const made = m[exported](list, size, ...others);
    for (const at of [list, ...others]) m._free(at);
    let end = made;
    for (let left = count; left > 0; ++end) if (m.HEAPU8[end] === 0) --left;
    const text = new TextDecoder().decode(m.HEAPU8.subarray(made, end));
    m._free(made);
    return text.split('\0').slice(0, count);
  }

  // The keys of names as w7p compares them on disk (one for names that differ only in letter
  // case or Unicode form, as its lookups take them), from the module, which has the table.
  const nameKeys = (createModule, names) => eachThrough(createModule, '_w7p_name_keys', names, names.length);
  // The files that conversions are saved as, each with extension (".m3u8"), as a conversion
  // into a folder names them: of each [input file's name, a library's playlist's name or ''].
  const fileNames = (createModule, inputs, extension) =>
    eachThrough(createModule, '_w7p_file_names', inputs.flat(), inputs.length, extension);

  // Which system's full path a place is, as the module's disk takes the folder's place:
  // 'windows', 'posix', or null for neither.
  async function placeSystem(createModule, place) {
    const m = await createModule({ ...moduleFiles(), noInitialRun: true, print: () => {}, printErr: () => {} });
    const bytes = new TextEncoder().encode(place + '\0');
    const at = m._malloc(bytes.length);
    m.HEAPU8.set(bytes, at);
    const system = m._w7p_place_system(at);
    m._free(at);
    return [null, 'windows', 'posix'][system];
  }

  // Under node, the module of file (w7p_module.js), with its WebAssembly read from the file
  // beside it: the emscripten of the build would fetch it, which node cannot do for a path.
  function moduleAt(file) {
    const create = require(file);
    const binary = require('fs').readFileSync(file.replace(/\.js$/, '.wasm'));
    // The options are the module's own object, which it fills in.
    return (options) => create(Object.assign(options, { wasmBinary: binary }));
  }

  const api = { run, localeLines, nameKeys, placeSystem, fileNames, moduleAt };
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.w7pRunner = api;
  }
})(this);
