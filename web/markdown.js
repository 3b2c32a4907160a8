/* TavlenMarkdown: Markdown in and out through the interchange model. Writes a Document record as
   Markdown, reads Markdown into Block records and a minimal Document, and names what an export of
   a given document cannot carry. Pure: no DOM, so node runs it as it is. */
(function (root) {
  'use strict';

  const UNTITLED = 'Untitled document';

  const STYLE_TO_HASHES = Object.freeze({
    Title: '#', Heading1: '#', Heading2: '##', Heading3: '###', Heading4: '####', Heading5: '#####', Heading6: '######',
  });

  // Marks written as delimiters, outermost first.
  const WRAPPERS = Object.freeze([
    { mark: 'link', open: () => '[', close: (r) => '](' + linkTarget(r.link) + ')' },
    { mark: 'b', open: () => '**', close: () => '**' },
    { mark: 'i', open: () => '*', close: () => '*' },
    { mark: 'strike', open: () => '~~', close: () => '~~' },
  ]);

  // The reader's emphasis tokens, longest first at each position.
  const EMPHASIS = Object.freeze([['~~', 'strike'], ['***', 'b'], ['**', 'b'], ['__', 'b'], ['*', 'i'], ['_', 'i']]);

  // Only web, mail, phone, in-document and picture-data addresses become links; anything else stays text.
  const SAFE_LINK = /^(https?:|mailto:|tel:|#|data:image\/)/i;
  const RUNS_CODE = /^\s*(javascript|vbscript|data):/i;

  const MARKS = Object.freeze(['b', 'i', 'u', 'strike', 'sup', 'sub', 'mono', 'link']);

  // A table's rule line: white space, ":", "|" and "-" only, with at least one "-".
  const TABLE_RULE = /^[\s:|-]*-[\s:|-]*$/;

  const ESCAPABLE = '\\`*_{}[]()#+-.!|~>';

  const DEFAULT_PAGE = Object.freeze({ widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25], landscape: false });

  function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function list(v) { return Array.isArray(v) ? v : []; }
  function str(v) { return typeof v === 'string' ? v : ''; }
  function runsText(runs) { return list(runs).map((r) => (isObject(r) ? str(r.text) : '')).join(''); }

  // ---- writing ---------------------------------------------------------------------------------

  function withoutHidden(value) {
    if (Array.isArray(value)) {
      return value.filter((v) => !(isObject(v) && v.hidden === true && 'text' in v)).map(withoutHidden);
    }
    if (isObject(value)) {
      const out = {};
      for (const k of Object.keys(value)) out[k] = withoutHidden(value[k]);
      return out;
    }
    return value;
  }

  function escapeText(text) {
    return str(text).replace(/[\\`*_[\]]/g, '\\$&').replace(/\r\n?|\n/g, ' ');
  }

  // Once per block, at the start of a paragraph's text: what would otherwise open a block.
  function escapeLineStart(text) {
    let m = /^(\s*)([#>|])/.exec(text);
    if (m) return m[1] + '\\' + text.slice(m[1].length);
    m = /^(\s*)([-+])(?=\s)/.exec(text);
    if (m) return m[1] + '\\' + text.slice(m[1].length);
    m = /^(\s*\d+)([.)])(?=\s)/.exec(text);
    if (m) return m[1] + '\\' + text.slice(m[1].length);
    return text;
  }

  function longestRun(text, ch) {
    let best = 0;
    let n = 0;
    for (const c of text) {
      n = c === ch ? n + 1 : 0;
      if (n > best) best = n;
    }
    return best;
  }

  function codeSpan(text) {
    const fence = '`'.repeat(longestRun(text, '`') + 1);
    const pad = text === '' || !text.trim() || text.startsWith('`') || text.endsWith('`');
    return pad ? fence + ' ' + text + ' ' + fence : fence + text + fence;
  }

  function linkTarget(link) { return str(link).replace(/\(/g, '%28').replace(/\)/g, '%29'); }

  function hasMark(run, mark) { return mark === 'link' ? str(run.link) !== '' : !!run[mark]; }
  function sameMark(a, b, mark) { return mark === 'link' ? str(a.link) === str(b.link) : !!a[mark] === !!b[mark]; }

  function writeRuns(runs, open) {
    const rs = list(runs).filter((r) => isObject(r) && (r.br || str(r.text) !== '' || str(r.math) !== ''));
    let out = '';
    let i = 0;
    while (i < rs.length) {
      const r = rs[i];
      if (r.br) { out += '  \n'; i++; continue; }
      if (str(r.math)) { out += '$' + r.math + '$'; i++; continue; }
      const w = WRAPPERS.find((x) => hasMark(r, x.mark) && !open.includes(x.mark));
      if (!w) { out += r.mono ? codeSpan(str(r.text)) : escapeText(r.text); i++; continue; }
      let j = i + 1;
      while (j < rs.length && !rs[j].br && hasMark(rs[j], w.mark) && sameMark(rs[j], r, w.mark)) j++;
      const inner = writeRuns(rs.slice(i, j), open.concat(w.mark));
      const lead = /^\s*/.exec(inner)[0];
      const rest = inner.slice(lead.length);
      const trail = /\s*$/.exec(rest)[0];
      const core = rest.slice(0, rest.length - trail.length);
      out += core ? lead + w.open(r) + core + w.close(r) + trail : inner;
      i = j;
    }
    return out;
  }

  function listLines(block) {
    const ordered = !!block.ordered;
    const start = Number(block.start);
    const first = ordered && Number.isFinite(start) && start > 1 ? Math.floor(start) : 1;
    const counters = [];
    return list(block.items).filter(isObject).map((item) => {
      const raw = Math.floor(Number(item.level));
      const level = Number.isFinite(raw) ? Math.min(8, Math.max(0, raw)) : 0;
      counters.length = level + 1;
      counters[level] = counters[level] === undefined ? (level === 0 ? first : 1) : counters[level] + 1;
      const indent = ' '.repeat(level * (ordered ? 3 : 2));
      return indent + (ordered ? counters[level] + '. ' : '- ') + writeRuns(item.runs, []);
    }).join('\n');
  }

  // A cell's inline content: its runs, or a line per block inside it.
  function cellRuns(cell) {
    const blocks = list(cell.blocks).filter(isObject);
    if (!blocks.length) return list(cell.runs);
    const lines = [];
    for (const b of blocks) {
      if (b.kind === 'list') {
        for (const item of list(b.items)) if (isObject(item)) lines.push([{ text: '- ' }].concat(list(item.runs)));
      } else if (b.kind === 'table') {
        for (const row of list(b.head).concat(list(b.rows))) {
          const line = [];
          list(row).filter(isObject).forEach((c, k) => { if (k) line.push({ text: ' | ' }); line.push(...cellRuns(c)); });
          lines.push(line);
        }
      } else {
        lines.push(list(b.runs));
      }
    }
    const out = [];
    lines.forEach((l, k) => { if (k) out.push({ br: true }); out.push(...l); });
    return out;
  }

  function tableText(block) {
    const header = list(list(block.head)[0]).filter(isObject);
    const rows = list(block.rows).map((r) => list(r).filter(isObject));
    const width = Math.max(1, header.length, ...rows.map((r) => r.length));
    // A break ends a table row in Markdown, so a cell's lines meet with a space.
    const cell = (c) => (c ? writeRuns(cellRuns(c), []).replace(/ {2}\n/g, ' ').replace(/\|/g, '\\|') : '');
    const row = (cells) => {
      const out = [];
      for (let k = 0; k < width; k++) out.push(cell(cells[k]));
      return '| ' + out.join(' | ') + ' |';
    };
    const alignFrom = header.length ? header : (rows[0] || []);
    const rule = [];
    for (let k = 0; k < width; k++) {
      const a = alignFrom[k] ? alignFrom[k].align : '';
      rule.push(a === 'center' ? ':---:' : a === 'right' ? '---:' : '---');
    }
    return [row(header), '| ' + rule.join(' | ') + ' |'].concat(rows.map(row)).join('\n');
  }

  function codeBlock(runs) {
    const text = list(runs).filter(isObject).map((r) => (r.br ? '\n' : str(r.text))).join('');
    // A longer fence keeps a line of three backticks inside the code from closing it.
    const fence = '`'.repeat(Math.max(3, longestRun(text, '`') + 1));
    return fence + '\n' + text + '\n' + fence;
  }

  function paragraph(block) {
    const style = str(block.style);
    if (style === 'Code') return codeBlock(block.runs);
    const text = escapeLineStart(writeRuns(block.runs, []));
    if (!text.trim()) return '';
    if (Object.prototype.hasOwnProperty.call(STYLE_TO_HASHES, style)) return STYLE_TO_HASHES[style] + ' ' + text;
    if (style === 'Quote') return '> ' + text;
    if (style === 'Caption') return '*' + text + '*';
    if (style === 'Subtitle') return '## ' + text;
    return text;
  }

  function writeBlock(block) {
    if (!isObject(block)) return '';
    switch (block.kind) {
      case 'pagebreak': case 'rule': return '---';
      case 'textbox': case 'columns': return list(block.blocks).map(writeBlock).join('\n\n');
      case 'equation': return '$$\n' + str(block.tex) + '\n$$';
      case 'image': return '![' + escapeText(block.alt) + '](data:' + (str(block.mime) || 'image/png') + ';base64,' + str(block.data) + ')';
      case 'list': return listLines(block);
      case 'table': return tableText(block);
      default: return paragraph(block);
    }
  }

  function toMarkdown(model) {
    const m = withoutHidden(isObject(model) ? model : {});
    const blocks = list(m.blocks);
    const pieces = [];
    const title = str(m.title).trim();
    if (title && title !== UNTITLED) {
      const first = blocks[0];
      const opening = isObject(first) && first.kind === 'p' && (first.style === 'Title' || first.style === 'Heading1')
        ? runsText(first.runs).trim() : null;
      if (opening !== title) pieces.push('# ' + escapeText(title));
    }
    for (const b of blocks) pieces.push(writeBlock(b));
    return pieces.join('\n\n').replace(/\n{3,}/g, '\n\n').replace(/\n+$/, '').replace(/^\n+/, '') + '\n';
  }

  // ---- losses ----------------------------------------------------------------------------------

  function exportLosses(model) {
    const m = isObject(model) ? model : {};
    const blocks = list(m.blocks).filter(isObject);
    const runs = [];
    let cellBlocks = false;
    for (const b of blocks) {
      runs.push(...list(b.runs));
      for (const item of list(b.items)) if (isObject(item)) runs.push(...list(item.runs));
      for (const row of list(b.head).concat(list(b.rows))) {
        for (const c of list(row)) {
          if (!isObject(c)) continue;
          if (list(c.blocks).length) cellBlocks = true;
          runs.push(...cellRuns(c));
        }
      }
    }
    const rs = runs.filter(isObject);
    const anyRun = (f) => rs.some(f);
    const anyBlock = (f) => blocks.some(f);
    const style = (s) => anyBlock((b) => b.kind === 'p' && b.style === s);
    const author = str(m.author);
    const out = [];
    const say = (cond, sentence) => { if (cond) out.push(sentence); };
    say(anyRun((r) => str(r.color) || str(r.highlight)), 'Text and highlight colours');
    say(anyRun((r) => Number(r.sizePt) > 0 || str(r.font)), 'Font choices and point sizes');
    say(anyRun((r) => r.u), 'Underline, which markdown cannot express');
    say(anyRun((r) => r.sup || r.sub), 'Superscript and subscript');
    say(anyBlock((b) => str(b.align)), 'Paragraph alignment');
    say(anyBlock((b) => Number(b.indentEm) > 0), 'Indents');
    say(anyBlock((b) => b.kind === 'pagebreak'), 'Page breaks, written as a rule');
    say(style('Title') && style('Heading1'), 'The difference between the title and a level 1 heading');
    say(style('Subtitle'), 'The subtitle style, written as a level 2 heading');
    say(style('Caption'), 'Captions, written as italic text');
    say(str(m.header) || str(m.footer), 'The header and footer');
    say(cellBlocks, 'Lists and tables inside table cells, written as lines of the cell');
    say(author, 'The author, "' + author + '", which markdown has nowhere to put');
    say(m.pageNumbers === true, 'Page numbering, since markdown has no pages to number');
    say(anyBlock((b) => b.kind === 'image' && (Number(b.widthPx) > 0 || Number(b.heightPx) > 0)),
      'The size of a picture somebody resized: markdown has no size, so it returns at its natural size');
    say(anyBlock((b) => b.keepNext || b.keepTogether), 'Keep-with-next and keep-together, which matter when this is turned back into pages');
    out.push('Page size, margins and orientation');
    return out;
  }

  // ---- reading inline --------------------------------------------------------------------------

  // A link at `at` ("[" label "](" target ")"): its label, target and where it ends; else null.
  function parseLink(text, at) {
    if (text[at] !== '[') return null;
    let depth = 0;
    let i = at;
    for (; i < text.length; i++) {
      const c = text[i];
      if (c === '\\') { i++; continue; }
      if (c === '[') depth++;
      else if (c === ']' && --depth === 0) break;
    }
    if (i >= text.length || text[i + 1] !== '(') return null;
    const label = text.slice(at + 1, i);
    let j = i + 2;
    depth = 1;
    for (; j < text.length; j++) {
      if (text[j] === '(') depth++;
      else if (text[j] === ')' && --depth === 0) break;
    }
    if (j >= text.length) return null;
    return { label, target: text.slice(i + 2, j).trim(), end: j + 1 };
  }

  function unescape(text) {
    return text.replace(/\\(.)/g, (whole, c) => (ESCAPABLE.includes(c) ? c : whole));
  }

  function closingToken(text, token, from) {
    for (let j = from; j < text.length; j++) {
      if (text[j] === '\\') { j++; continue; }
      if (text.startsWith(token, j)) return j;
    }
    return -1;
  }

  const WORD_CHAR = /[\p{L}\p{N}_]/u;

  function scan(text, marks, counts) {
    const out = [];
    let buf = '';
    const flush = () => { if (buf) { out.push(Object.assign({ text: buf }, marks)); buf = ''; } };
    let i = 0;
    while (i < text.length) {
      const c = text[i];
      if (c === '\\' && i + 1 < text.length && ESCAPABLE.includes(text[i + 1])) { buf += text[i + 1]; i += 2; continue; }
      if (c === '`') {
        let n = 1;
        while (text[i + n] === '`') n++;
        const fence = '`'.repeat(n);
        const close = text.indexOf(fence, i + n);
        if (close < 0) { buf += fence; i += n; continue; }
        let inner = text.slice(i + n, close);
        if (inner.length >= 2 && inner.startsWith(' ') && inner.endsWith(' ') && inner.trim()) inner = inner.slice(1, -1);
        flush();
        out.push(Object.assign({}, marks, { text: inner, mono: true }));
        i = close + n;
        continue;
      }
      if (c === '!' && text[i + 1] === '[') {
        const l = parseLink(text, i + 1);
        if (l) { buf += unescape(l.label); i = l.end; continue; }
      }
      if (c === '[') {
        const l = parseLink(text, i);
        if (l) {
          if (SAFE_LINK.test(l.target)) {
            flush();
            for (const r of scan(l.label, marks, counts)) out.push(Object.assign(r, { link: l.target }));
          } else {
            if (counts) { const k = RUNS_CODE.test(l.target) ? 'unsafeLinks' : 'droppedLinks'; counts[k] = (counts[k] || 0) + 1; }
            buf += text.slice(i, l.end);
          }
          i = l.end;
          continue;
        }
      }
      const tok = EMPHASIS.find(([t]) => text.startsWith(t, i));
      if (tok) {
        const [t, mark] = tok;
        const afterWord = t[0] === '_' && i > 0 && WORD_CHAR.test(text[i - 1]);
        const close = afterWord || i + t.length >= text.length ? -1 : closingToken(text, t, i + t.length);
        if (close > i + t.length) {
          flush();
          out.push(...scan(text.slice(i + t.length, close), Object.assign({}, marks, { [mark]: true }), counts));
          i = close + t.length;
          continue;
        }
        buf += t;
        i += t.length;
        continue;
      }
      buf += c;
      i++;
    }
    flush();
    return out;
  }

  function mergeRuns(runs) {
    const out = [];
    const same = (a, b) => MARKS.every((k) => (k === 'link' ? str(a[k]) === str(b[k]) : !!a[k] === !!b[k]));
    for (const r of list(runs)) {
      if (!isObject(r)) continue;
      const prev = out[out.length - 1];
      if (prev && !prev.br && !r.br && same(prev, r)) { prev.text = str(prev.text) + str(r.text); continue; }
      out.push(Object.assign({}, r));
    }
    return out.filter((r) => r.br || str(r.text) !== '');
  }

  function inlineRuns(text, counts) { return mergeRuns(scan(String(text == null ? '' : text), {}, counts)); }

  // ---- reading blocks --------------------------------------------------------------------------

  const FENCE = /^\s*(`{3,}|~{3,})/;
  const INDENTED = /^( {4}|\t)/;
  const HEADING = /^(#{1,6})\s+(.*)$/;
  const HEADING_LOOSE = /^\s*#{1,6}\s/;
  const THEMATIC = /^\s*([*_-])\s*\1\s*\1[\s*_-]*$/;
  const QUOTE = /^\s*>/;
  const ITEM = /^\s*([-*+]|\d{1,9}[.)])\s+(.*)$/;

  function withoutClosingHashes(text) { return str(text).replace(/\s+#+\s*$/, ''); }

  function withoutClosingBar(text) {
    const t = str(text).replace(/\s+$/, '');
    return t.endsWith('|') && !t.endsWith('\\|') ? t.slice(0, -1) : t;
  }

  function splitRow(line) {
    const s = withoutClosingBar(str(line).replace(/^\s*\|?/, ''));
    const cells = [];
    let cur = '';
    for (let i = 0; i < s.length; i++) {
      if (s[i] === '|' && s[i - 1] !== '\\') { cells.push(cur.trim()); cur = ''; } else cur += s[i];
    }
    cells.push(cur.trim());
    return cells;
  }

  function tableStarts(lines, i) {
    return lines[i].includes('|') && i + 1 < lines.length && TABLE_RULE.test(lines[i + 1]);
  }

  function startsBlock(lines, i) {
    const l = lines[i];
    return HEADING_LOOSE.test(l) || FENCE.test(l) || QUOTE.test(l) || ITEM.test(l) || THEMATIC.test(l) || tableStarts(lines, i);
  }

  function codeRuns(lines) {
    const runs = [];
    lines.forEach((l, k) => {
      if (k) runs.push({ br: true });
      if (l) runs.push({ text: l, mono: true });
    });
    return runs;
  }

  function paragraphRuns(lines, counts) {
    const runs = [];
    lines.forEach((line, k) => {
      const text = (k ? line.replace(/^\s+/, '') : line).replace(/\s+$/, '');
      if (k) runs.push(/\s{2,}$/.test(lines[k - 1]) ? { br: true } : { text: ' ' });
      runs.push(...scan(text, {}, counts));
    });
    return mergeRuns(runs);
  }

  const DATA_PICTURE = /^data:([^;,\s]+);base64,([A-Za-z0-9+/=]*)$/i;

  function pictureLine(line) {
    const t = line.trim();
    if (!t.startsWith('![')) return null;
    const l = parseLink(t, 1);
    if (!l || l.end !== t.length) return null;
    const m = DATA_PICTURE.exec(l.target);
    return m ? { kind: 'image', mime: m[1].toLowerCase(), data: m[2], alt: unescape(l.label) } : null;
  }

  function fromMarkdown(text, counts) {
    const lines = String(text == null ? '' : text).replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n').split('\n');
    const blocks = [];
    const blank = (l) => !l.trim();
    let i = 0;
    while (i < lines.length) {
      const line = lines[i];
      if (blank(line)) { i++; continue; }
      let m = FENCE.exec(line);
      if (m) {
        const close = m[1][0].repeat(3);
        const body = [];
        i++;
        while (i < lines.length && !lines[i].trim().startsWith(close)) body.push(lines[i++]);
        i++;
        blocks.push({ kind: 'p', style: 'Code', runs: codeRuns(body) });
        continue;
      }
      if (INDENTED.test(line)) {
        const body = [];
        while (i < lines.length && (INDENTED.test(lines[i]) || blank(lines[i]))) body.push(lines[i++].replace(INDENTED, ''));
        while (body.length && blank(body[body.length - 1])) body.pop();
        blocks.push({ kind: 'p', style: 'Code', runs: codeRuns(body) });
        continue;
      }
      m = HEADING.exec(line);
      if (m) {
        blocks.push({ kind: 'p', style: 'Heading' + m[1].length, runs: inlineRuns(withoutClosingHashes(m[2]).trim(), counts) });
        i++;
        continue;
      }
      if (THEMATIC.test(line)) { blocks.push({ kind: 'rule' }); i++; continue; }
      const picture = pictureLine(line);
      if (picture) { blocks.push(picture); i++; continue; }
      if (QUOTE.test(line)) {
        const parts = [];
        while (i < lines.length && QUOTE.test(lines[i])) parts.push(lines[i++].replace(/^\s*>\s?/, ''));
        blocks.push({ kind: 'p', style: 'Quote', runs: inlineRuns(parts.join(' ').trim(), counts) });
        continue;
      }
      if (tableStarts(lines, i)) {
        const aligns = splitRow(lines[i + 1]).map((c) => (/^:-+:$/.test(c) ? 'center' : /^-+:$/.test(c) ? 'right' : ''));
        const head = [splitRow(line).map((c, k) => {
          const cell = { runs: inlineRuns(c, counts) };
          if (aligns[k]) cell.align = aligns[k];
          return cell;
        })];
        i += 2;
        const rows = [];
        while (i < lines.length && !blank(lines[i]) && lines[i].includes('|')) {
          rows.push(splitRow(lines[i++]).map((c) => ({ runs: inlineRuns(c, counts) })));
        }
        blocks.push({ kind: 'table', head, rows });
        continue;
      }
      m = ITEM.exec(line);
      if (m) {
        const numbered = /\d/.test(m[1]);
        const items = [];
        const start = numbered ? parseInt(m[1], 10) : 0;
        while (i < lines.length) {
          const im = ITEM.exec(lines[i]);
          if (!im || /\d/.test(im[1]) !== numbered) break;
          items.push({ runs: inlineRuns(im[2].replace(/\s+$/, ''), counts), level: 0 });
          i++;
        }
        const block = { kind: 'list', ordered: numbered, items };
        if (numbered && start > 1) block.start = start;
        blocks.push(block);
        continue;
      }
      const body = [line];
      i++;
      if (!startsBlock(lines, i - 1)) {
        while (i < lines.length && !blank(lines[i]) && !startsBlock(lines, i)) body.push(lines[i++]);
      }
      blocks.push({ kind: 'p', style: 'Body', runs: paragraphRuns(body, counts) });
    }
    return blocks;
  }

  // `counts`, when given, is told how many links were left as text: `unsafeLinks` those that would
  // run code, `droppedLinks` those to other places.
  function modelFromMarkdown(text, title, counts) {
    const blocks = fromMarkdown(text, counts);
    let t = typeof title === 'string' ? title.trim() : '';
    const first = blocks[0];
    if (!t && first && first.kind === 'p' && first.style === 'Heading1') t = runsText(first.runs).trim();
    return {
      title: t || UNTITLED,
      author: '',
      page: { widthMm: DEFAULT_PAGE.widthMm, heightMm: DEFAULT_PAGE.heightMm, margins: DEFAULT_PAGE.margins.slice(), landscape: false },
      header: '',
      footer: '',
      pageNumbers: true,
      blocks,
    };
  }

  const TavlenMarkdown = Object.freeze({
    STYLE_TO_HASHES, WRAPPERS, EMPHASIS, SAFE_LINK, MARKS, TABLE_RULE, UNTITLED,
    toMarkdown, withoutHidden, exportLosses, fromMarkdown, modelFromMarkdown, inlineRuns, mergeRuns,
    withoutClosingHashes, withoutClosingBar, splitRow, escapeText, codeSpan,
  });
  root.TavlenMarkdown = TavlenMarkdown;
  if (typeof module === 'object' && module.exports) module.exports = TavlenMarkdown;
})(typeof window !== 'undefined' ? window : globalThis);
