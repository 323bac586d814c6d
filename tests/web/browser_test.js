// The page in headless Chromium, as a user has it: served on 127.0.0.1 and opened from
// disk; playlists dropped and chosen, a target and a map rule chosen, Convert pressed, the
// downloads held against what the native w7p writes with the same options; a warning
// shown; a failed conversion followed by one that works; no request but for the page.
// A music folder picked through the file chooser, its entries' states shown as the native
// w7p check says them, and the conversions that it corrects saved in one .zip archive.
// A screenshot of each step goes to the folder given.
// Usage: node browser_test.js PAGE NATIVE_W7P SCREENSHOTS
'use strict';
const assert = require('assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { chromium } = require('playwright-core');
const axe = require('axe-core');
const { makeMusicFolder } = require('./music_folder.js');

const [page_, native, shots] = process.argv.slice(2);
if (!shots) {
  console.error('usage: node browser_test.js PAGE NATIVE_W7P SCREENSHOTS');
  process.exit(2);
}
const pagePath = path.resolve(page_);
const nativePath = path.resolve(native);
fs.mkdirSync(shots, { recursive: true });

// Playlists as players write them: a W7P in code page 1252 with a title and a path that
// are not ASCII, an M3U that a Windows editor saved as UTF-16 with its byte-order mark,
// and an M3U with a line that w7p warns about, under a name that starts like an option.
const w7p = Buffer.from('@Brightmarrow PlayList\r\n@PlayList Info: Filter #1 W7P version 1.0.0.15; Date 21.12.2024 10:30:05\r\n' +
  '@TAG:215,Caf\xe9 del Mar \r\nC:\\Music\\Chill\\caf\xe9.mp3\r\nC:\\Music\\second.mp3\r\n@TAG:245,AC\\DC - T.N.T. \r\nE:\\Rock\\tnt.flac\r\n', 'latin1');
const utf16 = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('#EXTM3U\r\n#EXTINF:61,Zoë Keating – Escape Artist\r\n' +
  'C:\\Music\\Zoë\\escape.flac\r\n#EXTINF:-1,Радио\r\nhttp://radio.example.org/live\r\n', 'utf16le')]);
const bad = Buffer.from('#EXTM3U\r\n#EXTINF:12,Fine\r\nC:\\Music\\fine.mp3\r\n#EXTINF:twelve,Bad duration\r\nC:\\Music\\bad.mp3\r\n');
// And a W7P that a Russian Windows saved, in code page 1251 (А to я are 0xC0 to 0xFF there).
const cp1251 = (text) => Buffer.from(Array.from(text, (c) => (c >= 'А' && c <= 'я' ? 0xc0 + c.charCodeAt(0) - 0x410 : c.charCodeAt(0))));
const russian = cp1251('@TAG:200,Кино - Группа крови \r\nD:\\Аудио\\кино.mp3\r\n');
const inputs = { 'Evening.w7p': w7p, 'Editor list.m3u': utf16, '-broken.m3u': bad, 'Русское.w7p': russian };
// Three playlists of one name in three formats, two that are no playlist (an XSPF that is a
// web page, a WPL cut before its first entry ends) and one whose four Windows paths no player
// of Linux opens, each a warning of one kind.
Object.assign(inputs, {
  'list.m3u8': Buffer.from('#EXTM3U\n#EXTINF:200,One\n/home/me/Music/one.mp3\n'),
  'list.xspf': Buffer.from('<?xml version="1.0" encoding="UTF-8"?>\n<playlist version="1" xmlns="http://xspf.org/ns/0/">' +
                           '<trackList><track><location>file:///home/me/Music/two.mp3</location><title>Two</title></track>' +
                           '</trackList></playlist>\n'),
  'list.wpl': Buffer.from('<?wpl version="1.0"?>\n<smil><body><seq><media src="..\\Music\\three.mp3"/></seq></body></smil>\n'),
  'page.xspf': Buffer.from('<!DOCTYPE html>\n<html><body>Not found</body></html>\n'),
  'cut.wpl': Buffer.from('<?wpl version="1.0"?>\n<smil><body><seq><media src="..\\Mus'),
  'Кино.w7p': cp1251('@TAG:200,Кино \r\nC:\\Музыка\\1.mp3\r\nC:\\Музыка\\2.mp3\r\nC:\\Музыка\\3.mp3\r\nC:\\Музыка\\4.mp3\r\n'),
});
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'w7p-web-browser-'));
const { music, playlists: folderPlaylists } = makeMusicFolder(work);
Object.assign(inputs, folderPlaylists);

const DATE = /^(@PlayList Info: [^\r\n]*?; Date )[^\r\n]*/m;
const withoutDate = (bytes) => Buffer.from(bytes.toString('latin1').replace(DATE, '$1<date>'), 'latin1');

