// The page's module says which code page a playlist read in another is in, as both w7p
// programs do: the cases of tests/cli/code_page_hints.json, on the fixtures they name.
// Usage: node hints_test.js MODULE
'use strict';
const fs = require('fs');
const path = require('path');
const { run, moduleAt } = require('../../web/w7p_runner.js');

const [modulePath] = process.argv.slice(2);
if (!modulePath) {
  console.error('usage: node hints_test.js MODULE');
  process.exit(2);
}
const createModule = moduleAt(path.resolve(modulePath));
const root = path.resolve(__dirname, '../..');
const { names, cases } = JSON.parse(fs.readFileSync(path.join(root, 'tests/cli/code_page_hints.json'), 'utf8'));

(async () => {
  const failures = [];
  for (const [name, read, page] of cases) {
    const bytes = fs.readFileSync(path.join(root, 'tests/fixtures', name));
    const r = await run(createModule, ['list', '--json', '--codepage', String(read), name], { [name]: bytes },
                        { locale: 'en-US' });
    const said = r.stderr.split('\n').filter((line) => line.includes('the text reads as'));
    const expected = page ? [`${name}: the text reads as code page ${page} (${names[page]}), not ${read}; ` +
                             `--codepage ${page} reads it so`] : [];
    if (JSON.stringify(said) !== JSON.stringify(expected) || (page && r.status !== 1)) {
      failures.push(`${name} in ${read}: status ${r.status}, said ${JSON.stringify(said)}, ` +
                    `expected ${JSON.stringify(expected)}`);
    }
  }
  if (failures.length) throw new Error(failures.join('\n'));
  console.log(`${cases.length} readings: the page's module hints as the programs do`);
})().catch((e) => {
  console.error(String(e.message || e));
  process.exitCode = 1;
});
