// The page: playlists dropped or chosen, listed with `w7p list --json`, checked against the
// user's music folder with `w7p check --json` and converted with `w7p convert --json`, each
// command run by w7p_runner.js in the module inside this page. What the page offers, how it
// counts and which options each command takes come from the module's `w7p --describe`.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const { run, nameKeys, placeSystem, fileNames } = window.w7pRunner;
  const { zipParts } = window.w7pZip;
  const create = window.createW7pModule;

  // A long playlist shows its first rows; the conversion takes all of it.
  const kRowsShown = 500;
  // Names for the formats that need more than their own; the list is w7p's (showFormats).
  const kFormatLabels = { m3u8: 'M3U8, in Unicode', m3u: 'M3U', txt: 'A plain list of paths' };
  const extensions = {};  // format name: the extension written, from w7p --describe
  // The options that the page offers as boxes to tick, in its own words, each shown only when
  // w7p describes it, with its name as w7p takes it; the commands that take it get it.
  const kPathOptions = [
    ['--slashes', 'For Windows too, write paths that start from the playlist\'s folder with "/" (not in W7P)'],
    ['--lf', 'End the lines as Linux and Macs do (not in W7P)'],
    ['--no-tags', 'W7P: pass over its titles and durations; every title from its file\'s name'],
    ['--strip-ext', 'W7P: leave the extension off titles made from file names'],
  ];
  const kDiskOptions = [
    ['--resolve', 'Write each entry as its file is spelled in the folder'],
    ['--relink', 'Find moved files by name'],
    ['--drop-missing', 'Leave out entries whose files are not in the folder'],
  ];
  // The states of an entry in the folder, as w7p describes them, in the page's words.
  const kStateWords = { found: 'there', respelled: 'spelled otherwise', relinked: 'moved (found by name)',
                        missing: 'not there', ambiguous: 'unclear (several files fit)', remote: 'on the web' };
  const stateWords = (state) => kStateWords[state] || state;
  // What this w7p knows, from its --describe (described, below, once the module has said it).
  let description = null;
  const optionOf = (command, name) =>
    (description.commands.find((c) => c.name === command) || { options: [] }).options.find((o) => o.name === name);
  const boxOf = (name) => $(name.slice(2));

  // Each playlist read: its name and bytes, its card and the card's parts, its entries' paths
  // (for the guess of where the music folder is in them), and whether it could be read at all.
  const playlists = [];
  // The music folder picked: its name and its files' paths below it, with slashes.
  let folder = null;

  function element(tag, attributes, ...children) {
    const e = document.createElement(tag);
    Object.assign(e, attributes || {});
    for (const c of children) e.append(c);
    return e;
  }
  const counted = (n, one, many) => `${n.toLocaleString()} ${n === 1 ? one : many}`;

  // The page's work on the cards, one piece after another, so that what a change of the
  // options starts never runs between the parts of a conversion: each piece waits for those
  // before it. A piece asked for again before it has started runs once. While there is work,
  // the cards are busy (aria-busy), as assistive technology and the tests are told.
  let work = Promise.resolve();
  const waiting = new Set();
  let pending = 0;
  function queued(task, once) {
    if (once && waiting.has(once)) return work;
    if (once) waiting.add(once);
    $('results').setAttribute('aria-busy', String(++pending > 0));
    work = work.then(() => {
      if (once) waiting.delete(once);
      return task();
    }).catch((e) => console.error(e)).finally(() => $('results').setAttribute('aria-busy', String(--pending > 0)));
    return work;
  }

  function codePage() { return Number($('codepage').value); }
  // A code page as the page names it: "Cyrillic (1251)", "UTF-8".
  function codePageName(number) {
    const page = description.codePages.find((c) => c.number === number);
    if (!page) return String(number);
    return page.name === 'UTF-8' ? page.name : `${page.name} (${number})`;
  }
  // The code page of the browser's language, by the table that w7p reads a locale by: what a
  // Windows of that language writes its playlists in.
  function languageCodePage() {
    const language = (navigator.languages && navigator.languages[0]) || navigator.language || '';
    const { codePages, otherwise } = description.languages;
    const found = Object.keys(codePages).find((tag) => tag.toLowerCase() === language.toLowerCase());
    return found ? codePages[found] : otherwise;
  }
  // --for: the system that plays the playlists, when the user names one.
  function chosenSystem() { return (document.querySelector('input[name=for]:checked') || { value: '' }).value; }
  function forArgs() { return chosenSystem() ? ['--for', chosenSystem()] : []; }
  // The system named, else the one that w7p guesses for every playlist alike; null for none.
  function playingSystem() {
    if (chosenSystem()) return chosenSystem();
    const guesses = new Set(playlists.filter((p) => p.guessedFor).map((p) => p.guessedFor));
    return guesses.size === 1 ? [...guesses][0] : null;
  }
  // Whose paths it takes: 'windows' or 'posix' (Linux's and a Mac's), null for either.
  function pathsOf(system) { return system ? (system === 'windows' ? 'windows' : 'posix') : null; }
  // The boxes ticked among options, as the command takes them: a flag by its name, an option
  // that names a folder with the folder's place, at.
  function tickedArgs(command, options, at) {
    const args = [];
    for (const [name] of options) {
      const option = optionOf(command, name);
      if (!option || !boxOf(name) || !boxOf(name).checked || boxOf(name).dataset.implied) continue;
      args.push(...(option.kind === 'folder' ? [name, at] : [name]));
    }
    return args;
  }
  // What every command that reads the playlist is given: the code page of what the page
  // writes, and the playlist's own when it is read in another.
  function readingArgs(command, playlist) {
    const own = playlist.readIn ? ['--in-codepage', String(playlist.readIn)] : [];
    return ['--codepage', String(codePage()), ...own, ...tickedArgs(command, kPathOptions)];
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

  // The warnings, those of one kind together (w7p's kind, else the same words): one line for
  // a warning alone, and for several the first with their count, the rest shown on request.
  function warningsList(warnings, label) {
    const groups = new Map();
    for (const warning of warnings) {
      const key = warning.kind || warning.message;
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(warning);
    }
    const list = element('ul', { className: 'warnings' });
    list.setAttribute('aria-label', label);
    for (const group of groups.values()) {
      if (group.length === 1) {
        list.append(element('li', {}, warningText(group[0])));
        continue;
      }
      const all = element('ul', {}, ...group.map((w) => element('li', {}, warningText(w))));
      list.append(element('li', { className: 'group' }, element('details', {},
        element('summary', {}, `${warningText(group[0])} `, element('strong', {}, `and ${group.length - 1} more like it`)),
        all)));
    }
    return list;
  }

  // Seconds as a clock shows them: 3:51, 1:02:05.
  function duration(seconds) {
    if (seconds === null || seconds < 0) return '';
    const two = (n) => String(n).padStart(2, '0');
    const [h, m, s] = [Math.floor(seconds / 3600), Math.floor(seconds / 60) % 60, seconds % 60];
    return h ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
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
        element('td', { className: 'duration' }, duration(row.duration)),
        element('td', {}, row.title), element('td', { className: 'path' }, row.path)));
    }
    table.append(body);
    return element('div', { className: 'scroll' }, table);
  }

  // A card's head: the playlist's name and the button that takes the card away.
  function cardHead(playlist) {
    const remove = element('button', { type: 'button', className: 'remove' }, 'Remove');
    remove.setAttribute('aria-label', 'Remove ' + playlist.name);
    remove.addEventListener('click', () => removePlaylist(playlist));
    return element('div', { className: 'card-head' }, element('h3', {}, playlist.name), remove);
  }

  // The code page that the playlist was read in, which the user may change for it alone; and
  // when its text plainly reads as another, as w7p says, the button that reads it so.
  function showCharacters(playlist, { codePage: readIn, readsAs }) {
    const box = playlist.characters;
    box.replaceChildren();
    // A text in UTF-8 (or UTF-16, or XML that names its encoding) is read so in any code page.
    if (readIn === 65001 && !readsAs && playlist.readIn !== 65001) {
      box.append(element('p', {}, 'Characters: Unicode, as its text says'));
      return;
    }
    const choice = element('select', {});
    for (const { number } of description.codePages) {
      choice.append(element('option', { value: String(number), selected: number === readIn }, codePageName(number)));
    }
    choice.addEventListener('change', () => readAgainIn(playlist, Number(choice.value)));
    box.append(element('p', {}, element('label', {}, 'Characters: ', choice)));
    if (readsAs) {
      const again = element('button', { type: 'button', className: 'reads-as' }, 'Read as ' + codePageName(readsAs));
      again.addEventListener('click', () => readAgainIn(playlist, readsAs));
      box.append(element('p', { className: 'hint' },
        `Its text reads as ${codePageName(readsAs)}, not as ${codePageName(readIn)}. `, again));
    }
  }

  // The playlist read again in another code page, and what follows from it.
  function readAgainIn(playlist, number) {
    playlist.readIn = number === codePage() ? null : number;
    queued(async () => {
      if (!playlists.includes(playlist)) return;
      await list(playlist);
      await guessFolderRule();
      if (folder) await check(playlist);
      await previewPlaylists();
    });
  }

  // A card for what could not be read at all: red, with why, and nothing to convert.
  function failedCard(playlist, why) {
    playlist.unreadable = true;
    playlist.card.classList.add('unreadable');
    playlist.card.replaceChildren(cardHead(playlist), element('p', { className: 'failed' }, why));
  }

  // Why nothing of the playlist could be read, as the command says it (convert --json's notRead).
  async function notReadWhy(playlist) {
    const result = await run(create, ['convert', '--json', '--to', $('target').value, ...readingArgs('convert', playlist),
                                      '--', playlist.name, '-'], { [playlist.name]: playlist.bytes }, { codePage: codePage() });
    const error = (jsonLines(result.stderr).find((line) => line.error) || { error: {} }).error;
    return error.notRead || error.message || 'w7p could not read it';
  }

  async function list(playlist) {
    const { card } = playlist;
    // After "--", a name that starts with "-" is still a file's.
    const result = await run(create, ['list', '--json', ...readingArgs('list', playlist), '--', playlist.name],
                             { [playlist.name]: playlist.bytes }, { codePage: codePage() });
    if (result.status === 2) {
      failedCard(playlist, 'Not a playlist: ' + await notReadWhy(playlist) + '.');
      return;
    }
    playlist.unreadable = false;
    card.classList.remove('unreadable');
    const lines = jsonLines(result.stdout);
    // A library lists its playlists, each of a kind.
    if (lines.some((line) => 'kind' in line)) {
      await showLibrary(playlist, lines);
      return;
    }
    const rows = lines.filter((line) => 'number' in line);
    playlist.paths = rows.map((row) => row.path);
    playlist.checked = element('div', { className: 'checked' });
    playlist.converted = element('div', { className: 'converted' });
    playlist.characters = element('div', { className: 'characters' });
    card.replaceChildren(cardHead(playlist),
      element('p', {}, counted(rows.length, 'entry', 'entries') + (rows.length > kRowsShown ? ` (the first ${kRowsShown} shown)` : '')),
      playlist.characters, playlist.converted);
    if (rows.length) card.append(entriesTable(rows));
    card.append(playlist.checked);
  }

  // The kinds of a library's playlists in the page's words, and whether they are the user's own.
  const kKindWords = { playlist: 'playlist', smart: 'smart playlist', folder: 'folder of playlists',
                       library: 'the whole library', 'built in': 'built in' };

  // A library's card: its playlists, those of the user's own to tick for Convert, the others
  // (built in, folders) apart.
  async function showLibrary(playlist, rows) {
    const users = new Set(description.playlistKinds.filter((kind) => kind.users).map((kind) => kind.name));
    const own = rows.filter((row) => users.has(row.kind));
    const others = rows.filter((row) => !users.has(row.kind));
    playlist.library = own;
    playlist.ticked = playlist.ticked || new Set();
    playlist.converted = element('div', { className: 'converted' });
    const table = (list, ticks) => {
      const head = element('tr', {}, ...(ticks ? [element('th', { scope: 'col' }, 'Convert')] : []),
                           element('th', { scope: 'col' }, 'Playlist'), element('th', { scope: 'col' }, 'Kind'),
                           element('th', { scope: 'col' }, 'Entries'));
      const body = element('tbody');
      for (const row of list) {
        const cells = [element('td', {}, row.name), element('td', {}, kKindWords[row.kind] || row.kind),
                       element('td', { className: 'number' }, row.entries.toLocaleString())];
        if (ticks) {
          const tick = element('input', { type: 'checkbox', checked: playlist.ticked.has(row.number) });
          tick.setAttribute('aria-label', 'Convert ' + row.name);
          tick.addEventListener('change', () => {
            if (tick.checked) playlist.ticked.add(row.number);
            else playlist.ticked.delete(row.number);
            showReady();
            previewAll();
          });
          cells.unshift(element('td', {}, tick));
        }
        body.append(element('tr', {}, ...cells));
      }
      return element('div', { className: 'scroll' }, element('table', { className: 'library' }, element('thead', {}, head), body));
    };
    playlist.card.replaceChildren(cardHead(playlist),
      element('p', {}, `An iTunes or Music library of ${counted(rows.length, 'playlist', 'playlists')}. ` +
                       (own.length ? 'Tick those to convert.' : 'None of them is one of your own.')));
    if (own.length) playlist.card.append(table(own, true));
    if (others.length) {
      playlist.card.append(element('details', { className: 'built-in' },
        element('summary', {}, `Built in and folders: ${others.length.toLocaleString()}`), table(others, false)));
    }
    playlist.card.append(playlist.converted);
  }

  function showReady() {
    const readable = playlists.filter((p) => !p.unreadable && (!p.library || p.ticked.size));
    $('convert').disabled = readable.length === 0;
    $('start-again').disabled = playlists.length === 0 && !folder && !$('results').querySelector('.file');
    $('hint').textContent = readable.length ? '' : 'Choose a playlist first.';
    if (!$('results').querySelector('.file') && !$('none-yet')) {
      $('results').append(element('p', { id: 'none-yet' }, element('small', {}, 'None yet.')));
    }
  }

  function addFiles(files) {
    return queued(() => readFiles(files));
  }

  async function readFiles(files) {
    const inputLimit = (await described).limits.inputBytes;
    let first = null;
    for (const file of files) {
      const playlist = { name: file.name.replace(/[\\/]/g, '_'), card: element('section', { className: 'file' }) };
      $('none-yet')?.remove();
      $('results').append(playlist.card);
      playlists.push(playlist);
      if (!first) {
        first = playlist.card;
        // The new card in view, where the user's eyes go next.
        first.scrollIntoView({ block: 'start' });
      }
      if (file.size > inputLimit) {
        const gigabytes = (n) => (n / (1 << 30)).toLocaleString(undefined, { maximumFractionDigits: 1 });
        failedCard(playlist, `Not read: at ${gigabytes(file.size)} GB it is larger than the ${gigabytes(inputLimit)} GB ` +
                             'that w7p reads.');
        continue;
      }
      try {
        playlist.bytes = new Uint8Array(await file.arrayBuffer());
      } catch (e) {
        failedCard(playlist, 'Not read: the browser could not give the page this file (' + (e.message || e) + ').');
        continue;
      }
      await list(playlist);
    }
    showReady();
    if (folder) {
      await guessFolderRule();
      await checkPlaylists();
    }
    await previewPlaylists();
  }

  function removePlaylist(playlist) {
    const at = playlists.indexOf(playlist);
    if (at < 0) return;
    playlists.splice(at, 1);
    forgetLinks(playlist.card);
    playlist.card.remove();
    showReady();
    if (folder) queued(guessFolderRule, 'guess');
    previewAll();  // the names that two would have shared
  }

  // Back to how the page opened: no playlist, no folder, the options as they were.
  function startAgain() {
    for (const playlist of playlists.slice()) removePlaylist(playlist);
    for (const card of $('results').querySelectorAll('.file')) card.remove();
    forgetLinks($('archive'));
    $('archive').replaceChildren();
    $('options').reset();
    folder = null;
    for (const id of ['folder-from', 'folder-to']) delete $(id).dataset.confirmed;
    $('folder-summary').replaceChildren(element('small', {}, 'No folder chosen.'));
    showFolder();
    showSystems();
    showReady();
    $('files').focus();
  }

  function mapArgs() {
    const args = [];
    for (const line of $('maps').value.split('\n').map((l) => l.trim()).filter(Boolean)) args.push('--map', line);
    return args;
  }

  // Where the folder picked is: in the playlists (a beginning of their paths) and on the
  // computer that plays them (a full path of that system's, where the module has the
  // folder's names): one --map FROM=TO, or --base TO for entries relative to it. Each is the
  // user's, typed or a suggestion accepted; a check, which writes nothing, takes what the
  // page guesses for what the user has not said.
  const confirmed = (id) => Boolean($(id).dataset.confirmed);
  function fromPlace() {
    return confirmed('folder-from') ? $('folder-from').value.trim() : (folder && folder.guessedFrom) || '';
  }
  // The place typed in for the folder on the computer that plays the playlists, when it is
  // a full path of that system's (either's while it is not known); else null.
  function toPlace() {
    const place = folder && folder.place;
    if (!place || !confirmed('folder-to')) return null;
    const wanted = pathsOf(playingSystem());
    return place.system && (!wanted || place.system === wanted) ? place.to : null;
  }
  // Where a check takes the folder to be when the user has not said: a place of the system's
  // style, whose paths the page shows as the folder's own.
  function checkPlace() {
    if (toPlace()) return toPlace();
    return pathsOf(playingSystem()) === 'windows' ? 'C:\\' + folder.name : '/' + folder.name;
  }
  // Both places said: Convert may write paths in the folder as the user has them.
  const placesSaid = () => Boolean(folder && confirmed('folder-from') && toPlace());

  function folderRuleArgs(at) {
    const from = fromPlace();
    return from ? ['--map', from + '=' + at] : ['--base', at];
  }

  // A check looks the entries up in the folder; a conversion writes them as the folder has
  // them only when asked to, and only where the user has said where the folder is.
  function folderArgs(command) {
    if (!folder) return [];
    if (command === 'check') return folderRuleArgs(checkPlace()).concat(tickedArgs(command, kDiskOptions, checkPlace()));
    const asked = kDiskOptions.some(([name]) => optionOf(command, name) && boxOf(name).checked);
    if (!asked || !placesSaid()) return [];
    return folderRuleArgs(toPlace()).concat(tickedArgs(command, kDiskOptions, toPlace()));
  }

  function folderOption(command) {
    if (!folder) return undefined;
    const at = command === 'check' ? checkPlace() : placesSaid() ? toPlace() : null;
    return at ? { at, names: folder.names } : undefined;
  }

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

  // A place suggested where the user has said none that serves: a line with the suggestion
  // and the button that takes it.
  function suggest(id, words, value) {
    const line = $(id === 'folder-from' ? 'from-suggestion' : 'to-suggestion');
    line.replaceChildren();
    const serves = id === 'folder-from' ? confirmed(id) : toPlace() !== null;
    if (value === null || serves || !folder) return;
    const take = element('button', { type: 'button', className: 'take' }, 'Use it');
    take.setAttribute('aria-label', 'Use ' + (value || 'the folder of the playlists'));
    take.addEventListener('click', () => {
      $(id).value = value;
      placeChanged(id);
    });
    line.append(element('small', {}, words + ' '), take);
  }

  // The folder's places as they stand: the suggestions, the problem with the place typed, and
  // what Convert would write.
  const kPlaceExamples = { windows: 'D:\\Music', posix: '/home/me/Music' };
  function showFolderRule() {
    const system = pathsOf(playingSystem());
    $('folder-to').placeholder = 'such as ' + (system === 'windows' ? kPlaceExamples.windows
      : playingSystem() === 'mac' ? '/Users/me/Music' : system ? kPlaceExamples.posix
      : `${kPlaceExamples.posix} or ${kPlaceExamples.windows}`);
    const guess = folder ? folder.guessedFrom : null;
    suggest('folder-from', guess ? `It seems to be ${guess}.` : 'Their paths seem to start in it.', guess === undefined ? null : guess);
    // On Windows, the music may well be where it was.
    const from = fromPlace();
    suggest('folder-to', `Where it was: ${from}?`, system === 'windows' && folder && folder.fromSystem === 'windows' ? from : null);
    const place = folder && folder.place;
    $('folder-problem').textContent = !folder || !confirmed('folder-to') || toPlace() ? ''
      : !place || !place.system ? 'Give it as a full path, such as ' + (system === 'windows' ? kPlaceExamples.windows : kPlaceExamples.posix) + '.'
      : `That is a ${place.system === 'windows' ? 'Windows' : 'Linux or Mac'} path; on ${kSystems[playingSystem()]} the folder is at a path such as ` +
        (system === 'windows' ? kPlaceExamples.windows : kPlaceExamples.posix) + '.';
    const said = placesSaid();
    for (const [name] of kDiskOptions) if (boxOf(name)) boxOf(name).disabled = !said;
    showImplied();
    $('disk-note').replaceChildren(element('small', {}, !folder ? ''
      : !said ? 'To have Convert correct the paths, say where the folder is, in the playlists and on the computer that plays them.'
      : 'With one of these ticked, Convert writes the paths in this folder as starting at ' + toPlace() + '.',
      said ? commandLine(folderRuleArgs(toPlace()), 'As a w7p option') : ''));
  }

  // A place typed or taken: the user's now; the check and the conversions follow it.
  async function placeChanged(id) {
    $(id).dataset.confirmed = 'yes';
    if (id === 'folder-to' && folder) {
      const to = $('folder-to').value.trim();
      folder.place = { to, system: to ? await placeSystem(create, to) : null };
    } else if (folder) {
      folder.fromSystem = fromPlace() ? await placeSystem(create, fromPlace()) : null;
    }
    showFolderRule();
    checkAll();
    previewAll();
  }

  async function guessFolderRule() {
    const picked = folder;
    if (!picked) return;
    const from = await guessFrom();
    if (folder !== picked) return;  // another folder was picked meanwhile
    folder.guessedFrom = from;
    folder.fromSystem = fromPlace() ? await placeSystem(create, fromPlace()) : null;
    showFolderRule();
  }

  // As `w7p check` says it: each entry that is not found as written, and the count of each state.
  async function check(playlist) {
    const box = playlist.checked;
    if (!box || playlist.unreadable || playlist.library) return;
    if (!folder) {
      box.replaceChildren();
      return;
    }
    const args = ['check', '--json', ...readingArgs('check', playlist), ...forArgs(), ...mapArgs(), ...folderArgs('check'),
                  '--', playlist.name];
    const at = checkPlace();
    const result = await run(create, args, { [playlist.name]: playlist.bytes },
                             { codePage: codePage(), folder: folderOption('check') });
    const lines = jsonLines(result.stdout);
    const rows = lines.filter((line) => 'state' in line);
    const summary = (lines.find((line) => line.summary) || {}).summary;
    box.replaceChildren(element('h4', {}, `In your folder ${folder.name}`));
    box.append(element('p', { className: summary ? 'tally' : 'failed' }, !summary ? 'Not checked: ' + result.stderr
      : `${counted(summary.entries, 'entry', 'entries')}: ` +
        description.entryStates.map((state) => `${summary.states[state].toLocaleString()} ${stateWords(state)}`).join(', ')));
    const shown = rows.filter((row) => row.state !== 'found');
    if (!shown.length) return;
    const table = element('table', { className: 'states' });
    table.append(element('thead', {}, element('tr', {},
      element('th', { scope: 'col' }, '#'), element('th', { scope: 'col' }, 'State'),
      element('th', { scope: 'col' }, 'Path'), element('th', { scope: 'col' }, 'In the folder'))));
    const body = element('tbody');
    for (const row of shown.slice(0, kRowsShown)) {
      const there = (row.disk !== null ? [row.disk] : row.candidates).map((p) => inFolder(p, at)).join(' or ');
      body.append(element('tr', {},
        element('td', { className: 'number' }, String(row.number)),
        element('td', { className: 'state ' + row.state }, stateWords(row.state)[0].toUpperCase() + stateWords(row.state).slice(1)),
        element('td', { className: 'path' }, row.path), element('td', { className: 'path' }, there)));
    }
    table.append(body);
    if (shown.length > kRowsShown) box.append(element('p', {}, `The first ${kRowsShown} of ${shown.length.toLocaleString()} shown.`));
    box.append(element('div', { className: 'scroll' }, table));
  }

  // A path on the folder's disk as the folder's own: "Music/Queen/...".
  function inFolder(path, at) {
    return path.startsWith(at) && /^[\\/]/.test(path.slice(at.length)) ? folder.name + path.slice(at.length) : path;
  }

  async function checkPlaylists() {
    for (const playlist of playlists.slice()) if (playlists.includes(playlist)) await check(playlist);
  }
  const checkAll = () => queued(checkPlaylists, 'check');

  // The folder's controls, usable once there is a folder.
  function showFolder() {
    for (const id of ['folder-from', 'folder-to', 'check']) $(id).disabled = !folder;
    showFolderRule();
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
      $('folder-summary').replaceChildren(`${name}: ${counted(paths.length, 'file', 'files')}. Only their names were read.`);
      for (const id of ['folder-from', 'folder-to']) delete $(id).dataset.confirmed;
    }
    showFolder();
    showReady();
    queued(guessFolderRule, 'guess');
    checkAll();
    previewAll();
  }

  // number: of a library, its playlist's number.
  function convertArgs(playlist, out, number) {
    return ['convert', '--json', '--to', $('target').value, ...(number ? ['--playlist', String(number)] : []),
            ...readingArgs('convert', playlist), ...forArgs(), ...mapArgs(), ...folderArgs('convert'),
            '--', playlist.name, out];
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

  // The name that each conversion is saved under, by the rule that w7p names the files of a
  // conversion into a folder by: a playlist's own name with the extension written, a
  // library's playlist's name, each made safe for every system; where two would get one
  // name, the later is named for the format it came from ("list (from XSPF).m3u8"), or
  // numbered.
  function outputNames(jobs) {
    return fileNames(create, jobs.map((job) => [job.playlist.name, job.number ? job.name : '']),
                     extensions[$('target').value]);
  }

  // What Convert writes: a file for each playlist read, and of a library one for each of its
  // playlists ticked (number: its number in the library), each with the box that says of it.
  function jobs() {
    const all = [];
    for (const playlist of playlists) {
      if (playlist.unreadable) continue;
      if (!playlist.library) {
        all.push({ playlist, box: playlist.converted });
        continue;
      }
      playlist.converted.replaceChildren();
      for (const { number, name } of playlist.library.filter((row) => playlist.ticked.has(row.number))) {
        const box = element('div', { className: 'converted-one' });
        playlist.converted.append(box);
        all.push({ playlist, number, name, box });
      }
    }
    return all;
  }

  // The playlist converted as the options say, into the card's box. how: 'preview' (what
  // Convert would write, nothing saved), 'save' (saved at once) or 'archive' (kept for the
  // archive). The file written, or null for none: a failure, or no entry left to write.
  async function convert({ playlist, number, box }, how, name) {
    const args = convertArgs(playlist, '-', number);
    const result = await run(create, args, { [playlist.name]: playlist.bytes },
                             { codePage: codePage(), folder: folderOption('convert') });
    forgetLinks(box);
    const said = jsonLines(result.stderr);
    const summary = (said.find((line) => line.summary) || {}).summary;
    const error = (said.find((line) => line.error) || {}).error;
    // The code page's hint goes with the code page that the card shows, not among the warnings.
    const warnings = said.filter((line) => line.warning && line.warning.kind !== 'readsAs').map((line) => line.warning);
    if (summary && !playlist.library) showCharacters(playlist, summary);
    if (summary && !chosenSystem()) {
      playlist.guessedFor = summary.for;
      showSystems();
      showFolderRule();
    }
    const bytes = result.stdoutBytes;
    const converted = Boolean(bytes && summary && result.status !== 2);
    const written = converted && summary.written > 0;
    const tally = converted ? `${summary.written.toLocaleString()} of ${counted(summary.entries, 'entry', 'entries')} ` +
                              (how === 'preview' ? 'to be written' : 'written') : '';
    box.replaceChildren(element('h4', {}, (how === 'preview' ? 'Convert writes ' : 'Written: ') + name));
    if (!converted) {
      box.append(element('p', { className: 'tally failed' }, 'Not converted: ' + (error ? error.message : result.stderr)));
    } else if (!written) {
      box.append(element('p', { className: 'tally failed' }, tally),
                 element('p', { className: 'failed' }, 'Nothing to save: no entry is left to write.'));
    } else {
      box.append(element('p', { className: 'tally' }, tally));
    }
    if (warnings.length) box.append(warningsList(warnings, 'Warnings for ' + playlist.name));
    box.append(commandLine(args.slice(0, -1).concat(name)));
    if (written && how === 'save') box.append(element('p', { className: 'downloads' }, saveLink(name, [bytes], true)));
    return written ? { name, bytes } : null;
  }

  // The command that the page ran, as a user would type it; the page's own --json left out.
  function commandLine(args, title) {
    const words = title ? args : ['w7p', ...args.filter((a) => a !== '--json')];
    return element('details', { className: 'command' }, element('summary', {}, title || 'As a w7p command'),
                   element('code', {}, words.map(quoted).join(' ')));
  }

  // What Convert would write with the options as they are now, on each card.
  async function previewPlaylists() {
    const all = jobs();
    const names = await outputNames(all);
    for (const [i, job] of all.entries()) if (playlists.includes(job.playlist)) await convert(job, 'preview', names[i]);
  }
  const previewAll = () => queued(previewPlaylists, 'preview');

  // One after another, so that each download is its own; or all in one archive.
  function convertAll(event) {
    event.preventDefault();
    $('convert').disabled = true;
    return queued(convertPlaylists);
  }

  async function convertPlaylists() {
    const intoArchive = $('zip').checked;
    const archive = $('archive');
    forgetLinks(archive);
    archive.replaceChildren();
    try {
      const all = jobs();
      const names = await outputNames(all);
      const written = [];
      for (const [i, job] of all.entries()) {
        const file = await convert(job, intoArchive ? 'archive' : 'save', names[i]);
        if (file) written.push(file);
      }
      if (intoArchive && written.length) {
        try {
          archive.append(element('p', { className: 'downloads' }, `${counted(written.length, 'playlist', 'playlists')} in one archive: `,
                                 saveLink('playlists.zip', zipParts(written, new Date()), true)));
        } catch (e) {
          archive.append(element('p', { className: 'failed' }, String(e.message || e)));
        }
      } else if (!written.length) {
        archive.append(element('p', { className: 'failed' }, 'Nothing was saved: no playlist had an entry to write.'));
      }
    } finally {
      showReady();
    }
  }

  const relistAll = () => queued(async () => {
    for (const playlist of playlists.slice()) if (playlist.bytes && playlists.includes(playlist)) await list(playlist);
    showReady();
    await guessFolderRule();
    await checkPlaylists();
    await previewPlaylists();
  }, 'relist');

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
      target.append(element('option', { value: name, selected: name === 'm3u8', defaultSelected: name === 'm3u8' },
                            `${label} (${own[0]})`));
    }
    $('files').accept = accepted.join(',');
  }

  // The code pages that --codepage takes, each with its name, as `w7p --describe` lists them.
  function showCodePages(codePages) {
    const own = languageCodePage();
    for (const { number } of codePages) {
      $('codepage').append(element('option', { value: String(number), selected: number === own, defaultSelected: number === own },
                                   codePageName(number)));
    }
  }

  // The systems that --for names, in the page's words; the first answer is w7p's own guess
  // from the playlists' paths, as it says it for each.
  const kSystems = { windows: 'Windows', linux: 'Linux', mac: 'a Mac' };
  function showSystems() {
    const fieldset = $('for');
    if (!fieldset.querySelector('input')) {
      for (const name of ['', ...optionOf('convert', '--for').values]) {
        const choice = element('input', { type: 'radio', name: 'for', id: 'for-' + (name || 'guess'), value: name,
                                          checked: !name, defaultChecked: !name });
        choice.addEventListener('change', systemChanged);
        fieldset.append(element('label', {}, choice, ' ', element('span', {}, name ? kSystems[name].replace(/^a /, 'A ') : '')));
      }
    }
    const guesses = playlists.filter((p) => p.guessedFor);
    const systems = [...new Set(guesses.map((p) => p.guessedFor))];
    const guess = $('for-guess').labels[0].querySelector('span');
    guess.textContent = !systems.length ? 'Where their paths say (w7p guesses from them)'
      : systems.length === 1 ? `${kSystems[systems[0]].replace(/^a /, 'A ')}, as their paths say (w7p's guess)`
      : 'Each where its paths say (w7p\'s guess): ' +
        systems.map((s) => `${kSystems[s]} for ${guesses.filter((p) => p.guessedFor === s).map((p) => p.name).join(', ')}`).join('; ');
  }

  function systemChanged() {
    showFolderRule();
    if (folder) checkAll();
    previewAll();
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
        box.disabled = !placesSaid() && kDiskOptions.some(([disk]) => disk === name);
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
    showFolder();
    for (const [name] of [...kPathOptions, ...kDiskOptions]) {
      if (!boxOf(name)) continue;
      boxOf(name).addEventListener('change', () => {
        showImplied();
        // What the listing takes changes what is read; what the check takes, what it finds.
        if (optionOf('list', name)) {
          relistAll();
          return;
        }
        if (optionOf('check', name) && folder) checkAll();
        previewAll();
      });
    }
    return description;
  })();

  $('files').addEventListener('change', (e) => { addFiles(Array.from(e.target.files)); e.target.value = ''; });
  $('options').addEventListener('submit', convertAll);
  $('start-again').addEventListener('click', () => queued(startAgain));
  $('folder').addEventListener('change', (e) => pickFolder(Array.from(e.target.files)));
  for (const id of ['folder-from', 'folder-to']) $(id).addEventListener('change', () => placeChanged(id));
  $('maps').addEventListener('change', () => { if (folder) checkAll(); previewAll(); });
  $('target').addEventListener('change', previewAll);
  $('check').addEventListener('click', checkAll);
  $('codepage').addEventListener('change', relistAll);
  const drop = $('drop');
  document.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  document.addEventListener('dragleave', (e) => { if (!e.relatedTarget) drop.classList.remove('over'); });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    addFiles(Array.from(e.dataTransfer.files));
  });
})();