// What the native w7p writes for the same command, in a folder of the same names: a
// conversion to standard output, as the page has it (the page cannot know where its
// download will be saved, so relative paths stay relative to the playlist read).
function nativeRun(command, name, args, out) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'w7p-web-'));
  fs.writeFileSync(path.join(dir, name), inputs[name]);
  const p = spawnSync(nativePath, [command, ...args, '--', name, ...(out ? ['-'] : [])],
                      { cwd: dir, env: { ...process.env, LC_ALL: 'en_US.UTF-8' } });
  const result = { status: p.status, stdout: p.stdout.toString(), stderr: p.stderr.toString(),
                   bytes: out && p.status !== 2 ? p.stdout : null };
  fs.rmSync(dir, { recursive: true });
  return result;
}
const nativeConvert = (name, args, out) => nativeRun('convert', name, args, out);

// A command line that the page shows, run by a POSIX shell in a folder that holds the playlist:
// the file that it writes.
function shownCommandWrites(command, name, out) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'w7p-web-shown-'));
  fs.writeFileSync(path.join(dir, name), inputs[name]);
  assert.match(command, /^w7p convert /);
  const p = spawnSync('sh', ['-c', command.replace(/^w7p /, '"$W7P" ')],
                      { cwd: dir, env: { ...process.env, W7P: nativePath, LC_ALL: 'en_US.UTF-8' } });
  assert.notStrictEqual(p.status, 2, `${command}: ${p.stderr}`);
  const written = fs.readFileSync(path.join(dir, out));
  fs.rmSync(dir, { recursive: true });
  return written;
}

function chromiumPath() {
  if (process.env.W7P_CHROMIUM) return process.env.W7P_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no Chromium on PATH; set W7P_CHROMIUM to one');
}

function serve() {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    if (req.url === '/w7p.html') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(fs.readFileSync(pagePath));
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, requests })));
}

