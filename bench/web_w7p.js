// `w7p convert [OPTIONS...] IN OUT` in the page's module under node, as the page runs it
// (w7p_runner.js): IN read into the module's memory, OUT written from it. For bench/run.
// Usage: node web_w7p.js MODULE IN OUT [OPTIONS...]
'use strict';
const fs = require('fs');
const path = require('path');
const { run } = require('../web/w7p_runner.js');

const [modulePath, input, output, ...options] = process.argv.slice(2);
if (!output) {
  console.error('usage: node web_w7p.js MODULE IN OUT [OPTIONS...]');
  process.exit(2);
}
(async () => {
  const name = path.basename(input);
  const out = 'out/' + path.basename(output);
  const r = await run(require(path.resolve(modulePath)), ['convert', ...options, name, out],
                      { [name]: fs.readFileSync(input) }, { outputs: [out] });
  process.stderr.write(r.stderr);
  if (r.files[out]) fs.writeFileSync(output, r.files[out]);
  process.exitCode = r.status;
})();
