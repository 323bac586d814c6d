// The page: playlists dropped or chosen, listed with `w7p list --json`, checked against the
// user's music folder with `w7p check --json` and converted with `w7p convert`, each
// command run by w7p_runner.js in the module inside this page.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const { run, nameKeys } = window.w7pRunner;
  const { zipParts, uniqueNames } = window.w7pZip;
  const create = window.createW7pModule;

  // A long playlist shows its first rows; the conversion takes all of it.
  const kRowsShown = 500;
  // Names for the formats that need more than their own; the list is w7p's (showFormats).
  const kFormatLabels = { m3u8: 'M3U8 (UTF-8)', m3u: 'M3U (in the code page)', txt: 'Plain list' };
  const extensions = {};  // format name: the extension written, from w7p --describe
  // The options that the page offers as boxes to tick, in its own words, each shown only when
  // w7p describes it, with its name as w7p takes it; the commands that take it get it.
  const kPathOptions = [
    ['--slashes', 'Relative paths with slashes for Windows (not for W7P)'],
    ['--lf', 'Lines end in LF only (not for W7P)'],
    ['--no-tags', 'W7P: ignore tag lines, titles from the paths'],
    ['--strip-ext', 'W7P: cut the extension off made-up titles'],
  ];
  const kDiskOptions = [
    ['--resolve', 'Write each entry as it is spelled in the folder'],
    ['--relink', 'Look for moved files by their names anywhere in the folder'],
    ['--drop-missing', 'Leave out entries that are not in the folder'],
  ];
  // What this w7p knows, from its --describe (described, below, once the module has said it).
  let description = null;
  const optionOf = (command, name) =>
    (description.commands.find((c) => c.name === command) || { options: [] }).options.find((o) => o.name === name);
  const boxOf = (name) => $(name.slice(2));

  const playlists = [];  // { name, bytes, card, paths, checked, converted }
  // The music folder picked: its name and its files' paths below it, with slashes.
  let folder = null;

  function element(tag, attributes, ...children) {
    const e = document.createElement(tag);
    Object.assign(e, attributes || {});
    for (const c of children) e.append(c);
    return e;
  }

  function codePage() { return Number($('codepage').value); }
  // --in-codepage when the playlists read are in another code page than those written.
  function inCodePageArgs() { return $('in-codepage').value ? ['--in-codepage', $('in-codepage').value] : []; }
  // --for: the system that plays the playlists, when the user names one.
  function forArgs() { return $('for').value ? ['--for', $('for').value] : []; }
  // The boxes ticked among options, as the command takes them: a flag by its name, an option
  // that names a folder with the folder's place.
  function tickedArgs(command, options) {
    const args = [];
    for (const [name] of options) {
      const option = optionOf(command, name);
      if (!option || !boxOf(name) || !boxOf(name).checked || boxOf(name).dataset.implied) continue;
      args.push(...(option.kind === 'folder' ? [name, folderAt()] : [name]));
    }
    return args;
  }
  // What every command that reads a playlist is given.
  function readingArgs(command) {
    return ['--codepage', String(codePage()), ...inCodePageArgs(), ...tickedArgs(command, kPathOptions)];
  }
  // JSON lines, as w7p writes them; what is no JSON (a message of the runner's) stays text.
  function jsonLines(text) {
    return text.split('\n').filter(Boolean).map((line) => {
      try {
        return JSON.parse(line);
      } catch (e) {
        return { error: { message: line } };
      }
    });
  }
  // A warning of convert --json as the card shows it: where, then what.
  function warningText({ line, entry, message }) {
    return (line ? `line ${line}: ` : entry ? `entry ${entry}: ` : '') + message;
  }

  // The warnings that w7p printed, one item a line, in the list given.
  function showLines(list, text, className) {
    for (const line of text.split('\n').filter(Boolean)) list.append(element('li', { className }, line));
  }

  function entriesTable(rows) {
    const table = element('table');
    table.append(element('thead', {}, element('tr', {},
      element('th', { scope: 'col' }, '#'), element('th', { scope: 'col' }, 'Duration'),
      element('th', { scope: 'col' }, 'Title'), element('th', { scope: 'col' }, 'Path'))));
    const body = element('tbody');
    for (const row of rows.slice(0, kRowsShown)) {
      body.append(element('tr', {},
        element('td', { className: 'number' }, String(row.number)),
        element('td', { className: 'duration' }, row.duration === null ? '' : String(row.duration)),
        element('td', {}, row.title), element('td', { className: 'path' }, row.path)));
    }
    table.append(body);
    return element('div', { className: 'scroll' }, table);
  }

  async function list(playlist) {
    const { card } = playlist;
    card.replaceChildren(element('h3', {}, playlist.name));
    // After "--", a name that starts with "-" is still a file's.
    const result = await run(create, ['list', '--json', ...readingArgs('list'), '--', playlist.name],
                             { [playlist.name]: playlist.bytes }, { codePage: codePage() });
    const rows = result.stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line));
    playlist.count = rows.length;
    playlist.paths = rows.map((row) => row.path);
    const summary = result.status === 2 ? 'Not read.'
      : `${rows.length.toLocaleString()} ${rows.length === 1 ? 'entry' : 'entries'}` +
        (rows.length > kRowsShown ? ` (the first ${kRowsShown} shown)` : '');
    card.append(element('p', { className: result.status === 2 ? 'failed' : '' }, summary));
    const warnings = element('ul', { className: 'warnings', role: 'list' });
    warnings.setAttribute('aria-label', 'Warnings for ' + playlist.name);
    showLines(warnings, result.stderr, result.status === 2 ? 'failed' : '');
    if (warnings.children.length) card.append(warnings);
    if (rows.length) card.append(entriesTable(rows));
    playlist.checked = element('div', { className: 'checked' });
    playlist.converted = element('div', { className: 'converted' });
    card.append(playlist.checked, playlist.converted);
  }

  async function addFiles(files) {
    const inputLimit = (await described).limits.inputBytes;
    for (const file of files) {
      const card = element('section', { className: 'file' });
      $('none-yet')?.remove();
      $('results').append(card);
      if (file.size > inputLimit) {
        card.append(element('h3', {}, file.name), element('p', { className: 'failed' },
          `Not read: ${file.size.toLocaleString()} bytes is more than the ${inputLimit.toLocaleString()} bytes that w7p reads.`));
        continue;
      }
      let bytes;
      try {
        bytes = new Uint8Array(await file.arrayBuffer());
      } catch (e) {
        card.append(element('h3', {}, file.name), element('p', { className: 'failed' },
          'Not read: the browser could not give the page this file (' + (e.message || e) + ').'));
        continue;
      }
      const playlist = { name: file.name.replace(/[\\/]/g, '_'), bytes, card };
      playlists.push(playlist);
      await list(playlist);
    }
    $('convert').disabled = playlists.length === 0;
    $('hint').textContent = playlists.length ? '' : 'Choose a playlist first.';
    if (folder) {
      await guessFolderRule();
      await checkAll();
    }
  }

  function mapArgs() {
    const args = [];
    for (const line of $('maps').value.split('\n').map((l) => l.trim()).filter(Boolean)) args.push('--map', line);
    return args;
  }

  // Where the folder picked is: in the playlists (a beginning of their paths, guessed from
  // their entries) and on the computer that plays them (an absolute path, where the module
  // has the folder's names): one --map FROM=TO, or --base TO for entries relative to it.
  function folderAt() {
    const to = $('folder-to').value.trim();
    return folder && to.startsWith('/') ? to : null;
  }

  function folderRuleArgs() {
    const to = folderAt();
    if (!to) return [];
    const from = $('folder-from').value.trim();
    return from ? ['--map', from + '=' + to] : ['--base', to];
  }

  // A conversion uses the folder only when asked to: the place typed in for it (or guessed)
  // rewrites every path under it. A check always looks the entries up there.
  function folderArgs(command) {
    const asked = kDiskOptions.some(([name]) => optionOf(command, name) && boxOf(name).checked);
    const args = command === 'convert' && !asked ? [] : folderRuleArgs();
    return args.length ? args.concat(tickedArgs(command, kDiskOptions)) : args;
  }

  function folderOption() { return folderAt() ? { at: folderAt(), names: folder.names } : undefined; }

  // As a user would type it in a POSIX shell.
  function quoted(arg) { return /^[\w@%+=:,./-]+$/.test(arg) ? arg : "'" + arg.replace(/'/g, "'\\''") + "'"; }

  // The beginning of the entries' paths that the folder picked stands for: of each entry, its
  // folders up to the first that is named as the folder picked is, else those before the
  // first named as a name at the top of the folder picked (Music picked for C:\Musik\ABBA\...,
  // "" for paths relative to the folder); the most common wins. Names are compared as w7p
  // compares them on disk.
  async function guessFrom() {
    const entries = playlists.flatMap((p) => p.paths || [])
      .filter((entry) => !/^[a-z][a-z0-9+.-]+:/i.test(entry));  // a URL is no path
    const names = [...new Set([folder.name, ...folder.names.map((n) => n.split('/')[0]),
                               ...entries.flatMap((entry) => entry.split(/[\\/]/))])];
    const keys = new Map((await nameKeys(create, names)).map((k, i) => [names[i], k]));
    const key = (name) => keys.get(name);
    const own = key(folder.name);
    const top = new Set(folder.names.map((n) => key(n.split('/')[0])));
    const counts = new Map();
    for (const entry of entries) {
      const parts = entry.split(/[\\/]/);
      let end = parts.slice(0, -1).findIndex((part) => key(part) === own) + 1;
      if (end === 0) end = parts.findIndex((part) => top.has(key(part)));
      if (end < 0) continue;
      const from = parts.slice(0, end).join(entry.includes('\\') ? '\\' : '/');
      counts.set(from, (counts.get(from) || 0) + 1);
    }
    let best = null, most = 0;
    for (const [from, count] of counts) if (count > most) [best, most] = [from, count];
    return best;
  }

  function showFolderRule() {
    const problem = $('folder-problem');
    if (problem) problem.remove();
    const args = folderRuleArgs();
    $('folder-rule').textContent = args.length ? args.map(quoted).join(' ') : 'none yet';
    if (folder && !folderAt()) {
      $('folder-summary').append(element('span', { id: 'folder-problem', className: 'folder-problem' },
        ' Where the folder is on the computer that plays the playlists must be a full path, starting with /.'));
    }
  }

  async function guessFolderRule() {
    const picked = folder;
    if (!picked) return;
    if (!$('folder-from').dataset.edited) {
      const from = await guessFrom();
      if (folder !== picked) return;  // another folder was picked meanwhile
      if (from !== null) $('folder-from').value = from;
    }
    showFolderRule();
  }

  let checking = 0;  // the latest check: an older one that ends later shows nothing

  // As `w7p check` says it: each entry that is not found as written, and the count of each state.
  async function check(playlist, round) {
    const box = playlist.checked;
    if (!box) return;
    if (!folderAt()) {
      box.replaceChildren();
      return;
    }
    const args = ['check', '--json', ...readingArgs('check'), ...forArgs(), ...mapArgs(), ...folderArgs('check'),
                  '--', playlist.name];
    const result = await run(create, args, { [playlist.name]: playlist.bytes },
                             { codePage: codePage(), folder: folderOption() });
    if (round !== checking) return;
    const lines = jsonLines(result.stdout);
    const rows = lines.filter((line) => !line.summary);
    const summary = (lines.find((line) => line.summary) || {}).summary;
    box.replaceChildren(element('h4', {}, `Checked against ${folder.name}`));
    const count = (n, one, many) => `${n.toLocaleString()} ${n === 1 ? one : many}`;
    box.append(element('p', { className: summary ? 'tally' : 'failed' }, !summary ? 'Not checked.'
      : `${count(summary.entries, 'entry', 'entries')}: ` +
        description.entryStates.map((state) => `${summary.states[state].toLocaleString()} ${state}`).join(', ')));
    const warnings = element('ul', { className: 'warnings', role: 'list' });
    showLines(warnings, result.stderr, result.status === 2 ? 'failed' : '');
    if (warnings.children.length) box.append(warnings);
    const shown = rows.filter((row) => row.state !== 'found');
    if (!shown.length) return;
    const table = element('table', { className: 'states' });
    table.append(element('thead', {}, element('tr', {},
      element('th', { scope: 'col' }, '#'), element('th', { scope: 'col' }, 'State'),
      element('th', { scope: 'col' }, 'Path'), element('th', { scope: 'col' }, 'In the folder'))));
    const body = element('tbody');
    for (const row of shown.slice(0, kRowsShown)) {
      const there = row.disk !== null ? row.disk : row.candidates.join(' or ');
      body.append(element('tr', {},
        element('td', { className: 'number' }, String(row.number)),
        element('td', { className: 'state ' + row.state }, row.state[0].toUpperCase() + row.state.slice(1)),
        element('td', { className: 'path' }, row.path), element('td', { className: 'path' }, there)));
    }
    table.append(body);
    if (shown.length > kRowsShown) box.append(element('p', {}, `The first ${kRowsShown} of ${shown.length.toLocaleString()} shown.`));
    box.append(element('div', { className: 'scroll' }, table));
  }

  async function checkAll() {
    const round = ++checking;
    for (const playlist of playlists) {
      if (round !== checking) return;
      await check(playlist, round);
    }
  }

  function pickFolder(files) {
    const paths = files.map((f) => f.webkitRelativePath || f.name);
    if (!paths.length) {
      folder = null;
      $('folder-summary').replaceChildren(element('span', { className: 'folder-problem' },
        'That folder holds no files, or the browser gave the page none of their names.'));
    } else {
      const name = paths[0].split('/')[0];
      folder = { name, names: paths.map((p) => p.slice(p.indexOf('/') + 1)) };
      $('folder-summary').replaceChildren(`${name}: ${paths.length.toLocaleString()} ${paths.length === 1 ? 'file' : 'files'}. ` +
        'Only their names were read.');
      if (!$('folder-to').dataset.edited) $('folder-to').value = '/' + name;
    }
    for (const id of ['folder-from', 'folder-to', 'check', ...kDiskOptions.map(([name]) => name.slice(2))]) {
      if ($(id)) $(id).disabled = !folder;
    }
    showImplied();
    guessFolderRule().then(checkAll);
  }

  function convertArgs(playlist, out) {
    return ['convert', '--json', '--to', $('target').value, ...readingArgs('convert'), ...forArgs(), ...mapArgs(),
            ...folderArgs('convert'), '--', playlist.name, out];
  }

  // A link that saves the bytes (parts of a Blob) again; pressed at once, it is the download.
  function saveLink(name, parts, press) {
    const url = URL.createObjectURL(new Blob(parts, { type: 'application/octet-stream' }));
    const link = element('a', { href: url, download: name }, 'Save ' + name + ' again');
    if (press) link.click();
    return link;
  }

  function forgetLinks(box) {
    for (const link of box.querySelectorAll('a[href^="blob:"]')) URL.revokeObjectURL(link.href);
  }

  // The file written, or null; saved at once unless it goes into an archive. It is written
  // to standard output: where it will be saved is not known, so its relative paths stay
  // relative to the folder of the playlist read.
  async function convert(playlist, intoArchive) {
    const stem = playlist.name.replace(/\.[^.]*$/, '') || playlist.name;
    const name = stem + extensions[$('target').value];
    const args = convertArgs(playlist, '-');
    const result = await run(create, args, { [playlist.name]: playlist.bytes },
                             { codePage: codePage(), folder: folderOption() });
    const box = playlist.converted;
    forgetLinks(box);
    box.replaceChildren(element('h4', {}, 'Converted to ' + name));
    const said = jsonLines(result.stderr);
    const summary = (said.find((line) => line.summary) || {}).summary;
    const error = (said.find((line) => line.error) || {}).error;
    const lines = element('ul', { className: 'warnings' });
    for (const { warning } of said.filter((line) => line.warning)) lines.append(element('li', {}, warningText(warning)));
    if (error) lines.append(element('li', { className: 'failed' }, error.message));
    const bytes = result.stdoutBytes;
    const written = bytes && summary && result.status !== 2;
    const count = (n) => `${n.toLocaleString()} ${n === 1 ? 'entry' : 'entries'}`;
    box.append(element('p', { className: written ? 'tally' : 'tally failed' },
      written ? `${summary.written.toLocaleString()} of ${count(summary.entries)} written` : name + ' not written'));
    if (lines.children.length) box.append(lines);
    box.append(commandLine(args.slice(0, -1).concat(name)));
    if (written && !intoArchive) box.append(element('p', { className: 'downloads' }, saveLink(name, [bytes], true)));
    return written ? { name, bytes } : null;
  }

  // The command that the page ran, as a user would type it; the page's own --json left out.
  function commandLine(args) {
    return element('details', { className: 'command' }, element('summary', {}, 'As a w7p command'),
                   element('code', {}, ['w7p', ...args.filter((a) => a !== '--json')].map(quoted).join(' ')));
  }

  // One after another, so that each download is its own; or all in one archive.
  async function convertAll(event) {
    event.preventDefault();
    $('convert').disabled = true;
    const intoArchive = $('zip').checked;
    const archive = $('archive');
    forgetLinks(archive);
    archive.replaceChildren();
    try {
      const written = [];
      for (const playlist of playlists) {
        const file = await convert(playlist, intoArchive);
        if (file) written.push(file);
      }
      if (intoArchive && written.length) {
        const names = uniqueNames(written.map((f) => f.name));
        const files = written.map((f, i) => ({ name: names[i], bytes: f.bytes }));
        try {
          archive.append(element('p', { className: 'downloads' }, `${files.length} ${files.length === 1 ? 'playlist' : 'playlists'} in one archive: `,
                                 saveLink('playlists.zip', zipParts(files, new Date()), true)));
        } catch (e) {
          archive.append(element('p', { className: 'failed' }, String(e.message || e)));
        }
      }
    } finally {
      $('convert').disabled = false;
    }
  }

  function relistAll() {
    (async () => {
      for (const playlist of playlists) await list(playlist);
      await guessFolderRule();
      await checkAll();
    })();
  }

  // The formats that this w7p reads and writes, as `w7p --describe` lists them: a name, its
  // extensions and whether w7p writes it; the formats offered are those that --to takes.
  function showFormats(formats) {
    const target = $('target');
    target.replaceChildren();
    const accepted = [];
    const written = optionOf('convert', '--to').values;
    for (const { name, extensions: own } of formats) {
      accepted.push(...own);
      if (!written.includes(name)) continue;
      extensions[name] = own[0];
      const label = kFormatLabels[name] || name.toUpperCase();
      target.append(element('option', { value: name, selected: name === 'm3u8' }, `${label} (${own[0]})`));
    }
    $('files').accept = accepted.join(',');
  }

  // The code pages that --codepage takes, each with its name, as `w7p --describe` lists them.
  function showCodePages(codePages) {
    for (const { number, name } of codePages) {
      $('codepage').append(element('option', { value: String(number), selected: number === 1252 }, `${number} ${name}`));
      $('in-codepage').append(element('option', { value: String(number) }, `${number} ${name}`));
    }
  }

  // The systems that --for names, in the page's words.
  const kSystems = { windows: 'Windows', linux: 'Linux', mac: 'A Mac' };
  function showSystems() {
    for (const name of optionOf('convert', '--for').values) $('for').append(element('option', { value: name }, kSystems[name] || name));
  }

  // A box for each option offered that w7p has, its name beside its words.
  function showOptions(into, options, command) {
    for (const [name, words] of options) {
      if (!optionOf(command, name)) continue;
      const box = element('input', { type: 'checkbox', id: name.slice(2) });
      into.append(element('label', {}, box, ' ' + words + ' ', element('code', { className: 'option-name' }, name)));
    }
  }

  // An option ticked that implies another (--relink: --resolve) shows that one ticked too.
  function showImplied() {
    for (const [name] of [...kPathOptions, ...kDiskOptions]) {
      const box = boxOf(name);
      if (box && box.dataset.implied) {
        box.checked = box.dataset.own === 'yes';
        delete box.dataset.implied;
        box.disabled = !folder && kDiskOptions.some(([disk]) => disk === name);
      }
    }
    for (const [name] of [...kPathOptions, ...kDiskOptions]) {
      const option = optionOf('convert', name);
      const implied = option && option.implies && boxOf(option.implies);
      if (!boxOf(name) || !boxOf(name).checked || !implied || implied.dataset.implied) continue;
      implied.dataset.own = implied.checked ? 'yes' : '';
      implied.dataset.implied = name;
      implied.checked = true;
      implied.disabled = true;
    }
  }

  // What this w7p knows: its formats, its code pages, its commands and the largest file that it reads.
  const described = (async () => {
    description = JSON.parse((await run(create, ['--describe'], {}, {})).stdout);
    showFormats(description.formats);
    showCodePages(description.codePages);
    showSystems();
    showOptions($('path-options'), kPathOptions, 'convert');
    showOptions($('disk-options'), kDiskOptions, 'convert');
    for (const [name] of kDiskOptions) if (boxOf(name)) boxOf(name).disabled = true;
    for (const [name] of [...kPathOptions, ...kDiskOptions]) {
      if (!boxOf(name)) continue;
      boxOf(name).addEventListener('change', () => {
        showImplied();
        // What the listing takes changes what is read; what the check takes, what it finds.
        if (optionOf('list', name)) relistAll();
        else if (optionOf('check', name) && folder) checkAll();
      });
    }
    return description;
  })();

  $('files').addEventListener('change', (e) => { addFiles(Array.from(e.target.files)); e.target.value = ''; });
  $('options').addEventListener('submit', convertAll);
  $('folder').addEventListener('change', (e) => pickFolder(Array.from(e.target.files)));
  for (const id of ['folder-from', 'folder-to']) {
    $(id).addEventListener('change', () => {
      $(id).dataset.edited = 'yes';
      showFolderRule();
      checkAll();
    });
  }
  $('maps').addEventListener('change', () => { if (folder) checkAll(); });
  $('for').addEventListener('change', () => { if (folder) checkAll(); });
  $('check').addEventListener('click', checkAll);
  $('codepage').addEventListener('change', relistAll);
  $('in-codepage').addEventListener('change', relistAll);
  const drop = $('drop');
  document.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  document.addEventListener('dragleave', (e) => { if (!e.relatedTarget) drop.classList.remove('over'); });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    addFiles(Array.from(e.dataTransfer.files));
  });
})();