// What axe-core finds on the page as it stands: no violation of the rules it checks.
async function accessible(page, what) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.evaluate(axe.source);
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => `${v.id} (${v.impact}): ${v.help}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  assert.deepStrictEqual(violations, [], `${what}: axe-core finds\n${violations.join('\n')}`);
}

// What the page says on its console that is an error, and what it throws.
function errorsOf(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  return errors;
}

// Once the page has done what it was asked: every card listed, checked and converted.
const settled = (page) => page.waitForFunction(() => document.getElementById('results').getAttribute('aria-busy') === 'false');

// Drops files on the page as a file manager does: a drop event that carries them.
async function drop(page, names) {
  const files = names.map((name) => ({ name, data: inputs[name].toString('base64') }));
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const f of files) {
      const bytes = Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], f.name));
    }
    const target = document.getElementById('drop');
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files);
}

// The files that an action saves, count of them, and none more once Convert is done.
async function downloadsOf(page, count, action) {
  const saved = {};
  let arrived = 0;
  const done = new Promise((resolve) => {
    page.on('download', async (d) => {
      ++arrived;
      const file = path.join(shots, 'downloads', d.suggestedFilename());
      fs.mkdirSync(path.dirname(file), { recursive: true });
      await d.saveAs(file);
      saved[d.suggestedFilename()] = fs.readFileSync(file);
      if (Object.keys(saved).length === count) resolve();
    });
  });
  await action();
  let timer;
  await Promise.race([done, new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(
    `downloads: ${Object.keys(saved).length} of ${count} within 30 s: ${Object.keys(saved)}`)), 30000); })]);
  clearTimeout(timer);
  await settled(page);
  await new Promise((resolve) => setTimeout(resolve, 300));
  page.removeAllListeners('download');
  assert.strictEqual(arrived, count, `${arrived} downloads, not ${count}: ${Object.keys(saved)}`);
  return saved;
}

async function checkOrigin(browser, url, label) {
  const context = await browser.newContext({ acceptDownloads: true, locale: 'de-DE', viewport: { width: 1000, height: 900 } });
  const page = await context.newPage();
  const requested = [];
  page.on('request', (r) => requested.push(r.url()));
  const errors = errorsOf(page);
  await page.goto(url);
  await page.waitForSelector('#private');
  // The formats to write and the code pages come from the module's w7p --describe.
  await page.waitForFunction(() => document.querySelectorAll('#target option').length >= 6);
  assert.strictEqual(await page.$eval('#target', (t) => t.value), 'm3u8');
  // Every code page that the native w7p describes, by number and name, in both lists.
  const codePages = JSON.parse(spawnSync(nativePath, ['--describe']).stdout).codePages
    .map((c) => (c.number === 65001 ? c.name : `${c.name} (${c.number})`));
  assert.ok(codePages.includes('Cyrillic (1251)'), codePages.join(', '));
  const offered = (id) => page.$$eval(`#${id} option`, (all) => all.map((o) => o.textContent));
  assert.deepStrictEqual(await offered('codepage'), codePages);
  assert.strictEqual(await page.$eval('#codepage', (s) => s.value), '1252');
  // The boxes offered are options that convert takes, each labelled with its name.
  const convertOptions = JSON.parse(spawnSync(nativePath, ['--describe']).stdout).commands
    .find((c) => c.name === 'convert').options.map((o) => o.name);
  const boxes = await page.$$eval('#options input[type=checkbox], #folder-check input[type=checkbox]',
                                  (all) => all.map((b) => [b.id, b.labels[0].querySelector('code') && b.labels[0].querySelector('code').textContent]));
  for (const [id, name] of boxes.filter(([id]) => id !== 'zip')) {
    assert.strictEqual(name, '--' + id);
    assert.ok(convertOptions.includes(name), `the page offers ${name}, which convert does not take`);
  }
  assert.ok(boxes.length >= 7, boxes.join());
  assert.match(await page.textContent('#private'), /Nothing leaves this computer/);
  const shot = (step) => page.screenshot({ path: path.join(shots, `${label}-${step}.png`), fullPage: true });

  // Dropped: the W7P and the UTF-16 M3U; chosen: the broken one.
  await drop(page, ['Evening.w7p', 'Editor list.m3u']);
  await page.waitForFunction(() => document.querySelectorAll('.file table').length === 2);
  await page.setInputFiles('#files', [{ name: '-broken.m3u', mimeType: 'audio/x-mpegurl', buffer: bad }]);
  await page.waitForFunction(() => document.querySelectorAll('.file').length === 3 && document.querySelectorAll('.file table').length === 3);
  await settled(page);
  const cards = await page.$$eval('.file', (all) => all.map((c) => c.innerText));
  assert.match(cards[0], /Café del Mar/);
  // Durations as a clock shows them; the file choosers say what they choose.
  assert.match(cards[0], /3:35\s+Café del Mar/);
  assert.match(cards[0], /4:05\s+AC\\DC - T\.N\.T\./);
  assert.deepStrictEqual(await page.$$eval('label.button', (all) => all.map((l) => l.textContent)),
                         ['Choose playlists', 'Choose your music folder']);
  assert.match(cards[0], /C:\\Music\\Chill\\café\.mp3/);
  assert.match(cards[1], /Zoë Keating – Escape Artist/);
  assert.match(cards[1], /http:\/\/radio\.example\.org\/live/);
  assert.match(cards[2], /line 4: #EXTINF duration is not a number/);
  await shot('1-listed');
  await accessible(page, 'three playlists listed');

  // Chosen from the keyboard: M3U8, one map rule, LF line ends.
  await page.focus('#target');
  await page.selectOption('#target', 'm3u8');
  await page.fill('#maps', 'C:\\Music=/home/me/Music');
  await page.check('#lf');
  await shot('2-options');
  const args = ['--to', 'm3u8', '--codepage', '1252', '--map', 'C:\\Music=/home/me/Music', '--lf'];
  const saved = await downloadsOf(page, 3, () => page.click('#convert'));
  for (const [name, out] of [['Evening.w7p', 'Evening.m3u8'], ['Editor list.m3u', 'Editor list.m3u8'], ['-broken.m3u', '-broken.m3u8']]) {
    const expected = nativeConvert(name, args, out);
    assert.strictEqual(expected.status === 2, false, `native w7p failed on ${name}: ${expected.stderr}`);
    assert.ok(saved[out], `no download of ${out}`);
    assert.ok(saved[out].equals(expected.bytes), `${out}: the page's download differs from the native w7p's file`);
  }
  await page.waitForFunction(() => document.querySelectorAll('.converted .tally').length === 3);
  const tallies = await page.$$eval('.converted .tally', (all) => all.map((t) => t.innerText));
  assert.deepStrictEqual(tallies.slice(0, 2), ['3 of 3 entries written', '2 of 2 entries written']);
  // Each card shows the command that writes what it saved, as a user would type it.
  const commands = await page.$$eval('.converted details.command code', (all) => all.map((c) => c.textContent));
  assert.strictEqual(commands.length, 3);
  assert.ok(shownCommandWrites(commands[2], '-broken.m3u', '-broken.m3u8').equals(saved['-broken.m3u8']), commands[2]);
  await shot('3-converted');

  // A W7P written in the page: the date in the browser's locale (de-DE), code page 1251.
  await page.selectOption('#target', 'w7p');
  await page.selectOption('#codepage', '1251');
  await page.fill('#maps', '');
  await page.uncheck('#lf');
  // The M3U's two entries have no place in W7P in 1251 (a URL, a "ë"): nothing to save of it.
  const asW7p = await downloadsOf(page, 2, () => page.click('#convert'));
  const w7pArgs = ['--to', 'w7p', '--codepage', '1251'];
  const expected = nativeConvert('Editor list.m3u', ['--json', ...w7pArgs], 'Editor list.w7p');
  assert.deepStrictEqual(JSON.parse(expected.stderr.trim().split('\n').pop()).summary.written, 0);
  assert.strictEqual(asW7p['Editor list.w7p'], undefined);
  assert.match(await page.$eval('.file:nth-child(2) .converted', (c) => c.innerText),
               /0 of 2 entries written\s+Nothing to save: no entry is left to write\.[^]*entry 1: the path holds "Zoë": U\+00EB/);
  const plain = nativeConvert('-broken.m3u', w7pArgs, '-broken.w7p');
  assert.ok(withoutDate(asW7p['-broken.w7p']).equals(withoutDate(plain.bytes)), 'the W7P written differs from the native w7p\'s');
  assert.match(asW7p['-broken.w7p'].toString('latin1'), /; Date \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\r\n/);
  await shot('4-w7p');

  // A conversion that fails (a map rule without "="), then the same one put right.
  await page.selectOption('#target', 'pls');
  await page.selectOption('#codepage', '1252');
  await page.fill('#maps', 'no equals sign');
  await page.click('#convert');
  await page.waitForFunction(() => /Not converted/.test(document.querySelector('.converted').innerText));
  const failed = await page.$eval('.converted', (c) => c.innerText);
  assert.match(failed, /Not converted: --map no equals sign: it is not FROM=TO/);
  assert.doesNotMatch(failed, /^\s*\d+\s*$/m, 'a bare number instead of a message');
  await shot('5-failed');
  await page.fill('#maps', 'C:\\=D:\\');
  // From the keyboard: Tab from the last option reaches Convert, Enter presses it.
  await page.focus('#strip-ext');
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'convert');
  const again = await downloadsOf(page, 3, () => page.keyboard.press('Enter'));
  const plsExpected = nativeConvert('Evening.w7p', ['--to', 'pls', '--codepage', '1252', '--map', 'C:\\=D:\\'], 'Evening.pls');
  assert.ok(again['Evening.pls'].equals(plsExpected.bytes), 'the conversion after a failed one differs');

  // The Russian W7P, read in its own code page and written as M3U8.
  await page.setInputFiles('#files', [{ name: 'Русское.w7p', mimeType: 'application/octet-stream', buffer: russian }]);
  await page.waitForFunction(() => document.querySelectorAll('.file table').length === 4);
  await settled(page);
  // Read in the code page of the browser's language (de-DE: 1252), it says which it reads as.
  const russianCard = '.file:nth-child(4)';
  assert.strictEqual(await page.$eval(`${russianCard} .characters select`, (s) => s.selectedOptions[0].textContent),
                     'Western European (1252)');
  assert.match(await page.$eval(`${russianCard} .hint`, (h) => h.innerText),
               /Its text reads as Cyrillic \(1251\), not as Western European \(1252\)\.\s*Read as Cyrillic \(1251\)/);
  await page.click(`${russianCard} button.reads-as`);
  await page.waitForFunction(() => /Кино - Группа крови/.test(document.querySelectorAll('.file')[3].innerText));
  await settled(page);
  assert.strictEqual(await page.$eval(`${russianCard} .characters select`, (s) => s.selectedOptions[0].textContent),
                     'Cyrillic (1251)');
  assert.strictEqual(await page.$(`${russianCard} .hint`), null);
  await page.selectOption('#target', 'm3u8');
  await page.fill('#maps', '');
  const fromRussian = await downloadsOf(page, 4, () => page.click('#convert'));
  const russianExpected = nativeConvert('Русское.w7p', ['--to', 'm3u8', '--codepage', '1252', '--in-codepage', '1251'], 'Русское.m3u8');
  assert.ok(fromRussian['Русское.m3u8'].equals(russianExpected.bytes), 'the M3U8 of the Russian W7P differs');
  assert.match(fromRussian['Русское.m3u8'].toString('utf8'), /Кино - Группа крови/);
  await shot('6-in-codepage');

  // Played on a Mac: an M3U in UTF-8, whatever the code page of the Windows paths.
  await page.selectOption('#target', 'm3u');
  await page.check('#for-mac');
  const forMac = await downloadsOf(page, 4, () => page.click('#convert'));
  const macExpected = nativeConvert('Evening.w7p', ['--to', 'm3u', '--codepage', '1252', '--for', 'mac'], 'Evening.m3u');
  assert.ok(forMac['Evening.m3u'].equals(macExpected.bytes), 'the M3U for a Mac differs from the native w7p\'s');
  assert.match(forMac['Evening.m3u'].toString('utf8'), /C:\\Music\\Chill\\café\.mp3/);
  const russianForMac = nativeConvert('Русское.w7p', ['--to', 'm3u', '--codepage', '1252', '--in-codepage', '1251',
                                                      '--for', 'mac'], 'Русское.m3u');
  assert.ok(forMac['Русское.m3u'].equals(russianForMac.bytes), 'the Russian M3U for a Mac differs from the native w7p\'s');
  await page.check('#for-guess');

  await checkFailures(page, shot);

  // A phone's width: nothing wider than the screen.
  await page.setViewportSize({ width: 390, height: 844 });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.ok(overflow <= 0, `the page is ${overflow} px wider than a phone's screen`);
  await shot('7-phone');
  await accessible(page, 'at a phone\'s width');

  // Every control has a label.
  const unlabelled = await page.$$eval('input, select, textarea', (all) => all.filter((e) => !e.labels || !e.labels.length).map((e) => e.id));
  assert.deepStrictEqual(unlabelled, []);
  assert.deepStrictEqual(errors, []);
  const others = requested.filter((r) => r !== url && !r.startsWith('blob:'));
  assert.deepStrictEqual(others, [], 'the page asked for more than itself');
  await context.close();
}

