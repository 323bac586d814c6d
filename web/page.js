// The page: playlists dropped or chosen, listed with `w7p list --json` and converted with
// `w7p convert`, each command run by w7p_runner.js in the module inside this page.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const { run } = window.w7pRunner;
  const create = window.createW7pModule;

  // The largest file that the page reads; w7p itself reads no more than 1 GB.
  const kLargest = 1 << 30;
  // A long playlist shows its first rows; the conversion takes all of it.
  const kRowsShown = 500;
  const kCodePages = [
    [1252, 'Western European'], [1250, 'Central European'], [1251, 'Cyrillic'], [1253, 'Greek'],
    [1254, 'Turkish'], [1255, 'Hebrew'], [1256, 'Arabic'], [1257, 'Baltic'], [1258, 'Vietnamese'],
    [874, 'Thai'], [932, 'Japanese (Shift JIS)'], [936, 'Chinese, simplified (GBK)'], [949, 'Korean'],
    [950, 'Chinese, traditional (Big5)'], [437, 'DOS, United States'], [850, 'DOS, Western European'],
    [852, 'DOS, Central European'], [866, 'DOS, Cyrillic'], [20866, 'KOI8-R'], [21866, 'KOI8-U'],
    [28591, 'ISO 8859-1'], [28592, 'ISO 8859-2'], [28595, 'ISO 8859-5'], [28605, 'ISO 8859-15'],
  ];
  // Names for the formats that need more than their own; the list is w7p's (loadFormats).
  const kFormatLabels = { m3u8: 'M3U8 (UTF-8)', m3u: 'M3U (in the code page)', txt: 'Plain list' };
  const extensions = {};  // format name: the extension written, from w7p --formats

  const playlists = [];  // { name, bytes, card }

  function element(tag, attributes, ...children) {
    const e = document.createElement(tag);
    Object.assign(e, attributes || {});
    for (const c of children) e.append(c);
    return e;
  }

  function codePage() { return Number($('codepage').value); }
  // --in-codepage when the playlists read are in another code page than those written.
  function inCodePageArgs() { return $('in-codepage').value ? ['--in-codepage', $('in-codepage').value] : []; }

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
    const result = await run(create, ['list', '--json', '--codepage', String(codePage()), ...inCodePageArgs(), '--', playlist.name],
                             { [playlist.name]: playlist.bytes }, { codePage: codePage() });
    const rows = result.stdout.split('\n').filter(Boolean).map((line) => JSON.parse(line));
    playlist.count = rows.length;
    const summary = result.status === 2 ? 'Not read.'
      : `${rows.length.toLocaleString()} ${rows.length === 1 ? 'entry' : 'entries'}` +
        (rows.length > kRowsShown ? ` (the first ${kRowsShown} shown)` : '');
    card.append(element('p', { className: result.status === 2 ? 'failed' : '' }, summary));
    const warnings = element('ul', { className: 'warnings', role: 'list' });
    warnings.setAttribute('aria-label', 'Warnings for ' + playlist.name);
    showLines(warnings, result.stderr, result.status === 2 ? 'failed' : '');
    if (warnings.children.length) card.append(warnings);
    if (rows.length) card.append(entriesTable(rows));
    playlist.converted = element('div', { className: 'converted' });
    card.append(playlist.converted);
  }

  async function addFiles(files) {
    for (const file of files) {
      const card = element('section', { className: 'file' });
      if (!playlists.length) $('results').replaceChildren();
      $('results').append(card);
      if (file.size > kLargest) {
        card.append(element('h3', {}, file.name), element('p', { className: 'failed' },
          `Not read: ${file.size.toLocaleString()} bytes is more than the 1 GB that w7p reads.`));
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
  }

  function convertArgs(playlist, out) {
    const args = ['convert', '--to', $('target').value, '--codepage', String(codePage()), ...inCodePageArgs()];
    for (const line of $('maps').value.split('\n').map((l) => l.trim()).filter(Boolean)) args.push('--map', line);
    for (const flag of ['slashes', 'lf', 'no-tags', 'strip-ext']) {
      if ($(flag).checked) args.push('--' + flag);
    }
    return args.concat(['--', playlist.name, out]);
  }

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = element('a', { href: url, download: name }, 'Save ' + name + ' again');
    link.click();
    return link;
  }

  async function convert(playlist) {
    const stem = playlist.name.replace(/\.[^.]*$/, '') || playlist.name;
    const name = stem + extensions[$('target').value];
    const out = 'out/' + name;
    const result = await run(create, convertArgs(playlist, out), { [playlist.name]: playlist.bytes },
                             { outputs: [out], codePage: codePage() });
    const box = playlist.converted;
    for (const link of box.querySelectorAll('a[href^="blob:"]')) URL.revokeObjectURL(link.href);
    box.replaceChildren(element('h4', {}, 'Converted to ' + name));
    const lines = element('ul', { className: 'warnings' });
    const said = result.stderr.split('\n').filter(Boolean);
    const tally = said.find((l) => / of \d+ entr(y|ies) written$/.test(l));
    for (const line of said.filter((l) => l !== tally)) {
      lines.append(element('li', { className: result.status === 2 ? 'failed' : '' }, line));
    }
    const bytes = result.files[out];
    const written = bytes && result.status !== 2;
    const count = (n) => `${n.toLocaleString()} ${n === 1 ? 'entry' : 'entries'}`;
    box.append(element('p', { className: written ? 'tally' : 'tally failed' },
      tally ? tally.replace(/^w7p: /, '') : written ? `${playlist.count.toLocaleString()} of ${count(playlist.count)} written`
                                                    : name + ' not written'));
    if (lines.children.length) box.append(lines);
    if (written) box.append(element('p', { className: 'downloads' }, download(name, bytes)));
  }

  // One after another, so that each download is its own.
  async function convertAll(event) {
    event.preventDefault();
    $('convert').disabled = true;
    try {
      for (const playlist of playlists) await convert(playlist);
    } finally {
      $('convert').disabled = false;
    }
  }

  function relistAll() {
    (async () => { for (const playlist of playlists) await list(playlist); })();
  }

  // The formats that this w7p reads and writes, as `w7p --formats` lists them: a name, its
  // extensions and "(read only)" for a format that it does not write.
  async function loadFormats() {
    const result = await run(create, ['--formats'], {}, {});
    const target = $('target');
    target.replaceChildren();
    const accepted = [];
    for (const line of result.stdout.split('\n').filter(Boolean)) {
      const readOnly = line.endsWith(' (read only)');
      const [name, ...own] = line.replace(' (read only)', '').split(' ');
      accepted.push(...own);
      if (readOnly) continue;
      extensions[name] = own[0];
      const label = kFormatLabels[name] || name.toUpperCase();
      target.append(element('option', { value: name, selected: name === 'm3u8' }, `${label} (${own[0]})`));
    }
    $('files').accept = accepted.join(',');
  }
  loadFormats();

  for (const [cp, label] of kCodePages) {
    $('codepage').append(element('option', { value: String(cp), selected: cp === 1252 }, `${cp} ${label}`));
    $('in-codepage').append(element('option', { value: String(cp) }, `${cp} ${label}`));
  }
  $('files').addEventListener('change', (e) => { addFiles(Array.from(e.target.files)); e.target.value = ''; });
  $('options').addEventListener('submit', convertAll);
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
