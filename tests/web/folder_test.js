// The page's module against the native w7p on a folder of music: the native w7p looks the
// entries up on disk, the module in the names of the same folder's files, as a browser
// gives them for a folder the user picked. check and convert with --resolve, --relink and
// --drop-missing agree, byte for byte.
// Usage: node folder_test.js MODULE NATIVE_W7P
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { run, nameKeys, moduleAt } = require('../../web/w7p_runner.js');
const { makeMusicFolder, folderNames } = require('./music_folder.js');

const [modulePath, native] = process.argv.slice(2);
if (!native) {
  console.error('usage: node folder_test.js MODULE NATIVE_W7P');
  process.exit(2);
}
const createModule = moduleAt(path.resolve(modulePath));
const nativePath = path.resolve(native);
const DATE = /^(@PlayList Info: [^\r\n]*?; Date )[^\r\n]*/gm;
const withoutDate = (bytes) => bytes && Buffer.from(Buffer.from(bytes).toString('latin1').replace(DATE, '$1<date>'), 'latin1');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'w7p-web-folder-'));
const { music, playlists } = makeMusicFolder(work);
const map = `C:\\Music=${music}`;
const names = folderNames(music);

// [what, args before the playlist, playlist, output or none]
const cases = [
  ['check --json', ['check', '--json', '--map', map], 'Windows.m3u8'],
  ['check --json --relink', ['check', '--json', '--map', map, '--relink', music], 'Windows.m3u8'],
  ['check, as text', ['check', '--map', map, '--relink', music], 'Windows.m3u8'],
  ['check --json --base', ['check', '--json', '--base', music], 'Relative.m3u8'],
  ['convert --resolve', ['convert', '--to', 'm3u8', '--resolve', '--map', map], 'Windows.m3u8', 'out/resolved.m3u8'],
  ['convert --drop-missing --relink', ['convert', '--to', 'm3u8', '--drop-missing', '--map', map, '--relink', music],
   'Windows.m3u8', 'out/kept.m3u8'],
  ['convert to W7P --drop-missing', ['convert', '--to', 'w7p', '--codepage', '1251', '--drop-missing', '--map', map],
   'Windows.m3u8', 'out/kept.w7p'],
  // To standard output, as the page converts: the relative paths stay relative to the folder.
  ['convert --resolve --base --slashes', ['convert', '--to', 'pls', '--resolve', '--base', music, '--slashes'],
   'Relative.m3u8', '-'],
];

function runNative(args, name, output) {
  const dir = path.join(work, 'native');
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dir, 'out'), { recursive: true });
  fs.writeFileSync(path.join(dir, name), playlists[name]);
  const p = spawnSync(nativePath, [...args, '--', name, ...(output ? [output] : [])],
                      { cwd: dir, env: { ...process.env, LC_ALL: 'en_US.UTF-8' } });
  const file = output && path.join(dir, output);
  return { status: p.status, stdout: p.stdout.toString(), stderr: p.stderr.toString(),
           bytes: file && fs.existsSync(file) ? fs.readFileSync(file) : null };
}

async function runWeb(args, name, output) {
  const r = await run(createModule, [...args, '--', name, ...(output ? [output] : [])], { [name]: playlists[name] },
                      { outputs: output && output !== '-' ? [output] : [], locale: 'en-US', folder: { at: music, names } });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr, bytes: output && r.files[output] ? Buffer.from(r.files[output]) : null };
}

// The entries' objects of check --json, without the summary that ends them.
const entryLines = (stdout) => stdout.split('\n').filter(Boolean).map((l) => JSON.parse(l)).filter((l) => !l.summary);