// What cannot be read is a red card and no download; warnings of one kind are one line with
// their count; two outputs of one name are named for their sources; a card can be taken
// away, and Start again takes them all.
async function checkFailures(page, shot) {
  await page.click('#start-again');
  await page.waitForFunction(() => !document.querySelector('.file') && document.getElementById('none-yet'));
  assert.strictEqual(await page.$eval('#convert', (b) => b.disabled), true);
  await page.selectOption('#target', 'm3u8');
  await page.check('#for-linux');
  await page.selectOption('#codepage', '1251');
  // From the top of the page, the first new card comes into view.
  await page.evaluate(() => window.scrollTo(0, 0));
  const names = ['list.m3u8', 'list.xspf', 'list.wpl', 'page.xspf', 'cut.wpl', 'Кино.w7p'];
  await page.setInputFiles('#files', names.map((name) => ({ name, mimeType: 'application/octet-stream', buffer: inputs[name] })));
  await page.waitForFunction(() => document.querySelectorAll('.file').length === 6);
  await settled(page);
  const top = await page.$eval('.file', (card) => [card.getBoundingClientRect().top, window.innerHeight, window.scrollY]);
  assert.ok(top[2] > 0 && top[0] >= 0 && top[0] < top[1], `the first new card is not in view: ${top}`);
  for (const name of ['page.xspf', 'cut.wpl']) {
    const native = nativeConvert(name, ['--json', '--to', 'm3u8'], true);
    const why = JSON.parse(native.stderr).error.notRead;
    const card = await page.$eval(`.file:nth-child(${names.indexOf(name) + 1})`, (c) => [c.className, c.innerText]);
    assert.strictEqual(card[0], 'file unreadable', name);
    assert.match(card[1], new RegExp(`Not a playlist: ${why.replace(/[()]/g, '\\$&')}`), name);
  }
  // Four warnings of one kind: one line, the others on request.
  const grouped = await page.$eval('.file:nth-child(6) .warnings', (w) => [w.children.length, w.innerText]);
  assert.strictEqual(grouped[0], 1, grouped[1]);
  assert.match(grouped[1], /entry 1: "C:\\Музыка\\1\.mp3" is a Windows path, which no player on Linux opens .* and 3 more like it/);
  await page.click('.file:nth-child(6) .warnings summary');
  assert.strictEqual(await page.$$eval('.file:nth-child(6) .warnings details li', (all) => all.length), 4);
  await shot('8-failures');
  await accessible(page, 'cards that could not be read, warnings grouped');

  const args = ['--to', 'm3u8', '--codepage', '1251', '--for', 'linux'];
  const saved = await downloadsOf(page, 4, () => page.click('#convert'));
  // As a conversion into a folder names them: the first by its own name, the others for their formats.
  const sources = { 'list.m3u8': 'list.m3u8', 'list (from XSPF).m3u8': 'list.xspf',
                    'list (from WPL).m3u8': 'list.wpl', 'Кино.m3u8': 'Кино.w7p' };
  assert.deepStrictEqual(Object.keys(saved).sort(), Object.keys(sources).sort());
  for (const [out, name] of Object.entries(sources)) {
    assert.ok(saved[out].equals(nativeConvert(name, args, true).bytes), `${out} differs from the native w7p's`);
  }
  // The same names as the native w7p gives them, converting them all into a folder.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'w7p-web-folder-'));
  for (const name of names) fs.writeFileSync(path.join(dir, name), inputs[name]);
  spawnSync(nativePath, ['convert', ...args, '--', ...names, 'out/'], { cwd: dir, env: { ...process.env, LC_ALL: 'en_US.UTF-8' } });
  assert.deepStrictEqual(fs.readdirSync(path.join(dir, 'out')).sort(), Object.keys(sources).sort());
  fs.rmSync(dir, { recursive: true });
  // In one archive, the same names; unzip shows them as they are.
  await page.check('#zip');
  const zipped = await downloadsOf(page, 1, () => page.click('#convert'));
  const zipFile = path.join(shots, 'downloads', 'playlists.zip');
  assert.deepStrictEqual(Object.keys(unzipped(zipFile)).sort(), Object.keys(sources).sort());
  assert.ok(zipped['playlists.zip']);
  const listed = spawnSync('unzip', ['-l', zipFile], { env: { PATH: process.env.PATH, LC_ALL: 'C.UTF-8' } });
  for (const out of Object.keys(sources)) assert.ok(listed.stdout.toString().includes(out), listed.stdout.toString());
  await page.uncheck('#zip');

  // Two cards taken away: the last list of that name is saved under its own.
  for (const name of ['list.xspf', 'list.wpl']) {
    await page.click(`button[aria-label="Remove ${name}"]`);
  }
  assert.strictEqual(await page.$$eval('.file', (all) => all.length), 4);
  const fewer = await downloadsOf(page, 2, () => page.click('#convert'));
  assert.deepStrictEqual(Object.keys(fewer).sort(), ['list.m3u8', 'Кино.m3u8']);
  await page.check('#for-guess');
  await page.selectOption('#codepage', '1252');
}

