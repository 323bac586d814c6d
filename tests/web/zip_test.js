// The page's .zip writer, its archives read by Python's zipfile (a reader of its own, which
// checks each file's CRC-32): the same names, bytes and time as were put in, made on Unix with
// mode 0644; and by Debian's unzip, which lists and unpacks the names that are not ASCII as
// they are, and each file with that mode.
// Usage: node zip_test.js PYTHON [UNZIP]
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { zipParts, crc32 } = require('../../web/zip.js');

const python = process.argv[2] || 'python3';
const unzip = process.argv[3] || 'unzip';
const READ = `
import base64, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    print(json.dumps({"bad": bad, "files": [[i.filename, list(i.date_time), i.compress_type,
                      base64.b64encode(z.read(i)).decode(), i.create_system, oct(i.external_attr >> 16)]
                     for i in z.infolist()]}))
`;
// unzip reads the names in the locale's character set: one that has UTF-8, whatever the user's is.
const UNZIP_ENV = { PATH: process.env.PATH, LC_ALL: 'C.UTF-8' };

const allBytes = Uint8Array.from({ length: 256 * 40 }, (_, i) => (i * 7 + (i >> 8)) & 0xff);
const cases = [
  ['no files', []],
  ['an empty file', [['empty.m3u8', new Uint8Array(0)]]],
  ['names that are not ASCII', [['Русское.m3u8', Buffer.from('#EXTM3U\n')], ['Zoë – live.pls', Buffer.from('[playlist]\r\n')]]],
  ['every byte value', [['binary.w7p', allBytes], ['second.txt', Buffer.from('C:\\Music\\a.mp3\r\n')]]],
];
const when = new Date(2024, 11, 21, 10, 30, 5);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'w7p-zip-'));
try {
  // CRC-32 as zip, PNG and gzip have it: the check value of the standard.
  assert.strictEqual(crc32(Buffer.from('123456789')), 0xcbf43926);
  for (const [what, files] of cases) {
    const file = path.join(work, 'out.zip');
    fs.writeFileSync(file, Buffer.concat(zipParts(files.map(([name, bytes]) => ({ name, bytes })), when)));
    const p = spawnSync(python, ['-c', READ, file]);
    assert.strictEqual(p.status, 0, `${what}: zipfile could not read the archive: ${p.stderr}`);
    const read = JSON.parse(p.stdout.toString());
    assert.strictEqual(read.bad, null, `${what}: a bad CRC-32 in ${read.bad}`);
    assert.deepStrictEqual(read.files.map((f) => f[0]), files.map(([name]) => name), what);
    for (const [i, [, bytes]] of files.entries()) {
      assert.ok(Buffer.from(read.files[i][3], 'base64').equals(Buffer.from(bytes)), `${what}: ${files[i][0]} differs`);
      // Stored, at the time given, to its two seconds; made on Unix, a file of mode 0644.
      assert.strictEqual(read.files[i][2], 0, what);
      assert.deepStrictEqual(read.files[i][1], [2024, 12, 21, 10, 30, 4], what);
      assert.deepStrictEqual(read.files[i].slice(4), [3, '0o100644'], what);
    }
    if (!files.length) continue;
    // Listed by unzip -l under their own names, and unpacked as those files, mode 0644.
    const listed = spawnSync(unzip, ['-l', file], { env: UNZIP_ENV });
    assert.strictEqual(listed.status, 0, `${what}: unzip -l: ${listed.stderr}`);
    for (const [name] of files) assert.ok(listed.stdout.toString().includes(name), `${what}: unzip -l shows\n${listed.stdout}`);
    const into = path.join(work, 'unpacked');
    fs.rmSync(into, { recursive: true, force: true });
    const unpacked = spawnSync(unzip, ['-q', file, '-d', into], { env: UNZIP_ENV });
    assert.strictEqual(unpacked.status, 0, `${what}: unzip: ${unpacked.stderr}`);
    assert.deepStrictEqual(fs.readdirSync(into).sort(), files.map(([name]) => name).sort(), what);
    for (const [name, bytes] of files) {
      assert.ok(fs.readFileSync(path.join(into, name)).equals(Buffer.from(bytes)), `${what}: ${name} unpacked differs`);
      assert.strictEqual(fs.statSync(path.join(into, name)).mode & 0o777, 0o644, `${what}: ${name}`);
    }
  }
  console.log(`${cases.length} archives read back by zipfile as they were written`);
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
