'use strict';
// What the tab pass writes into the page is the layout's, not the document's: the markup a
// save writes leaves it out, and leaves the text alone.
const test = require('node:test');
const assert = require('node:assert/strict');
const TavlenTabs = require('../tabs.js');

test('the markup written leaves out the tab widths and the numbers\' gaps the layout gave, and nothing else', () => {
  const cases = [
    ['<ol><li style="--label-tab: 38.17px;">Mooring</li></ol>', '<ol><li>Mooring</li></ol>'],
    ['<li style="margin-top: 6pt; --label-tab: -2.5px;" dir="ltr">x</li>', '<li style="margin-top: 6pt;" dir="ltr">x</li>'],
    ['<h2 class="s-h2" style="--label-tab: 48px;">Rules</h2>', '<h2 class="s-h2">Rules</h2>'],
    ['<p>a<span class="doc-tab" style="display: inline-block; width: 20px;" contenteditable="false">\t</span>b</p>', '<p>a<span class="doc-tab">\t</span>b</p>'],
    // Text that reads like the property, and a paragraph's own style, stay.
    ['<p style="color: red">--label-tab: 3px; style=""</p>', '<p style="color: red">--label-tab: 3px; style=""</p>'],
  ];
  for (const [html, want] of cases) assert.equal(TavlenTabs.plain(html), want, html);
});