// The code page starts as the browser's language gives it, by w7p's table: a Russian's W7P
// reads right at once, in a Russian browser, and converts so.
async function checkLanguages(browser, url) {
  const cases = [['ru-RU', 1251], ['sr-Latn-RS', 1250], ['zh-TW', 950], ['el', 1253], ['en-GB', 1252], ['hi-IN', 65001]];
  const annRu = fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'ann_ru.w7p'));
  inputs['ann_ru.w7p'] = annRu;
  for (const [locale, cp] of cases) {
    const context = await browser.newContext({ acceptDownloads: true, locale });
    const page = await context.newPage();
    const errors = errorsOf(page);
    await page.goto(url);
    await page.waitForFunction(() => document.querySelectorAll('#codepage option').length > 10);
    assert.strictEqual(await page.$eval('#codepage', (s) => s.value), String(cp), locale);
    if (locale === 'ru-RU') {
      await page.setInputFiles('#files', [{ name: 'ann_ru.w7p', mimeType: 'application/octet-stream', buffer: annRu }]);
      await page.waitForFunction(() => document.querySelector('.file table'));
      await settled(page);
      const card = await page.$eval('.file', (c) => c.innerText);
      assert.strictEqual(await page.$eval('.characters select', (s) => s.selectedOptions[0].textContent), 'Cyrillic (1251)');
      assert.match(card, /Кино/);
      assert.doesNotMatch(card, /reads as/);
      const saved = await downloadsOf(page, 1, () => page.click('#convert'));
      assert.ok(saved['ann_ru.m3u8'].equals(nativeConvert('ann_ru.w7p', ['--to', 'm3u8', '--codepage', '1251'], true).bytes));
      assert.match(saved['ann_ru.m3u8'].toString(), /Кино/);
      assert.strictEqual(await page.$eval('.converted .tally', (t) => t.innerText), '6 of 6 entries written');
    }
    assert.deepStrictEqual(errors, [], locale);
    await context.close();
  }
}

