/* Equations: LaTeX source drawn as MathML and written as Word's OMML from one tree. The source is
   read once; what the module does not know is drawn as typed and listed in `unknown`, so the
   equation dialog can name it. `render` never throws, and both of its outputs are well formed. */
(function (root) {
  'use strict';

  const GREEK = {
    alpha: 'α', beta: 'β', gamma: 'γ', delta: 'δ', epsilon: '\u03F5', varepsilon: '\u03B5', zeta: 'ζ', eta: 'η',
    theta: 'θ', vartheta: 'ϑ', iota: 'ι', kappa: 'κ', lambda: 'λ', mu: 'μ', nu: 'ν', xi: 'ξ', pi: 'π', varpi: 'ϖ',
    rho: 'ρ', varrho: 'ϱ', sigma: 'σ', varsigma: 'ς', tau: 'τ', upsilon: 'υ', phi: '\u03D5', varphi: '\u03C6',
    chi: 'χ', psi: 'ψ', omega: 'ω', Gamma: 'Γ', Delta: 'Δ', Theta: 'Θ', Lambda: 'Λ', Xi: 'Ξ', Pi: 'Π', Sigma: 'Σ',
    Upsilon: 'Υ', Phi: 'Φ', Psi: 'Ψ', Omega: 'Ω'
  };

  const OPERATORS = {
    times: '\u00D7', div: '\u00F7', pm: '\u00B1', mp: '\u2213', cdot: '\u22C5', ast: '\u2217', star: '\u22C6',
    circ: '\u2218', bullet: '\u2219', leq: '\u2264', le: '\u2264', geq: '\u2265', ge: '\u2265', neq: '\u2260',
    ne: '\u2260', approx: '\u2248', equiv: '\u2261', sim: '\u223C', simeq: '\u2243', cong: '\u2245', propto: '\u221D',
    ll: '\u226A', gg: '\u226B', infty: '\u221E', partial: '\u2202', nabla: '\u2207', prime: '\u2032', ldots: '\u2026',
    cdots: '\u22EF', dots: '\u2026', rightarrow: '\u2192', to: '\u2192', leftarrow: '\u2190', gets: '\u2190',
    leftrightarrow: '\u2194', Rightarrow: '\u21D2', Leftarrow: '\u21D0', Leftrightarrow: '\u21D4', implies: '\u27F9',
    iff: '\u27FA', mapsto: '\u21A6', in: '\u2208', notin: '\u2209', ni: '\u220B', subset: '\u2282', supset: '\u2283',
    subseteq: '\u2286', supseteq: '\u2287', cup: '\u222A', cap: '\u2229', emptyset: '\u2205', forall: '\u2200',
    exists: '\u2203', neg: '\u00AC', land: '\u2227', lor: '\u2228', angle: '\u2220', degree: '\u00B0', perp: '\u22A5',
    parallel: '\u2225', mid: '\u2223', langle: '\u27E8', rangle: '\u27E9', lfloor: '\u230A', rfloor: '\u230B',
    lceil: '\u2308', rceil: '\u2309'
  };

  const BIG = {
    sum: '\u2211', prod: '\u220F', coprod: '\u2210', int: '\u222B', iint: '\u222C', iiint: '\u222D', oint: '\u222E',
    bigcup: '\u22C3', bigcap: '\u22C2'
  };
  const INTEGRAL = new Set(['int', 'iint', 'iiint', 'oint']);

  const FUNCTIONS = ['sin', 'cos', 'tan', 'cot', 'sec', 'csc', 'arcsin', 'arccos', 'arctan', 'sinh', 'cosh', 'tanh',
    'log', 'ln', 'lg', 'exp', 'lim', 'max', 'min', 'sup', 'inf', 'det', 'dim', 'ker', 'deg', 'gcd', 'arg', 'Pr', 'mod'];

  const ACCENTS = {
    bar: ['\u00AF', '\u0305'], overline: ['\u00AF', '\u0305'], hat: ['^', '\u0302'], widehat: ['^', '\u0302'],
    tilde: ['~', '\u0303'], widetilde: ['~', '\u0303'], vec: ['\u2192', '\u20D7'], dot: ['\u02D9', '\u0307'],
    ddot: ['\u00A8', '\u0308']
  };
  const STRETCHY_ACCENTS = new Set(['widehat', 'widetilde', 'overline']);

  const SPACES = { ',': 0.1667, ':': 0.2222, ';': 0.2778, ' ': 0.3333, quad: 1, qquad: 2, '!': -0.1667 };

  const MATRICES = {
    matrix: ['', ''], pmatrix: ['(', ')'], bmatrix: ['[', ']'], Bmatrix: ['{', '}'], vmatrix: ['|', '|'],
    Vmatrix: ['\u2016', '\u2016'], cases: ['{', ''], smallmatrix: ['', '']
  };

  const FENCE_CMDS = {
    langle: '\u27E8', rangle: '\u27E9', lfloor: '\u230A', rfloor: '\u230B', lceil: '\u2308', rceil: '\u2309',
    '{': '{', '}': '}', '|': '\u2016', vert: '|', Vert: '\u2016'
  };

  const PRESETS = [
    { name: 'Fraction', tex: '\\frac{a}{b}' },
    { name: 'Power', tex: 'x^{2}' },
    { name: 'Root', tex: '\\sqrt{x}' },
    { name: 'Sum', tex: '\\sum_{i=1}^{n} x_{i}' },
    { name: 'Integral', tex: '\\int_{0}^{T} Q \\, dt' },
    { name: 'Quadratic', tex: 'x = \\frac{-b \\pm \\sqrt{b^{2} - 4ac}}{2a}' },
    { name: 'Mean', tex: '\\bar{x} = \\frac{1}{n} \\sum_{i=1}^{n} x_{i}' },
    { name: 'Manning', tex: 'v = \\frac{1}{n} R^{2/3} S^{1/2}' },
    { name: 'Water balance', tex: '\\Delta S = P - Q - ET' }
  ];

  const own = (table, key) => Object.prototype.hasOwnProperty.call(table, key);

  // ---- tokens --------------------------------------------------------------------------------

  const isLetter = (c) => (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  const isDigit = (c) => c >= '0' && c <= '9';
  const isSpace = (c) => /\s/.test(c);

  function tokenize(src) {
    const s = typeof src === 'string' ? src : (src === undefined || src === null ? '' : String(src));
    const out = [];
    let i = 0;
    while (i < s.length) {
      const c = s[i];
      if (c === '\\') {
        if (i + 1 >= s.length) { i++; continue; }
        let j = i + 1;
        while (j < s.length && isLetter(s[j])) j++;
        if (j === i + 1) j = i + 2;
        out.push({ type: 'cmd', value: s.slice(i + 1, j), at: i, end: j });
        i = j;
      } else if (c === '{' || c === '}' || c === '^' || c === '_' || c === '&') {
        out.push({ type: c, at: i, end: i + 1 });
        i++;
      } else if (isSpace(c)) {
        i++;
      } else if (isDigit(c)) {
        let j = i;
        while (j < s.length && isDigit(s[j])) j++;
        if (s[j] === '.' && isDigit(s[j + 1] || '')) {
          j++;
          while (j < s.length && isDigit(s[j])) j++;
        }
        out.push({ type: 'num', value: s.slice(i, j), at: i, end: j });
        i = j;
      } else if (isLetter(c)) {
        out.push({ type: 'ident', value: c, at: i, end: i + 1 });
        i++;
      } else if (c === "'") {
        out.push({ type: 'op', value: '\u2032', at: i, end: i + 1 });
        i++;
      } else {
        out.push({ type: 'op', value: c, at: i, end: i + 1 });
        i++;
      }
    }
    return out;
  }

  // ---- the tree -------------------------------------------------------------------------------

  const row = (c) => ({ t: 'row', c });
  const isEmptyRow = (n) => n && n.t === 'row' && n.c.length === 0 && !n.bold;

  function parse(tokens, src) {
    const s = typeof src === 'string' ? src : '';
    const toks = Array.isArray(tokens) ? tokens : [];
    const unknown = [];
    let p = 0;
    // Nesting is bounded so a pathological source cannot exhaust the stack.
    let depth = 0;
    const MAX_DEPTH = 200;

    const peek = () => toks[p];
    const isCmd = (t, name) => t && t.type === 'cmd' && t.value === name;

    function sequence(stop) {
      const nodes = [];
      while (p < toks.length) {
        const t = peek();
        if (stop === '}' && t.type === '}') break;
        if (stop === 'right' && isCmd(t, 'right')) break;
        if (stop === 'matrix' && (t.type === '&' || isCmd(t, '\\') || isCmd(t, 'end') || t.type === '}')) break;
        if (!stop && t.type === '}') { p++; continue; }
        const n = scripted();
        if (n && !isEmptyRow(n)) nodes.push(n);
      }
      return nodes;
    }

    function scripted() {
      let base = atom();
      let sub = null;
      let sup = null;
      let scriptedAny = false;
      while (p < toks.length && (peek().type === '_' || peek().type === '^')) {
        const kind = toks[p++].type;
        let arg = p < toks.length ? atom() : null;
        if (!arg) arg = row([]);
        if (kind === '_') sub = arg; else sup = arg;
        scriptedAny = true;
      }
      if (!scriptedAny) return base;
      if (!base) base = row([]);
      if (base.t === 'big') {
        if (sub) base.sub = sub;
        if (sup) base.sup = sup;
        return base;
      }
      return { t: 'scripts', base, sub, sup };
    }

    function rawGroup() {
      const t = peek();
      if (!t) return '';
      if (t.type !== '{') {
        p++;
        return t.value || '';
      }
      let level = 0;
      let k = p;
      for (; k < toks.length; k++) {
        if (toks[k].type === '{') level++;
        else if (toks[k].type === '}') { level--; if (level === 0) break; }
      }
      const from = t.end;
      const to = k < toks.length ? toks[k].at : s.length;
      p = k < toks.length ? k + 1 : toks.length;
      return s.slice(from, to).replace(/\\([{}%$#&_ ])/g, '$1');
    }

    function fenceChar() {
      const t = toks[p++];
      if (!t) return '';
      if (t.type === 'op') return t.value === '.' ? '' : t.value;
      if (t.type === 'cmd' && own(FENCE_CMDS, t.value)) return FENCE_CMDS[t.value];
      return '';
    }

    function matrix(name) {
      const rows = [];
      let cells = [];
      let cell = [];
      const closeCell = () => { cells.push(row(cell)); cell = []; };
      while (p < toks.length) {
        const t = peek();
        if (isCmd(t, 'end')) { p++; rawGroup(); break; }
        if (t.type === '&') { p++; closeCell(); continue; }
        if (isCmd(t, '\\')) { p++; closeCell(); rows.push(cells); cells = []; continue; }
        if (t.type === '}') { p++; continue; }
        const n = scripted();
        if (n && !isEmptyRow(n)) cell.push(n);
      }
      closeCell();
      rows.push(cells);
      const last = rows[rows.length - 1];
      if (rows.length > 1 && last.length === 1 && last[0].c.length === 0) rows.pop();
      if (name === 'aligned') return { t: 'aligned', rows };
      const [open, close] = MATRICES[name];
      return { t: 'matrix', rows, open, close, left: name === 'cases' };
    }

    function atom() {
      const t = peek();
      if (!t) return null;
      if (depth > MAX_DEPTH) { p++; return { t: 'text', v: s.slice(t.at, t.end) }; }
      depth++;
      try {
        return atomAt(t);
      } finally {
        depth--;
      }
    }

    function atomAt(t) {
      switch (t.type) {
        case '{': {
          p++;
          const nodes = sequence('}');
          if (peek() && peek().type === '}') p++;
          return row(nodes);
        }
        case 'num': p++; return { t: 'num', v: t.value };
        case 'ident': p++; return { t: 'id', v: t.value, up: false };
        case 'op': p++; return { t: 'op', v: t.value };
        case '&': p++; return { t: 'space', em: 1 };
        case '}': case '^': case '_': p++; return null;
        default: break;
      }
      p++;
      const name = t.value;
      if (name === 'frac' || name === 'dfrac' || name === 'tfrac' || name === 'binom' || name === 'dbinom' || name === 'tbinom') {
        const n = atom() || row([]);
        const d = atom() || row([]);
        return { t: name.endsWith('binom') ? 'binom' : 'frac', n, d };
      }
      if (name === 'begin') {
        const env = rawGroup().trim();
        if (own(MATRICES, env) || env === 'aligned') return matrix(env);
        const text = '\\begin{' + env + '}';
        unknown.push(text);
        return { t: 'text', v: text };
      }
      if (name === 'end') { rawGroup(); return null; }
      if (name === 'sqrt') {
        let index = null;
        if (peek() && peek().type === 'op' && peek().value === '[') {
          p++;
          const nodes = [];
          while (p < toks.length && !(peek().type === 'op' && peek().value === ']')) {
            const n = scripted();
            if (n && !isEmptyRow(n)) nodes.push(n);
          }
          if (p < toks.length) p++;
          index = row(nodes);
        }
        return { t: 'sqrt', x: atom() || row([]), index };
      }
      if (name === 'text' || name === 'textrm' || name === 'mbox') return { t: 'text', v: rawGroup() };
      if (name === 'mathrm' || name === 'operatorname') return { t: 'id', v: rawGroup(), up: true };
      if (name === 'mathbf' || name === 'mathit') {
        const inner = atom();
        const r = row(inner ? [inner] : []);
        if (name === 'mathbf') r.bold = true;
        return r;
      }
      if (name === 'left') {
        const open = fenceChar();
        const nodes = sequence('right');
        let close = '';
        if (isCmd(peek(), 'right')) { p++; close = fenceChar(); }
        return { t: 'fence', open, close, x: row(nodes) };
      }
      if (name === 'right') return null;
      if (own(ACCENTS, name)) return { t: 'accent', name, x: atom() || row([]) };
      if (own(SPACES, name)) return { t: 'space', em: SPACES[name] };
      if (['{', '}', '|', '%', '$', '#'].includes(name)) return { t: 'op', v: name === '|' ? '\u2016' : name };
      if (name === '\\') return { t: 'space', em: 1 };
      if (own(BIG, name)) return { t: 'big', v: BIG[name], name, sub: null, sup: null };
      if (own(GREEK, name)) return { t: 'id', v: GREEK[name], up: name[0] >= 'A' && name[0] <= 'Z' };
      if (own(OPERATORS, name)) return { t: 'op', v: OPERATORS[name] };
      if (FUNCTIONS.includes(name)) return { t: 'id', v: name, up: true, fn: true };
      unknown.push('\\' + name);
      return { t: 'text', v: '\\' + name };
    }

    let nodes;
    try {
      nodes = sequence(null);
    } catch (e) {
      nodes = [{ t: 'text', v: s }]; // never reached by the rules above; the source stays visible
    }
    return { tree: row(nodes), unknown };
  }

  // ---- MathML ---------------------------------------------------------------------------------

  // Characters XML cannot hold (controls, lone surrogates, U+FFFE and U+FFFF) are shown as U+FFFD.
  const NOT_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?:^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
  const clean = (v) => String(v).replace(NOT_XML, (m) => (m.length === 2 ? m[0] + '\uFFFD' : '\uFFFD'));
  const esc = (v) => clean(v).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  const el = (name, attrs, inner) => '<' + name + (attrs || '') + '>' + (inner || '') + '</' + name + '>';
  const fenceMo = (c) => (c ? el('mo', ' fence="true" stretchy="true"', esc(c)) : '');

  // The engine lays out the children of one row in time that grows with the square of their
  // count, so a long row is drawn as rows of at most ROW_CHUNK, nested as deep as it takes. An
  // operator at the edge of such a piece keeps the form its place in the whole row gives it.
  const ROW_CHUNK = 64;

  function rowInner(nodes, display) {
    const count = nodes.length;
    if (count <= ROW_CHUNK) return nodes.map((x) => mathml(x, display)).join('');
    let parts = nodes.map((x, k) => {
      const edge = k % ROW_CHUNK === 0 || k % ROW_CHUNK === ROW_CHUNK - 1 || k === count - 1;
      if (!edge || !x || x.t !== 'op') return mathml(x, display);
      return el('mo', ' form="' + (k === 0 ? 'prefix' : k === count - 1 ? 'postfix' : 'infix') + '"', esc(x.v));
    });
    while (parts.length > ROW_CHUNK) {
      const grouped = [];
      for (let k = 0; k < parts.length; k += ROW_CHUNK) grouped.push('<mrow>' + parts.slice(k, k + ROW_CHUNK).join('') + '</mrow>');
      parts = grouped;
    }
    return parts.join('');
  }

  function mathml(n, display) {
    if (!n) return '<mrow></mrow>';
    switch (n.t) {
      case 'row': {
        const inner = rowInner(n.c, display);
        return n.bold ? el('mstyle', ' mathvariant="bold"', inner) : el('mrow', '', inner);
      }
      case 'id': return el('mi', n.up || n.v.length > 1 ? ' mathvariant="normal"' : '', esc(n.v));
      case 'num': return el('mn', '', esc(n.v));
      case 'op': return el('mo', '', esc(n.v));
      case 'text': return el('mtext', '', esc(n.v));
      case 'space': return '<mspace width="' + n.em + 'em"></mspace>';
      case 'frac': return el('mfrac', '', mathml(n.n, display) + mathml(n.d, display));
      case 'binom':
        return el('mrow', '', fenceMo('(') + el('mfrac', ' linethickness="0"', mathml(n.n, display) + mathml(n.d, display)) + fenceMo(')'));
      case 'matrix': {
        const table = el('mtable', n.left ? ' columnalign="left"' : '',
          n.rows.map((r) => el('mtr', '', r.map((c) => el('mtd', '', mathml(c, display))).join(''))).join(''));
        if (!n.open && !n.close) return table;
        return el('mrow', '', fenceMo(n.open) + table + fenceMo(n.close));
      }
      case 'aligned': {
        const paired = n.rows.some((r) => r.length >= 2);
        const rows = n.rows.map((r) => el('mtr', '', r.map((c, k) => {
          const align = !paired ? '-webkit-center' : (k % 2 === 0 ? '-webkit-right' : '-webkit-left');
          const pad = k >= 2 && k % 2 === 0 ? '1em' : '0';
          const inner = c.t === 'row' && !c.bold ? c.c.map((x) => mathml(x, display)).join('') : mathml(c, display);
          return el('mtd', ' style="text-align:' + align + ';padding-left:' + pad + ';padding-right:0"', inner);
        }).join(''))).join('');
        return el('mtable', ' displaystyle="' + (display ? 'true' : 'false') + '"', rows);
      }
      case 'sqrt':
        return n.index ? el('mroot', '', mathml(n.x, display) + mathml(n.index, display)) : el('msqrt', '', mathml(n.x, display));
      case 'scripts': {
        const b = mathml(n.base, display);
        if (n.sub && n.sup) return el('msubsup', '', b + mathml(n.sub, display) + mathml(n.sup, display));
        if (n.sub) return el('msub', '', b + mathml(n.sub, display));
        return el('msup', '', b + mathml(n.sup, display));
      }
      case 'big': {
        const over = display && !INTEGRAL.has(n.name);
        const mo = el('mo', ' largeop="true" movablelimits="' + (over ? 'false' : 'true') + '"', esc(n.v));
        if (!n.sub && !n.sup) return mo;
        const sub = n.sub ? mathml(n.sub, display) : '';
        const sup = n.sup ? mathml(n.sup, display) : '';
        if (over) {
          if (n.sub && n.sup) return el('munderover', '', mo + sub + sup);
          return n.sub ? el('munder', '', mo + sub) : el('mover', '', mo + sup);
        }
        if (n.sub && n.sup) return el('msubsup', '', mo + sub + sup);
        return n.sub ? el('msub', '', mo + sub) : el('msup', '', mo + sup);
      }
      case 'accent':
        return el('mover', ' accent="true"', mathml(n.x, display) +
          el('mo', ' stretchy="' + (STRETCHY_ACCENTS.has(n.name) ? 'true' : 'false') + '"', esc(ACCENTS[n.name][0])));
      case 'fence': return el('mrow', '', fenceMo(n.open) + mathml(n.x, display) + fenceMo(n.close));
      default: return '<mrow></mrow>';
    }
  }

  // ---- OMML -----------------------------------------------------------------------------------

  const val = (name, v) => '<' + name + ' m:val="' + esc(v) + '"/>';
  const run = (text, upright) => '<m:r>' + (upright ? '<m:rPr><m:sty m:val="p"/></m:rPr>' : '') +
    '<m:t xml:space="preserve">' + esc(text) + '</m:t></m:r>';
  const arg = (name, inner) => '<' + name + '>' + (inner || '') + '</' + name + '>';
  const delimiter = (open, close, inner) =>
    '<m:d><m:dPr>' + val('m:begChr', open) + val('m:endChr', close) + '</m:dPr>' + arg('m:e', inner) + '</m:d>';

  function rowOmml(nodes) {
    let out = '';
    for (let k = 0; k < nodes.length; k++) {
      const n = nodes[k];
      if (n.t === 'big') {
        const next = nodes[k + 1];
        if (next && next.t !== 'op') {
          out += bigOmml(n, omml(next));
          k++;
          continue;
        }
        out += bigOmml(n, '');
        continue;
      }
      out += omml(n);
    }
    return out;
  }

  function bigOmml(n, operand) {
    return '<m:nary><m:naryPr>' + val('m:chr', n.v) + val('m:limLoc', INTEGRAL.has(n.name) ? 'subSup' : 'undOvr') +
      (n.sub ? '' : val('m:subHide', '1')) + (n.sup ? '' : val('m:supHide', '1')) + '</m:naryPr>' +
      arg('m:sub', n.sub ? omml(n.sub) : '') + arg('m:sup', n.sup ? omml(n.sup) : '') + arg('m:e', operand) + '</m:nary>';
  }

  // An alignment point on a cell's first run, or a run of its own before the cell.
  function alignedCell(cellOmml) {
    if (cellOmml.startsWith('<m:r><m:rPr>')) return '<m:r><m:rPr>' + cellOmml.slice(12).replace('</m:rPr>', '<m:aln/></m:rPr>');
    if (cellOmml.startsWith('<m:r>')) return '<m:r><m:rPr><m:aln/></m:rPr>' + cellOmml.slice(5);
    return '<m:r><m:rPr><m:aln/></m:rPr><m:t></m:t></m:r>' + cellOmml;
  }

  function omml(n) {
    if (!n) return '';
    switch (n.t) {
      case 'row': return rowOmml(n.c);
      case 'id': return run(n.v, n.up || n.v.length > 1);
      case 'num': case 'op': return run(n.v, true);
      case 'text': return '<m:r><m:rPr><m:nor/></m:rPr><m:t xml:space="preserve">' + esc(n.v) + '</m:t></m:r>';
      case 'space': return n.em > 0 ? run(n.em >= 1 ? '\u2003' : '\u2009', true) : '';
      case 'frac': return '<m:f>' + arg('m:num', omml(n.n)) + arg('m:den', omml(n.d)) + '</m:f>';
      case 'binom':
        return delimiter('(', ')', '<m:f><m:fPr>' + val('m:type', 'noBar') + '</m:fPr>' + arg('m:num', omml(n.n)) +
          arg('m:den', omml(n.d)) + '</m:f>');
      case 'matrix': {
        const cols = n.rows.reduce((most, r) => Math.max(most, r.length), 1);
        if (n.left && cols === 1) {
          return delimiter('{', '', '<m:eqArr>' + n.rows.map((r) => arg('m:e', r[0] ? omml(r[0]) : '')).join('') + '</m:eqArr>');
        }
        const m = '<m:m><m:mPr><m:mcs><m:mc><m:mcPr>' + val('m:count', String(cols)) +
          val('m:mcJc', n.left ? 'left' : 'center') + '</m:mcPr></m:mc></m:mcs></m:mPr>' +
          n.rows.map((r) => {
            let cells = '';
            for (let k = 0; k < cols; k++) cells += arg('m:e', r[k] ? omml(r[k]) : '');
            return arg('m:mr', cells);
          }).join('') + '</m:m>';
        if (!n.open && !n.close) return m;
        return delimiter(n.open, n.close, m);
      }
      case 'aligned':
        return '<m:eqArr>' + n.rows.map((r) => arg('m:e', r.map((c, k) => (k === 0 ? omml(c) : alignedCell(omml(c)))).join(''))).join('') + '</m:eqArr>';
      case 'sqrt':
        if (n.index) return '<m:rad>' + arg('m:deg', omml(n.index)) + arg('m:e', omml(n.x)) + '</m:rad>';
        return '<m:rad><m:radPr>' + val('m:degHide', '1') + '</m:radPr><m:deg/>' + arg('m:e', omml(n.x)) + '</m:rad>';
      case 'scripts': {
        const e = arg('m:e', omml(n.base));
        if (n.sub && n.sup) return '<m:sSubSup>' + e + arg('m:sub', omml(n.sub)) + arg('m:sup', omml(n.sup)) + '</m:sSubSup>';
        if (n.sub) return '<m:sSub>' + e + arg('m:sub', omml(n.sub)) + '</m:sSub>';
        return '<m:sSup>' + e + arg('m:sup', omml(n.sup)) + '</m:sSup>';
      }
      case 'big': return bigOmml(n, '');
      case 'accent': return '<m:acc><m:accPr>' + val('m:chr', ACCENTS[n.name][1]) + '</m:accPr>' + arg('m:e', omml(n.x)) + '</m:acc>';
      case 'fence': return delimiter(n.open, n.close, omml(n.x));
      default: return '';
    }
  }

  // ---- render ---------------------------------------------------------------------------------

  function render(src, options) {
    const text = typeof src === 'string' ? src : (src === undefined || src === null ? '' : String(src));
    const display = !(options && options.display === false);
    try {
      const parsed = parse(tokenize(text), text);
      return {
        mathml: '<math xmlns="http://www.w3.org/1998/Math/MathML" display="' + (display ? 'block' : 'inline') + '">' +
          mathml(parsed.tree, display) + '</math>',
        omml: '<m:oMath>' + omml(parsed.tree) + '</m:oMath>',
        unknown: parsed.unknown
      };
    } catch (e) {
      // Never reached by the rules above (a stack limit at most): the source is shown as typed.
      return {
        mathml: '<math xmlns="http://www.w3.org/1998/Math/MathML" display="' + (display ? 'block' : 'inline') + '"><mtext>' +
          esc(text) + '</mtext></math>',
        omml: '<m:oMath><m:r><m:rPr><m:nor/></m:rPr><m:t xml:space="preserve">' + esc(text) + '</m:t></m:r></m:oMath>',
        unknown: []
      };
    }
  }

  const Equations = Object.freeze({ render, tokenize, parse, PRESETS, GREEK, OPERATORS });
  if (typeof module === 'object' && module.exports) module.exports = Equations;
  else root.Equations = Equations;
})(typeof window !== 'undefined' ? window : globalThis);
