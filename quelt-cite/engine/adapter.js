// The host's side of the CSL processor: two output formats of our own and one entry,
// tavlenRender(requestText) -> answerText. The host gives every item and locale as data;
// the processor is handed look-ups over those and nothing else of the host.
'use strict';
var TavlenCite = (function () {
  var LOCALES = {};

  // Item text reaches the HTML pass with its angle brackets escaped by the host; all text
  // (the items' and the processor's own terms and delimiters) is escaped here, leaving the
  // host's character references alone. Superscript letters stay letters (the page keeps no
  // superscript spans).
  function escapeOwn(text) {
    if (!text) return '';
    return String(text)
      .replace(/&(?!(?:#[0-9]+|#x[0-9a-fA-F]+|[a-zA-Z][a-zA-Z0-9]*);)/g, '&amp;')
      .replace(/</g, '&lt;')
      .replace(/>/g, '&gt;');
  }

  // A link's address as an attribute value: the host leaves quotes in item text.
  function attribute(text) { return String(text).replace(/"/g, '&quot;'); }

  var MARGIN_OPEN = '\u0001', MARGIN_CLOSE = '\u0002';

  function defineFormats(CSL) {
    var base = CSL.Output.Formats;
    var html = Object.assign({}, base.html, {
      text_escape: escapeOwn,
      bibstart: '',
      bibend: '',
      '@font-style/italic': '<span style="font-style: italic;">%%STRING%%</span>',
      '@font-style/oblique': '<span style="font-style: oblique;">%%STRING%%</span>',
      '@font-style/normal': '<span style="font-style: normal;">%%STRING%%</span>',
      '@font-variant/small-caps': '<span style="font-variant: small-caps;">%%STRING%%</span>',
      '@font-variant/normal': '<span style="font-variant: normal;">%%STRING%%</span>',
      '@font-weight/bold': '<span style="font-weight: bold;">%%STRING%%</span>',
      '@font-weight/normal': '<span style="font-weight: normal;">%%STRING%%</span>',
      '@text-decoration/none': '<span style="text-decoration: none;">%%STRING%%</span>',
      '@text-decoration/underline': '<span style="text-decoration: underline;">%%STRING%%</span>',
      '@vertical-align/sup': '<span style="vertical-align: super;">%%STRING%%</span>',
      '@vertical-align/sub': '<span style="vertical-align: sub;">%%STRING%%</span>',
      '@vertical-align/baseline': '<span style="vertical-align: baseline;">%%STRING%%</span>',
      '@bibliography/entry': function (state, str) { return str; },
      '@display/block': function (state, str) { return '<div class="csl-block">' + str + '</div>'; },
      '@display/left-margin': function (state, str) { return MARGIN_OPEN + str + MARGIN_CLOSE; },
      '@display/right-inline': function (state, str) { return str; },
      '@display/indent': function (state, str) { return '<div class="csl-indent">' + str + '</div>'; },
      '@showid/true': function (state, str) { return str; },
      '@URL/true': function (state, str) { return '<a href="' + attribute(str) + '">' + str + '</a>'; },
      '@DOI/true': function (state, str) {
        var url = /^https?:\/\//.test(str) ? str : 'https://doi.org/' + str;
        return '<a href="' + attribute(url) + '">' + str + '</a>';
      }
    });
    var text = Object.assign({}, base.text, {
      '@bibliography/entry': function (state, str) { return str; },
      '@display/left-margin': function (state, str) { return MARGIN_OPEN + str + MARGIN_CLOSE; },
      '@display/right-inline': function (state, str) { return str; }
    });
    base['tavlen-html'] = html;
    base['tavlen-text'] = text;
  }

  function splitMargin(entry) {
    if (entry.charAt(0) === MARGIN_OPEN) {
      var end = entry.indexOf(MARGIN_CLOSE);
      if (end > 0) return { margin: entry.slice(1, end), rest: entry.slice(end + 1) };
    }
    return { margin: null, rest: entry.split(MARGIN_OPEN).join('').split(MARGIN_CLOSE).join('') };
  }

  // request: {style, items: [item], clusters: [[{index, locator?, label?}]], html}
  // answer: {noteStyle, layoutPrefix, layoutSuffix, citations: [text], bibliography: null | [{id, margin, rest}]}
  function render(requestText) {
    var CSL = TavlenCite.CSL;
    try {
      var req = JSON.parse(requestText);
      var byId = {};
      var ids = [];
      req.items.forEach(function (item) { byId[item.id] = item; ids.push(item.id); });
      var sys = {
        retrieveLocale: function (lang) { return Object.prototype.hasOwnProperty.call(LOCALES, lang) ? LOCALES[lang] : false; },
        retrieveItem: function (id) { return byId[id]; }
      };
      var engine = new CSL.Engine(sys, req.style);
      var noteStyle = engine.opt['class'] === 'note';
      var mode = req.html ? 'tavlen-html' : 'tavlen-text';
      var citations = [];
      var n = 0;
      req.clusters.forEach(function (cluster) {
        n += 1;
        if (!cluster.length) return;
        citations.push({
          citationID: 'c' + n,
          citationItems: cluster.map(function (c) {
            var out = { id: ids[c.index] };
            if (c.locator !== undefined) { out.locator = c.locator; out.label = c.label; }
            return out;
          }),
          properties: { noteIndex: noteStyle ? n : 0 }
        });
      });
      var rendered = citations.length ? engine.rebuildProcessorState(citations, mode) : [];
      engine.setOutputFormat(mode);
      var bibliography = null;
      if (engine.bibliography && engine.bibliography.tokens && engine.bibliography.tokens.length) {
        var made = engine.makeBibliography();
        if (made) {
          bibliography = made[1].map(function (entry, i) {
            var parts = splitMargin(entry);
            return { id: String(made[0].entry_ids[i][0]), margin: parts.margin, rest: parts.rest };
          });
        }
      }
      return JSON.stringify({
        noteStyle: noteStyle,
        layoutPrefix: engine.citation.opt.layout_prefix || '',
        layoutSuffix: engine.citation.opt.layout_suffix || '',
        citations: rendered.map(function (r) { return r[2]; }),
        bibliography: bibliography
      });
    } catch (e) {
      return JSON.stringify({ error: String(e && e.message ? e.message : e) });
    }
  }

  return {
    CSL: null,
    setup: function (CSL) { TavlenCite.CSL = CSL; defineFormats(CSL); },
    addLocale: function (lang, xml) { LOCALES[lang] = xml; },
    render: render
  };
})();
