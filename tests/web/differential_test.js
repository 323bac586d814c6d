// The page's module under node against the native w7p: every input of the differential
// test (the playlists of the w7p tests, the fuzzers' corpus, 100,000 generated entries),
// listed and converted to every format, gives the same status, the same bytes (the info
// line's date aside) and the same warnings, word for word. The generated playlist is also
// read and written in code page 1251, and its conversions are read back. And a listing of
// 1.5 million entries, longer in bytes than the longest array that the engine holds.
// Usage: node differential_test.js MODULE NATIVE_W7P INPUTS
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const [modulePath, native, inputs] = process.argv.slice(2);
if (!inputs) {
  console.error('usage: node differential_test.js MODULE NATIVE_W7P INPUTS');
  process.exit(2);
}
const { run, moduleAt } = require('../../web/w7p_runner.js');
const createModule = moduleAt(path.resolve(modulePath));
const nativePath = path.resolve(native);
// The extension of each format that w7p writes, as w7p --describe lists them.
const described = spawnSync(nativePath, ['--describe']).stdout.toString();
const FORMATS = JSON.parse(described).formats.filter((f) => f.writes).map((f) => f.extensions[0].slice(1));
const DATE = /^(@PlayList Info: [^\r\n]*?; Date )[^\r\n]*/gm;
const withoutDate = (bytes) => Buffer.from(Buffer.from(bytes).toString('latin1').replace(DATE, '$1<date>'), 'latin1');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'w7p-web-differential-'));
fs.mkdirSync(path.join(work, 'out'));

// Both sides in a folder that holds the input under its own name and out/ for outputs.
function runNative(args, name, bytes, output) {
  fs.writeFileSync(path.join(work, name), bytes);
  if (output) fs.rmSync(path.join(work, output), { force: true });
  const p = spawnSync(nativePath, args, { cwd: work, env: { ...process.env, LC_ALL: 'en_US.UTF-8' }, maxBuffer: 1 << 30 });
  const file = output && path.join(work, output);
  const result = { status: p.status, stdout: p.stdout.toString(), stderr: p.stderr.toString(),
                   bytes: file && fs.existsSync(file) ? fs.readFileSync(file) : null };
  fs.rmSync(path.join(work, name), { force: true });
  return result;
}

async function runWeb(args, name, bytes, output) {
  const r = await run(createModule, args, { [name]: bytes }, { outputs: output ? [output] : [], locale: 'en-US' });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr, bytes: output && r.files[output] ? Buffer.from(r.files[output]) : null };
}

function difference(what, n, w) {
  const problems = [];
  if (n.status !== w.status) problems.push(`status: native ${n.status}, page ${w.status}`);
  if (n.stdout !== w.stdout) problems.push(`standard output differs:\nnative: ${n.stdout.slice(0, 400)}\npage:   ${w.stdout.slice(0, 400)}`);
  if (n.stderr !== w.stderr) problems.push(`warnings differ:\nnative: ${n.stderr.slice(0, 600)}\npage:   ${w.stderr.slice(0, 600)}`);
  const nb = n.bytes && withoutDate(n.bytes), wb = w.bytes && withoutDate(w.bytes);
  if ((nb === null) !== (wb === null) || (nb && !nb.equals(wb))) {
    let at = 0;
    while (nb && wb && at < nb.length && nb[at] === wb[at]) ++at;
    problems.push(`the files differ (native ${nb ? nb.length : 'none'} bytes, page ${wb ? wb.length : 'none'}; first at byte ${at})`);
  }
  return problems.length ? `${what}: ${problems.join('; ')}` : null;
}

async function compare(what, args, name, bytes, output) {
  const n = runNative(args, name, bytes, output);
  const w = await runWeb(args, name, bytes, output);
  const problem = difference(what, n, w);
  if (problem) throw new Error(problem);
  return n;
}

async function compareInput(name, bytes, extra) {
  await compare(`${name}: list --json ${extra.join(' ')}`, ['list', '--json', ...extra, name], name, bytes);
  const outputs = {};
  for (const format of FORMATS) {
    const output = `out/converted.${format}`;
    const n = await compare(`${name}: convert to ${format} ${extra.join(' ')}`, ['convert', ...extra, name, output], name, bytes, output);
    if (n.bytes) outputs[format] = n.bytes;
  }
  return outputs;
}

(async () => {
  const known = await run(createModule, ['--describe'], {}, {});
  if (known.stdout !== described) throw new Error(`w7p --describe: the page's module gives\n${known.stdout}the native w7p\n${described}`);
  const names = fs.readdirSync(inputs).filter((n) => fs.statSync(path.join(inputs, n)).isFile()).sort();
  if (!names.length) throw new Error(`no inputs in ${inputs}`);
  let runs = 0;
  for (const name of names) {
    const bytes = fs.readFileSync(path.join(inputs, name));
    await compareInput(name, bytes, []);
    runs += 1 + FORMATS.length;
  }
  // The large one in Cyrillic, as its titles are, and its conversions read back.
  const big = 'generated-100k.w7p';
  const outputs = await compareInput(big, fs.readFileSync(path.join(inputs, big)), ['--codepage', '1251']);
  for (const [format, bytes] of Object.entries(outputs)) {
    await compareInput(`back.${format}`, bytes, ['--codepage', '1251']);
  }
  runs += (1 + FORMATS.length) * (1 + Object.keys(outputs).length);
  const lines = ['#EXTM3U'];
  for (let i = 0; i < 1500000; ++i) lines.push(`#EXTINF:${i % 600},Title ${i}`, `C:\\Music\\Artist ${i % 1000}\\Album\\${i}.mp3`);
  const long = Buffer.from(lines.join('\n') + '\n');
  const longListing = await compare('a listing of 1.5 million entries', ['list', '--json', 'long.m3u8'], 'long.m3u8', long);
  if (longListing.stdout.length < 150e6) throw new Error(`the long listing is only ${longListing.stdout.length} characters`);
  runs += 1;
  console.log(`${names.length} inputs, ${runs} commands: the page's module and the native w7p agree`);
})().catch((e) => {
  console.error(String(e.message || e));
  process.exitCode = 1;
}).finally(() => fs.rmSync(work, { recursive: true, force: true }));