// A library's card lists its playlists, the user's own to tick, the built-in ones apart; each
// ticked is saved under the name that --playlist all gives it, one with no entry not at all.
async function checkLibrary(browser, url) {
  const library = fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'Library.xml'));
  inputs['Library.xml'] = library;
  const context = await browser.newContext({ acceptDownloads: true, locale: 'en-US' });
  const page = await context.newPage();
  const errors = errorsOf(page);
  await page.goto(url);
  await page.waitForFunction(() => document.querySelectorAll('#target option').length >= 6);
  await page.setInputFiles('#files', [{ name: 'Library.xml', mimeType: 'application/xml', buffer: library }]);
  await page.waitForFunction(() => document.querySelector('.file table.library'));
  await settled(page);
  const rows = (selector) => page.$$eval(selector, (all) => all.map((r) => Array.from(r.cells, (c) => c.textContent.trim())));
  const listed = JSON.parse(`[${nativeRun('list', 'Library.xml', ['--json']).stdout.trim().split('\n').join(',')}]`);
  const own = listed.filter((p) => ['playlist', 'smart'].includes(p.kind));
  assert.deepStrictEqual((await rows('.file > .scroll table.library tbody tr')).map((r) => r.slice(1)),
                         own.map((p) => [p.name, p.kind === 'smart' ? 'smart playlist' : 'playlist', String(p.entries)]));
  assert.deepStrictEqual((await rows('.built-in table tbody tr')).map((r) => r[0]),
                         listed.filter((p) => !own.includes(p)).map((p) => p.name));
  assert.doesNotMatch(await page.$eval('.file', (c) => c.innerText), /undefined|--playlist/);
  // Nothing ticked: nothing to convert.
  assert.strictEqual(await page.$eval('#convert', (b) => b.disabled), true);
  for (const p of own) await page.check(`input[aria-label="Convert ${p.name}"] >> nth=${own.filter((o) => o.name === p.name).indexOf(p)}`);
  await settled(page);
  const saved = await downloadsOf(page, 2, () => page.click('#convert'));
  const expected = { 'Summer_ 2019_2020.m3u8': own[0].number, 'Recently Played.m3u8': own[1].number };
  assert.deepStrictEqual(Object.keys(saved).sort(), Object.keys(expected).sort());
  for (const [name, number] of Object.entries(expected)) {
    const native = nativeConvert('Library.xml', ['--to', 'm3u8', '--playlist', String(number), '--codepage', '1252'], true);
    assert.ok(saved[name].equals(native.bytes), `${name} differs from the native w7p's`);
  }
  assert.match(await page.$eval('.file .converted', (c) => c.innerText), /Summer_ 2019_2020 \(2\)\.m3u8\s+0 of 0 entries written\s+Nothing to save/);
  assert.deepStrictEqual(errors, []);
  await page.screenshot({ path: path.join(shots, 'library.png'), fullPage: true });
  await accessible(page, 'a library');
  await context.close();
}

// The files in a .zip, as Python's zipfile reads them, each one's CRC-32 checked.
function unzipped(file) {
  const read = 'import base64, json, sys, zipfile\n' +
    'z = zipfile.ZipFile(sys.argv[1])\n' +
    'assert z.testzip() is None, z.testzip()\n' +
    'print(json.dumps({i.filename: base64.b64encode(z.read(i)).decode() for i in z.infolist()}))';
  const p = spawnSync(process.env.W7P_PYTHON || 'python3', ['-c', read, file]);
  assert.strictEqual(p.status, 0, `zipfile could not read ${file}: ${p.stderr}`);
  return Object.fromEntries(Object.entries(JSON.parse(p.stdout.toString())).map(([n, b]) => [n, Buffer.from(b, 'base64')]));
}

