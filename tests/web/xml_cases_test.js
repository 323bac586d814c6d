// The XML readers' cases of tests/cli/xml_cases.py in the page's module: each file read as
// the native w7p and the Windows program read it, with the same status, entries and words.
// Usage: node xml_cases_test.js MODULE PYTHON
'use strict';
const assert = require('assert');
const path = require('path');
const { spawnSync } = require('child_process');
const { run } = require('../../web/w7p_runner.js');

const [modulePath, python] = process.argv.slice(2);
if (!python) {
  console.error('usage: node xml_cases_test.js MODULE PYTHON');
  process.exit(2);
}
const createModule = require(path.resolve(modulePath));
const listed = spawnSync(python, [path.join(__dirname, '../cli/xml_cases.py'), '--json'], { maxBuffer: 1 << 26 });
if (listed.status !== 0) throw new Error(`xml_cases.py --json: ${listed.stderr}`);
const FAILED = 2;

(async () => {
  const cases = JSON.parse(listed.stdout.toString());
  for (const c of cases) {
    const r = await run(createModule, c.arguments, { [c.file]: Buffer.from(c.bytes, 'base64') }, { locale: 'en-US' });
    if (c.status === FAILED) {
      assert.deepStrictEqual([r.status, r.stdout, r.stderr], [c.status, '', c.gives], c.what);
      continue;
    }
    const entries = r.stdout.split('\n').filter((l) => l).map(JSON.parse)
      .map((e) => [e.path, e.tagged ? e.title : null, e.duration]);
    const warnings = r.stderr.split('\n').filter((l) => l);
    assert.deepStrictEqual([r.status, entries, warnings], [c.status, ...c.gives], c.what);
  }
  console.log(`${cases.length} XML cases: the page's module reads each as the programs do`);
})().catch((e) => {
  console.error(String(e.message || e));
  process.exitCode = 1;
});
