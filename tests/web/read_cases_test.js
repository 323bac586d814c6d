// The page's module on the files that w7p reads whole, in part or not at all: the table of
// tests/cli/read_cases.py (which both programs are held to), as that script writes it out.
// Each file listed gives the status, the messages and the entries of its row; converted, the
// same status, and no file where nothing was read.
// Usage: node read_cases_test.js MODULE CASES_FOLDER
'use strict';
const fs = require('fs');
const path = require('path');
const { run, moduleAt } = require('../../web/w7p_runner.js');

const [modulePath, folder] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node read_cases_test.js MODULE CASES_FOLDER');
  process.exit(2);
}
const createModule = moduleAt(path.resolve(modulePath));
const cases = JSON.parse(fs.readFileSync(path.join(folder, 'cases.json'), 'utf8'));

(async () => {
  const problems = [];
  for (const c of cases) {
    const input = () => ({ [c.file]: Buffer.from(c.bytes, 'base64') });
    const listed = await run(createModule, ['list', '--json', c.file], input(), { locale: 'en-US' });
    const paths = listed.stdout.split('\n').filter(Boolean).map((line) => {
      const entry = JSON.parse(line);
      return 'path' in entry ? entry.path : entry.name;
    });
    const got = JSON.stringify([listed.status, listed.stderr, paths]);
    const wanted = JSON.stringify([c.status, c.stderr, c.paths]);
    if (got !== wanted) problems.push(`${c.what}: list gives\n  ${got}\nnot\n  ${wanted}`);
    if (c.file.endsWith('.xml')) continue;  // a library converts a playlist at a time
    const output = 'out/converted.m3u8';
    const converted = await run(createModule, ['convert', c.file, output], input(), { outputs: [output], locale: 'en-US' });
    const written = output in converted.files;
    if (converted.status !== c.status || written !== (c.status !== 2)) {
      problems.push(`${c.what}: convert gives status ${converted.status}, ${written ? 'a file' : 'no file'}: ${converted.stderr}`);
    }
  }
  if (problems.length) throw new Error(problems.join('\n'));
  console.log(`${cases.length} files: the page's module reads each as both programs do`);
})().catch((e) => {
  console.error(String(e.message || e));
  process.exitCode = 1;
});