// The music folder picked through the file chooser, as a user picks it.
async function checkFolder(browser, url, label) {
  const context = await browser.newContext({ acceptDownloads: true, locale: 'en-GB', viewport: { width: 1000, height: 900 } });
  const page = await context.newPage();
  const errors = errorsOf(page);
  await page.goto(url);
  await page.waitForFunction(() => document.querySelectorAll('#target option').length >= 6);
  const shot = (step) => page.screenshot({ path: path.join(shots, `${label}-${step}.png`), fullPage: true });
  await page.setInputFiles('#files', [{ name: 'Windows.m3u8', mimeType: 'audio/x-mpegurl', buffer: inputs['Windows.m3u8'] },
                                      { name: 'Evening.w7p', mimeType: 'application/octet-stream', buffer: w7p }]);
  await page.waitForFunction(() => document.querySelectorAll('.file table').length === 2);
  await settled(page);
  // Where they will play: w7p's guess from their paths first, as a guess.
  assert.strictEqual(await page.$eval('#for-guess', (r) => [r.checked, r.labels[0].innerText.trim()].join(' ')),
                     "true Windows, as their paths say (w7p's guess)");
  await page.check('#for-linux');

  // Picked: the folder's seven files; where it is in the playlists guessed from the entries,
  // and offered, not taken; where it is on the computer that plays them, not guessed.
  await page.setInputFiles('#folder', music);
  await page.waitForFunction(() => /7 files/.test(document.getElementById('folder-summary').innerText));
  await settled(page);
  assert.match(await page.textContent('#from-suggestion'), /It seems to be C:\\Music\.\s*Use it/);
  assert.deepStrictEqual([await page.inputValue('#folder-from'), await page.inputValue('#folder-to'),
                          await page.textContent('#to-suggestion')], ['', '', '']);
  assert.deepStrictEqual(await page.$$eval('#disk-options input', (all) => all.map((b) => b.disabled)), [true, true, true]);
  assert.match(await page.textContent('#disk-note'), /say where the folder is/);
  // The check, which writes nothing, takes the guess, and shows where each file is in the folder.
  const summary = (n) => page.waitForFunction((text) => document.querySelector('.checked .tally') &&
    document.querySelector('.checked .tally').innerText === text, n);
  await summary('7 entries: 1 there, 2 spelled otherwise, 0 moved (found by name), 2 not there, 1 unclear (several files fit), 1 on the web');
  const shown = await page.$eval('.checked', (c) => c.innerText);
  assert.match(shown, /Spelled otherwise\s+C:\\Music\\QUEEN\\innuendo\\05 bicycle race\.MP3\s+Music\/Queen\/Innuendo\/05 Bicycle Race\.mp3/);
  assert.match(shown, /Not there\s+C:\\Music\\Nobody\\Nothing\.mp3/);
  assert.match(shown, /Unclear \(several files fit\).*Music\/ABBA\/Gold\/02 Knowing Me, Knowing You\.mp3 or Music\/Abba\//);
  await shot('1-folder-picked');

  // A Windows place for Linux is refused, in words; then the right one typed, the guess taken.
  await page.fill('#folder-to', 'D:\\Music');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.getElementById('folder-problem').textContent !== '');
  assert.strictEqual(await page.textContent('#folder-problem'),
                     'That is a Windows path; on Linux the folder is at a path such as /home/me/Music.');
  await page.focus('#folder-to');
  await page.fill('#folder-to', music);
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.getElementById('folder-problem').textContent === '');
  await page.click('#from-suggestion button');
  await page.waitForFunction(() => !document.getElementById('relink').disabled);
  assert.strictEqual(await page.inputValue('#folder-from'), 'C:\\Music');
  assert.match(await page.textContent('#disk-note'), new RegExp(`--map 'C:\\\\Music=${music}'`));
  // From the keyboard: moved files looked for by name.
  await page.focus('#relink');
  await page.keyboard.press('Space');
  await summary('7 entries: 1 there, 2 spelled otherwise, 1 moved (found by name), 1 not there, 1 unclear (several files fit), 1 on the web');
  const rule = ['--map', `C:\\Music=${music}`, '--relink', music];
  const expected = nativeRun('check', 'Windows.m3u8', ['--json', '--for', 'linux', ...rule]).stdout.split('\n').filter(Boolean)
    .map((line) => JSON.parse(line)).filter((row) => row.state && row.state !== 'found');
  const rows = await page.$eval('.checked', (c) => Array.from(c.querySelectorAll('table.states tbody tr'),
                                                           (r) => Array.from(r.cells, (cell) => cell.innerText)));
  const words = { found: 'There', respelled: 'Spelled otherwise', relinked: 'Moved (found by name)', missing: 'Not there',
                  ambiguous: 'Unclear (several files fit)', remote: 'On the web' };
  const stateLabel = (state) => words[state];
  const inFolder = (p) => (p.startsWith(music + '/') ? 'Music' + p.slice(music.length) : p);
  assert.deepStrictEqual(rows, expected.map((row) => [String(row.number), stateLabel(row.state), row.path,
                                                      (row.disk !== null ? [row.disk] : row.candidates).map(inFolder).join(' or ')]));
  await shot('2-folder-checked');
  await accessible(page, 'a music folder checked');

  // Both playlists corrected and saved in one archive.
  // --relink implies --resolve, as w7p describes it: that box is ticked and cannot be unticked.
  assert.deepStrictEqual(await page.$eval('#resolve', (b) => [b.checked, b.disabled]), [true, true]);
  for (const id of ['drop-missing', 'zip']) await page.check('#' + id);
  const archive = await downloadsOf(page, 1, () => page.click('#convert'));
  const zipFile = path.join(shots, 'downloads', 'playlists.zip');
  assert.ok(archive['playlists.zip'], 'no playlists.zip');
  const files = unzipped(zipFile);
  // Evening's entries are all missing and left out: an empty playlist, which is not saved.
  assert.deepStrictEqual(Object.keys(files).sort(), ['Windows.m3u8']);
  const args = ['--to', 'm3u8', '--codepage', '1252', '--for', 'linux', ...rule, '--resolve', '--drop-missing'];
  const native = nativeConvert('Windows.m3u8', args, 'Windows.m3u8');
  assert.ok(files['Windows.m3u8'].equals(native.bytes), 'Windows.m3u8 in the archive differs from the native w7p\'s');
  assert.match(await page.$eval('.file:nth-child(2) .converted', (c) => c.innerText),
               /0 of 3 entries written\s+Nothing to save: no entry is left to write/);
  assert.match(files['Windows.m3u8'].toString(), /Music\/Кино\/1988\/Группа крови\.mp3/);
  assert.strictEqual(await page.$eval('.converted .tally', (t) => t.innerText), '5 of 7 entries written');
  await shot('3-folder-archive');

  // For Windows: the place is a Windows path, the one it was at offered; the paths written
  // are Windows paths in the folder there.
  await page.uncheck('#zip');
  await page.check('#for-windows');
  await page.waitForFunction(() => document.getElementById('folder-problem').textContent !== '');
  assert.match(await page.textContent('#folder-problem'), /on Windows the folder is at a path such as D:\\Music/);
  assert.strictEqual(await page.$eval('#drop-missing', (b) => b.disabled), true);
  assert.match(await page.textContent('#to-suggestion'), /Where it was: C:\\Music\?\s*Use it/);
  await page.fill('#folder-to', 'D:\\Music');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => !document.getElementById('drop-missing').disabled);
  await settled(page);
  const forWindows = await downloadsOf(page, 1, () => page.click('#convert'));
  const written = forWindows['Windows.m3u8'].toString();
  assert.match(written, /\r\nD:\\Music\\ABBA\\Gold\\01 Dancing Queen\.mp3\r\n/);
  assert.match(written, /\r\nD:\\Music\\Кино\\1988\\Группа крови\.mp3\r\n/);
  assert.doesNotMatch(written, /Nothing\.mp3|\/tmp\//);
  await shot('4-folder-windows');

  await page.setViewportSize({ width: 390, height: 844 });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.ok(overflow <= 0, `with a folder checked, the page is ${overflow} px wider than a phone's screen`);
  await shot('5-folder-phone');
  const unlabelled = await page.$$eval('input, select, textarea', (all) => all.filter((e) => !e.labels || !e.labels.length).map((e) => e.id));
  assert.deepStrictEqual(unlabelled, []);
  assert.deepStrictEqual(errors, []);
  await context.close();

  // The folder picked first, then a playlist that sits in it: its relative entries are
  // taken against the folder, and the guess, made again for the playlist, agrees.
  const second = await browser.newContext({ locale: 'en-GB' });
  const again = await second.newPage();
  errors.push(...errorsOf(again));
  await again.goto(url);
  await again.setInputFiles('#folder', music);
  await again.waitForFunction(() => /7 files/.test(document.getElementById('folder-summary').innerText));
  await again.setInputFiles('#files', [{ name: 'Relative.m3u8', mimeType: 'audio/x-mpegurl', buffer: inputs['Relative.m3u8'] }]);
  // For Linux, whose players take a backslash for a letter: ABBA\Gold\... is there as ABBA/Gold/...
  await again.waitForFunction(() => document.querySelector('.checked .tally') && /^6 entries: 0 there, 3 spelled otherwise, 0 moved \(found by name\), 2 not there, 1 unclear \(several files fit\), 0 on the web$/
    .test(document.querySelector('.checked .tally').innerText));
  await settled(again);
  assert.match(await again.textContent('#from-suggestion'), /Their paths seem to start in it\.\s*Use it/);
  assert.strictEqual(await again.inputValue('#folder-from'), '');
  assert.deepStrictEqual(errors, []);
  await second.close();
}

(async () => {
  const { server, requests } = await serve();
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  try {
    const served = `http://127.0.0.1:${server.address().port}/w7p.html`;
    await checkOrigin(browser, served, 'served');
    assert.deepStrictEqual(requests, ['/w7p.html'], 'the server was asked for more than the page');
    await checkOrigin(browser, 'file://' + pagePath, 'file');
    await checkFolder(browser, 'file://' + pagePath, 'folder');
    await checkLanguages(browser, 'file://' + pagePath);
    await checkLibrary(browser, 'file://' + pagePath);
    console.log(`the page, served and from disk: the same files as the native w7p; screenshots in ${shots}`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