// The pairs of names of tests/fixtures/names.json, each file in a folder of its own: the
// module gives each entry the answer of its row, as the native w7p does, and the keys that
// the page compares names by are one for the pair just where the row finds the file.
async function namesOfTheTable() {
  const rows = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'names.json'), 'utf8'));
  const folder = path.join(work, 'Names');
  rows.forEach(([onDisk], i) => {
    fs.mkdirSync(path.join(folder, String(i)), { recursive: true });
    fs.writeFileSync(path.join(folder, String(i), onDisk), '');
  });
  const name = 'Names.m3u8';
  playlists[name] = Buffer.from(rows.map(([, written], i) => `${i}/${written}\n`).join(''));
  const args = ['check', '--json', '--base', folder];
  const w = await run(createModule, [...args, '--', name], { [name]: playlists[name] },
                      { locale: 'en-US', folder: { at: folder, names: folderNames(folder) } });
  const n = runNative(args, name);
  const problems = n.stdout === w.stdout ? [] : [`the table of names: native and page differ\nnative: ${n.stdout}\npage:   ${w.stdout}`];
  const lines = entryLines(w.stdout);
  if (lines.length !== rows.length) return [...problems, `the table of names: ${lines.length} lines for ${rows.length} rows`];
  // The page's own comparison of names (its guess of where the folder is) gives the same answers.
  const keys = await nameKeys(createModule, rows.flatMap(([onDisk, written]) => [onDisk, written]));
  rows.forEach(([onDisk, written, answer, why], i) => {
    const disk = answer === 'missing' ? null : path.join(folder, String(i), onDisk);
    if (lines[i].state !== answer || lines[i].disk !== disk)
      problems.push(`${written} (${why}): ${lines[i].state} ${lines[i].disk}, not ${answer} ${disk}`);
    if ((keys[2 * i] === keys[2 * i + 1]) !== (answer !== 'missing'))
      problems.push(`${written} (${why}): the page's keys ${keys[2 * i]} and ${keys[2 * i + 1]} are not as ${answer} says`);
  });
  return problems;
}

(async () => {
  const problems = [];
  const states = new Set();
  for (const [what, args, name, output] of cases) {
    const n = runNative(args, name, output);
    const w = await runWeb(args, name, output);
    if (n.status === 2) problems.push(`${what}: the native w7p failed: ${n.stderr}`);
    for (const key of ['status', 'stdout', 'stderr']) {
      if (n[key] !== w[key]) problems.push(`${what}: ${key} differs\nnative: ${n[key]}\npage:   ${w[key]}`);
    }
    const nb = withoutDate(n.bytes), wb = withoutDate(w.bytes);
    if (output && output !== '-' && (!nb || !wb || !nb.equals(wb))) problems.push(`${what}: ${output} differs\nnative: ${nb}\npage:   ${wb}`);
    if (args.includes('--json')) for (const line of entryLines(n.stdout)) states.add(line.state);
  }
  // The folder holds each kind of entry, or the comparison proves less than it says.
  for (const state of ['found', 'respelled', 'relinked', 'missing', 'ambiguous', 'remote']) {
    if (!states.has(state)) problems.push(`no entry was ${state}: the folder does not test what it should`);
  }
  // Without a folder, the page has none: every entry that it looks up is missing.
  const bare = await run(createModule, ['check', '--json', '--map', map, 'Windows.m3u8'], { 'Windows.m3u8': playlists['Windows.m3u8'] }, {});
  const bareStates = new Set(entryLines(bare.stdout).map((l) => l.state));
  if (bare.status === 2 || !bareStates.has('missing') || [...bareStates].some((s) => s !== 'missing' && s !== 'remote'))
    problems.push(`with no folder: status ${bare.status}, ${[...bareStates]}`);
  problems.push(...await namesOfTheTable());
  if (problems.length) throw new Error(problems.join('\n\n'));
  console.log(`${cases.length} commands on a folder of ${names.length} files: the page's module and the native w7p agree`);
})().catch((e) => {
  console.error(String(e.message || e));
  process.exitCode = 1;
}).finally(() => fs.rmSync(work, { recursive: true, force: true }));
