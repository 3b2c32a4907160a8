// A long document made from a fixed seed: headings, paragraphs with inline formatting, lists and
// tables, about `pages` A4 pages of body text. Used by the pagination tests and the benchmark.
const WORDS = ('the of and to in a is that for it as was with be by on not he this are or his from at which but have an they ' +
  'you were her all she there would their we him been has when who will more no if out so said what up its about into than ' +
  'them can only other new some could time these two may then do first any my now such like our over man me even most made ' +
  'after also did many before must through back years where much your way well down should because each just those people ' +
  'page margin column section paragraph heading footnote layout reader writer printer paper letter number table figure').split(' ');

function rng(seed) {
  let s = seed >>> 0;
  return () => { s = (s * 1664525 + 1013904223) >>> 0; return s / 4294967296; };
}

export function longFlow(pages = 300, seed = 7) {
  const rand = rng(seed);
  const pick = () => WORDS[Math.floor(rand() * WORDS.length)];
  const sentence = () => {
    const n = 8 + Math.floor(rand() * 14);
    const w = [];
    for (let i = 0; i < n; i++) w.push(pick());
    w[0] = w[0][0].toUpperCase() + w[0].slice(1);
    return w.join(' ') + '.';
  };
  const paragraph = () => {
    const n = 2 + Math.floor(rand() * 6);
    let out = '';
    for (let i = 0; i < n; i++) {
      let s = sentence();
      const r = rand();
      if (r < 0.15) s = '<b>' + s + '</b>';
      else if (r < 0.25) s = '<i>' + s + '</i>';
      out += (i ? ' ' : '') + s;
    }
    return '<p class="s-body">' + out + '</p>';
  };
  // About seven paragraphs fill a page of A4 at the body size.
  const blocks = ['<h1 class="s-title">A long document</h1>'];
  const target = pages * 7;
  let chapter = 0;
  for (let i = 0; i < target; i++) {
    if (i % 40 === 0) blocks.push('<h2 class="s-h1">Chapter ' + (++chapter) + '</h2>');
    else if (i % 13 === 0) blocks.push('<h3 class="s-h2">Section ' + chapter + '.' + i + '</h3>');
    const r = rand();
    if (r < 0.05) {
      let items = '';
      for (let k = 0; k < 3 + Math.floor(rand() * 6); k++) items += '<li>' + sentence() + '</li>';
      const tag = rand() < 0.5 ? 'ol' : 'ul';
      blocks.push('<' + tag + '>' + items + '</' + tag + '>');
    } else if (r < 0.08) {
      let rows = '<thead><tr><th>Item</th><th>Note</th><th>Value</th></tr></thead><tbody>';
      for (let k = 0; k < 4 + Math.floor(rand() * 20); k++) rows += '<tr><td>' + pick() + '</td><td>' + sentence() + '</td><td>' + Math.floor(rand() * 1000) + '</td></tr>';
      blocks.push('<table>' + rows + '</tbody></table>');
    } else blocks.push(paragraph());
  }
  return blocks.join('\n');
}
