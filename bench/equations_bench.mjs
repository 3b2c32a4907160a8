// Equations.render over 2,000 equation sources in node, beside pandoc turning the same
// sources (one document of display equations) into HTML with MathML. Median of 5 runs
// each; say the load (`uptime`) beside the figures.
//   node bench/equations_bench.mjs
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));
const E = require(path.join(here, '..', 'web', 'equations.js'));

const base = E.PRESETS.map((p) => p.tex).concat([
  '\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}', '\\begin{aligned} a &= b + c \\\\ d &= e \\end{aligned}',
  '\\left( \\frac{\\alpha}{\\beta} \\right)^{2}', '\\int_{0}^{\\infty} e^{-x^{2}} \\, dx = \\frac{\\sqrt{\\pi}}{2}',
  '\\sum_{k=0}^{n} \\binom{n}{k} x^{k} y^{n-k}', '\\hat{\\theta} = \\arg\\max_{\\theta} L(\\theta)']);
const sources = Array.from({ length: 2000 }, (_, i) => base[i % base.length]);

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const time = (fn) => { const t = process.hrtime.bigint(); fn(); return Number(process.hrtime.bigint() - t) / 1e6; };

const ours = [];
for (let k = 0; k < 5; k++) ours.push(time(() => { for (const s of sources) E.render(s); }));
const doc = sources.map((s) => '$$' + s + '$$').join('\n\n');
const theirs = [];
for (let k = 0; k < 5; k++) theirs.push(time(() => execFileSync('pandoc', ['-f', 'latex', '-t', 'html', '--mathml'], { input: doc })));
const load = execFileSync('uptime').toString().trim();
console.log(`Equations.render, 2000 sources: ${median(ours).toFixed(1)} ms (median of 5)`);
console.log(`pandoc -f latex -t html --mathml, same sources: ${median(theirs).toFixed(1)} ms (median of 5)`);
console.log(`ratio: ${(median(theirs) / median(ours)).toFixed(1)}x; load: ${load}`);
