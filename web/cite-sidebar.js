/* CiteSidebar: the citation pane. Browses the local library, cites its works, points a
   citation at a page, compares the document's citations with the library, brings the works a
   document carries into the library, imports BibTeX and picks the citation style.
   Reading never edits a citation: every change goes through an option the person triggers.
   Every text from the library or the document is set as text, never as markup. */
(function (root) {
  'use strict';

  const STYLE_KEY = 'tavlen.citation-style';
  const STYLE_SITE = 'https://citationstyles.org/';
  const KINDS = [['page', 'Page'], ['chapter', 'Chapter'], ['section', 'Section'], ['paragraph', 'Paragraph'], ['figure', 'Figure'],
    ['table', 'Table'], ['line', 'Line'], ['note', 'Note'], ['volume', 'Volume'], ['part', 'Part'], ['book', 'Book'], ['column', 'Column'],
    ['folio', 'Folio'], ['issue', 'Issue'], ['opus', 'Opus'], ['sub-verbo', 'Sub verbo'], ['verse', 'Verse']];
  const TABS = ['search', 'library', 'citations', 'settings'];

  function errorText(e) { return e && e.message ? e.message : String(e); }
  function plural(n, one, many) { return n + (n === 1 ? one : many); }
  function lower(s) { return String(s || '').toLocaleLowerCase(); }

  // The works a search shows, sorted: year newest first, else by author or title, then id.
  function visibleWorks(works, query, sort) {
    const q = lower(String(query || '').trim());
    const shown = works.filter((w) => !q || lower([w.author, w.year, w.title].join(' ')).includes(q));
    const cmp = (a, b) => String(a || '').localeCompare(String(b || ''));
    return shown.slice().sort((a, b) => {
      if (sort === 'year') return cmp(b.year, a.year) || cmp(a.title, b.title);
      const field = sort === 'title' ? 'title' : 'author';
      return cmp(a[field], b[field]) || cmp(a.id, b.id);
    });
  }

  // What the logs held but could not be read is left out of the library; say so.
  function unreadNote(lib) {
    const lines = Number(lib && lib.unreadLines) || 0;
    const files = Number(lib && lib.unreadFiles) || 0;
    const parts = [];
    if (lines) parts.push(plural(lines, ' line', ' lines') + ' of its logs');
    if (files) parts.push(plural(files, ' log file', ' log files'));
    if (!parts.length) return '';
    return ' ' + parts.join(' and ') + ' could not be read and ' + (lines + files === 1 ? 'is' : 'are') + ' left out.';
  }

  function create(o) {
    const rootEl = o.root;
    const doc = rootEl.ownerDocument;
    const C = () => root.Commands;
    const st = { works: [], loaded: false, loading: false, importing: false, adding: false, request: 0, tab: 'search', kept: new Map(), carried: {} };

    const el = (tag, props, kids) => {
      const e = doc.createElement(tag);
      for (const k of Object.keys(props || {})) {
        if (k === 'text') e.textContent = props[k];
        else if (k === 'class') e.className = props[k];
        else if (k === 'hidden') e.hidden = !!props[k];
        else e.setAttribute(k, props[k]);
      }
      for (const c of kids || []) if (c) e.appendChild(c);
      return e;
    };
    const byId = (id) => rootEl.querySelector('#' + id);

    // ---- the pane's header and panels, built once
    const closeButton = el('button', { id: 'cite-close', class: 'modal-close', type: 'button', 'aria-label': 'Close Cite', text: '\u00d7' });
    rootEl.insertBefore(el('div', { class: 'cite-header' }, [
      el('img', { class: 'cite-mark', src: 'cite-mark.png', width: '23', height: '23', alt: '' }),
      el('h2', { text: 'Cite' }), el('span', { class: 'cite-header-label', text: 'Local library' }), closeButton]), rootEl.firstChild);
    // A button that is not there yet: disabled, with its note beside it and as its tooltip.
    const unbuilt = (text, note) => el('span', { class: 'cite-unbuilt' }, [
      el('button', { class: 'btn-secondary', type: 'button', disabled: '', title: note, text }), el('span', { class: 'cite-button-note', text: note })]);
    const body = byId('cite-body') || rootEl;
    const sortPick = el('select', { id: 'cite-sort', 'aria-label': 'Sort' }, [
      el('option', { value: 'author', text: 'Author' }), el('option', { value: 'title', text: 'Title' }), el('option', { value: 'year', text: 'Year, newest first' })]);
    const search = el('input', { id: 'cite-search', type: 'search', placeholder: 'Author, year or title' });
    const searchLabel = el('label', { class: 'cite-search-label', text: 'Search your local library' });
    searchLabel.appendChild(search);
    body.appendChild(el('div', { id: 'cite-browse-panel', class: 'cite-panel' }, [
      searchLabel,
      el('div', { class: 'cite-row' }, [el('button', { id: 'cite-refresh-library', class: 'btn-secondary', type: 'button', text: 'Refresh library' }),
        el('label', { class: 'cite-sort-label', text: 'Sort ' }, [sortPick])]),
      el('h3', { id: 'cite-results-title' }), el('ul', { id: 'cite-list', class: 'cite-list' })]));
    body.appendChild(el('div', { id: 'cite-document-panel', class: 'cite-panel', hidden: true }, [
      el('h3', { id: 'cite-document-title' }),
      el('p', { class: 'cite-note', text: "Stored citation text stays unchanged until you choose to use the local library's text." }),
      el('button', { id: 'cite-add-all', class: 'btn-secondary', type: 'button', hidden: true }),
      el('button', { id: 'cite-mark-missing', class: 'btn-secondary', type: 'button', disabled: '', text: 'Check unavailable until library loads' }),
      el('ul', { id: 'cite-document-list', class: 'cite-list' })]));
    // The credit for the styles, kept with the style picker.
    function creditNote() {
      const link = rootEl.querySelector('#cite-style-credit') ||
        el('a', { id: 'cite-style-credit', href: STYLE_SITE, rel: 'noopener', text: 'Citation Style Language project' });
      const old = link.parentElement && link.parentElement.classList.contains('cite-credit') ? link.parentElement : null;
      const note = el('p', { class: 'cite-credit' });
      note.append('Styles are supplied by the ', link, '.');
      if (old) old.remove();
      return note;
    }
    const field = (label, id) => el('div', { class: 'cite-setting' }, [el('span', { text: label + ': ' }), el('span', { id, text: 'Not loaded' })]);
    const stylePick = el('select', { id: 'cite-style', disabled: '', 'aria-label': 'Citation format' }, [el('option', { text: 'Citation styles unavailable while loading' })]);
    body.appendChild(el('div', { id: 'cite-settings-panel', class: 'cite-panel', hidden: true }, [
      el('h3', { text: 'Local library' }), field('Location', 'cite-library-path'), field('Library id', 'cite-library-id'), field('Works', 'cite-library-count'),
      el('h3', { text: 'Citation format' }), stylePick, creditNote(),
      el('div', { class: 'cite-row' }, [unbuilt('Change library', 'Not yet built'), unbuilt('Sync', 'Unavailable')])]));
    body.appendChild(el('div', { id: 'cite-document-overview', class: 'cite-panel' }, [el('h3', { id: 'cite-document-count' }), el('ul', { id: 'cite-document-summary', class: 'cite-list' })]));
    body.appendChild(el('p', { id: 'cite-status', class: 'cite-status', role: 'status', 'aria-live': 'polite' }));
    body.appendChild(el('ul', { id: 'cite-import-problems', class: 'cite-problems' }));

    let footer = rootEl.querySelector('.cite-footer');
    if (!footer) {
      footer = el('div', { class: 'cite-footer' });
      const imp = rootEl.querySelector('#btn-cite-import');
      if (imp) footer.appendChild(imp);
      rootEl.appendChild(footer);
    }
    const openLibraryButton = el('button', { id: 'cite-open-library', class: 'btn-secondary', type: 'button', text: 'Open local library' });
    footer.append(openLibraryButton, unbuilt('Manage sources', 'Not yet built'));

    const status = (text) => { byId('cite-status').textContent = text; };
    const tabButtons = TABS.map((t) => byId('cite-tab-' + t)).filter(Boolean);
    tabButtons.forEach((b, i) => { b.setAttribute('data-cite-tab', TABS[i]); b.setAttribute('role', 'tab'); });
    const tabList = tabButtons.length ? tabButtons[0].parentElement : null;
    if (tabList) { tabList.setAttribute('role', 'tablist'); tabList.setAttribute('aria-label', 'Cite views'); }

    // ---- library

    async function loadLibrary() {
      const n = ++st.request;
      st.loading = true;
      status('Reading the local library…');
      drawWorks(); drawDocument();
      try {
        const lib = await o.invoke('cite_library', {});
        const list = await o.invoke('cite_list', {});
        if (n !== st.request) return false;
        st.works = (Array.isArray(list) ? list : []).filter((w) => w && typeof w.id === 'string' && typeof w.inline === 'string' && w.inline);
        st.loaded = true;
        byId('cite-library-path').textContent = String(lib.path);
        byId('cite-library-id').textContent = String(lib.id);
        byId('cite-library-count').textContent = String(st.works.length);
        status('Local library loaded: ' + plural(st.works.length, ' work.', ' works.') + unreadNote(lib));
        return true;
      } catch (e) {
        if (n !== st.request) return false;
        st.works = [];
        st.loaded = false;
        for (const id of ['cite-library-path', 'cite-library-id', 'cite-library-count']) byId(id).textContent = 'Unavailable';
        status('Cannot read the local library: ' + errorText(e));
        return false;
      } finally {
        if (n === st.request) { st.loading = false; drawWorks(); drawDocument(); }
      }
    }

    async function fetchCarried() {
      const part = o.documentPart();
      st.carried = {};
      if (!part) return;
      try {
        const rows = await o.invoke('cite_document_works', { part });
        for (const r of rows || []) if (r && r.standing !== 'library') st.carried[r.id] = r;
      } catch (e) {
        st.carried = {};  // a part that cannot be compared offers nothing to add
      }
    }

    function workById(id) { return st.works.find((w) => w.id === id) || null; }

    function drawWorks() {
      const list = byId('cite-list');
      list.textContent = '';
      const query = st.tab === 'search' ? search.value : '';
      const shown = st.loaded ? visibleWorks(st.works, query, sortPick.value) : [];
      byId('cite-results-title').textContent = (st.tab === 'library' ? 'My Library' : 'Local search results') + ' (' + shown.length + ')';
      const note = (text) => list.appendChild(el('li', { class: 'cite-empty', text }));
      if (st.loading) return note('Loading the local library…');
      if (!st.loaded) return note('The local library is unavailable. Try Refresh library.');
      if (!shown.length) return note(st.works.length ? 'No local works match your search.' : 'Your local library is empty. Import a BibTeX file to add works.');
      for (const w of shown) {
        const row = el('li', { class: 'cite-work', 'data-work-id': w.id }, [
          el('b', { class: 'cite-work-title', text: w.title || 'Untitled work' }),
          el('div', { class: 'cite-work-meta', text: (w.author || 'No author') + ', ' + (w.year || 'No date') }),
          el('small', { class: 'cite-work-inline', text: w.inline }),
          el('div', { class: 'cite-work-actions' }, [
            el('button', { type: 'button', class: 'btn-secondary', 'data-cite-work': w.id, text: 'Cite' }),
            el('button', { type: 'button', class: 'btn-secondary', 'data-cite-add': w.id, text: 'Add to citation' })])]);
        list.appendChild(row);
      }
    }

    async function citeWork(w) {
      if (!o.insert(w)) { status('Put the caret in the document before inserting a citation.'); return; }
      status('Inserted a citation of ' + (w.title || 'the work'));
      documentChanged();
      if (o.insertedForm) {
        const text = await o.insertedForm();
        if (text) status('Inserted ' + text);
      }
    }

    function addToCitation(w) {
      const f = o.citationAtCaret();
      if (!f) { status('Put the caret on a citation in the document, then choose Add to citation.'); return; }
      if (o.addToCitation(f, w)) { status('Added ' + w.inline + ' to the citation'); documentChanged(); } else status(w.inline + ' is already in that citation.');
    }

    // ---- the document's citations

    function fields() {
      const flow = o.getFlow();
      return flow ? Array.from(flow.querySelectorAll('[data-field="cite"]')) : [];
    }

    function expectedText(f, ids, works, rendered) {
      if (!ids.length || works.some((w) => !w)) return null;
      if (rendered === null) return f.textContent;
      if (typeof rendered === 'string') return rendered;
      if (works.length === 1) return works[0].inline;
      const Cm = C();
      return Cm ? Cm.citationGroupText(works.map((w) => Cm.citationPart(w))) : null;
    }

    function pageBox(f, id, name) {
      const Cm = C();
      const loc = (Cm ? Cm.citationLocators(f) : {})[id] || {};
      const kind = el('select', { 'data-cite-page-kind': id, 'aria-label': 'Kind of locator in ' + name });
      for (const [v, t] of KINDS) kind.appendChild(el('option', { value: v, text: t }));
      kind.value = KINDS.some((k) => k[0] === loc.label) ? loc.label : 'page';
      const text = el('input', { type: 'text', 'data-cite-page': id, 'aria-label': 'Locator in ' + name, value: loc.locator || '' });
      text.value = loc.locator || '';
      const apply = () => {
        const locator = text.value.trim();
        if (!o.setLocator(f, id, locator, kind.value)) return;
        const shown = KINDS.find((k) => k[0] === kind.value)[1].toLowerCase();
        status(locator ? 'The citation of ' + name + ' now points at ' + shown + ' ' + locator + '.' : 'The citation of ' + name + ' no longer points at a part of it.');
        documentChanged();
      };
      kind.addEventListener('change', apply);
      text.addEventListener('change', apply);
      text.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); text.blur(); } });
      return el('div', { class: 'cite-page' }, [kind, text]);
    }

    function carriedChoices(absent) {
      const box = el('div', { class: 'cite-carried' });
      for (const id of absent) {
        const c = st.carried[id];
        if (!c) continue;
        if (c.standing === 'same') {
          box.appendChild(el('p', { text: 'Your library has ' + c.inline + ' as ' + (c.libraryInline || 'another work') + '.' }));
          const use = el('button', { type: 'button', class: 'btn-secondary', 'data-cite-repoint': id, text: "Use my library's copy" });
          use.addEventListener('click', () => { if (o.repoint(id, c.libraryId)) { status('Citations of ' + c.inline + " now point at your library's copy."); documentChanged(); } });
          const sep = el('button', { type: 'button', class: 'btn-secondary', 'data-cite-add-separate': id, text: 'Add as a separate work' });
          sep.addEventListener('click', () => addFromDocument([id]));
          box.append(use, sep);
        } else {
          const add = el('button', { type: 'button', class: 'btn-secondary', 'data-cite-add-carried': id,
            text: (c.standing === 'deleted' ? 'Restore ' : 'Add ') + c.inline + ' to my library' });
          if (st.adding) add.disabled = true;
          add.addEventListener('click', () => addFromDocument([id]));
          box.appendChild(add);
        }
      }
      return box;
    }

    function drawDocument() {
      const list = byId('cite-document-list');
      const summary = byId('cite-document-summary');
      list.textContent = '';
      summary.textContent = '';
      const all = fields();
      byId('cite-document-title').textContent = 'In this document (' + all.length + ')';
      byId('cite-document-count').textContent = 'Citations in this document (' + all.length + ')';
      if (!all.length) {
        list.appendChild(el('li', { class: 'cite-empty', text: 'This document has no citation fields.' }));
        summary.appendChild(el('li', { class: 'cite-empty', text: 'No citations yet.' }));
      }
      const Cm = C();
      all.forEach((f, i) => {
        const ids = Cm ? Cm.citationKeys(f) : (f.getAttribute('data-cite') || '').split(/\s+/).filter(Boolean);
        const works = ids.map(workById);
        const rendered = o.renderedText ? o.renderedText(f) : undefined;
        const locs = Cm ? Cm.citationLocators(f) : {};
        const unrendered = rendered === undefined && ids.some((id) => locs[id]);
        const expected = expectedText(f, ids, works, rendered);
        const row = el('li', { class: 'cite-document-row', 'data-citation-index': String(i) });
        const go = el('button', { type: 'button', class: 'cite-location', text: (i + 1) + '. ' + (f.textContent || 'Empty citation') });
        go.addEventListener('click', () => o.navigate(f));
        row.appendChild(go);
        if (ids.length === 1) row.appendChild(pageBox(f, ids[0], works[0] ? works[0].inline : 'this work'));
        else if (ids.length > 1) {
          const members = el('div', { class: 'cite-group-members' });
          ids.forEach((id, k) => {
            const name = works[k] ? works[k].inline : '(not in the local library)';
            const rm = el('button', { type: 'button', class: 'btn-secondary', 'data-cite-remove': id, text: 'Remove ' + name });
            rm.addEventListener('click', () => { if (o.removeFromCitation(f, id)) documentChanged(); });
            members.appendChild(el('div', { class: 'cite-member' }, [rm, pageBox(f, id, works[k] ? works[k].inline : 'this work')]));
          });
          row.appendChild(members);
        }
        const note = (text) => row.appendChild(el('p', { class: 'cite-note', text }));
        const absent = ids.filter((id, k) => !works[k]);
        if (!ids.length) note('Unlinked citation. Its stored text is kept.');
        else if (!st.loaded || st.loading) note('Local library not checked. Its stored text is kept.');
        else if (expected === null && absent.every((id) => st.carried[id])) {
          note(absent.length === 1 ? 'Not in your library. This document carries its reference.' : 'Not in your library. This document carries these references.');
          row.appendChild(carriedChoices(absent));
        } else if (expected === null) note('Missing from the local library. Its stored text is kept.');
        else if (unrendered) note('Points at a page. Compared with the library once the citations are next rendered.');
        else if (f.textContent !== expected) {
          row.appendChild(el('p', { class: 'cite-difference', text: 'Local library: ' + expected }));
          if (st.kept.get(f) === expected) note("Keeping the document's text for this comparison.");
          else {
            note('The document and local library differ.');
            const use = el('button', { type: 'button', class: 'btn-secondary', 'data-cite-use': String(i), text: 'Use library text' });
            use.addEventListener('click', () => { if (o.replace(f, expected)) documentChanged(); });
            const keep = el('button', { type: 'button', class: 'btn-secondary', 'data-cite-keep': String(i), text: 'Keep document text' });
            keep.addEventListener('click', () => { st.kept.set(f, expected); drawDocument(); });
            row.appendChild(el('div', { class: 'cite-difference-actions' }, [use, keep]));
          }
        } else note('Matches the local library.');
        if (!ids.length || (st.loaded && expected === null)) row.classList.add('cite-missing');
        list.appendChild(row);
      });
      // The overview: each distinct citation once, with a count.
      const seen = new Map();
      all.forEach((f) => {
        const key = (f.getAttribute('data-cite') || '').trim() || 'text:' + f.textContent;
        if (seen.has(key)) seen.get(key).n++; else seen.set(key, { f, n: 1 });
      });
      for (const { f, n } of seen.values()) {
        const b = el('button', { type: 'button', class: 'cite-summary-item', text: f.textContent || 'Empty citation' }, [el('span', { class: 'cite-count', text: ' ' + n })]);
        b.addEventListener('click', () => o.navigate(f));
        summary.appendChild(el('li', {}, [b]));
      }
      const addable = Object.values(st.carried).filter((c) => c.standing === 'missing' || c.standing === 'deleted');
      const addAll = byId('cite-add-all');
      addAll.hidden = !(st.loaded && !st.loading && addable.length);
      addAll.disabled = st.adding;
      addAll.textContent = 'Add ' + plural(addable.length, ' reference', ' references') + ' from this document to my library';
      const mark = byId('cite-mark-missing');
      const can = st.loaded && !st.loading;
      mark.disabled = !can;
      mark.textContent = can ? 'Mark unresolved citations' : 'Check unavailable until library loads';
    }

    async function addFromDocument(ids) {
      const part = o.documentPart();
      if (st.adding || !part || !ids.length) return;
      st.adding = true;
      drawDocument();
      try {
        const r = await o.invoke('cite_add_from_document', { part, ids });
        await loadLibrary();
        await fetchCarried();
        const pieces = [];
        if (r.added) pieces.push(plural(r.added, ' reference added', ' references added'));
        if (r.restored) pieces.push(r.restored + ' restored');
        let text = (pieces.length ? pieces.join(', ') : 'Nothing added') + ' to your library.';
        if (r.refused && r.refused.length) text += ' Not added: ' + r.refused.join('; ');
        status(text);
        if (o.libraryChanged) o.libraryChanged();
      } catch (e) {
        status('Could not add to your library: ' + errorText(e));
      } finally {
        st.adding = false;
        drawDocument();
      }
    }

    function markMissing() {
      if (!st.loaded || st.loading) return;
      const Cm = C();
      const bad = fields().filter((f) => { const ids = Cm ? Cm.citationKeys(f) : []; return !ids.length || ids.some((id) => !workById(id)); });
      o.markMissing(bad);
      status(bad.length + ' unresolved citations marked; their text is unchanged.');
      drawDocument();
    }

    // ---- import and styles

    async function importBibtex() {
      const button = rootEl.querySelector('#btn-cite-import');
      if (st.importing) return;
      st.importing = true;
      if (button) { button.disabled = true; button.textContent = 'Importing…'; }
      byId('cite-import-problems').textContent = '';
      try {
        const picked = await o.pickFile('BibTeX', ['bib']);
        if (!picked) return;
        const r = await o.invoke('cite_import_bibtex', { id: picked.id });
        const reloaded = await loadLibrary();
        let text = plural(r.added, ' work added.', ' works added.');
        if (r.problems && r.problems.length) text += ' ' + r.problems.length + ' entries could not be read.';
        if (!reloaded) text += ' The library could not be reloaded; try Refresh library.';
        status(text);
        for (const p of r.problems || []) byId('cite-import-problems').appendChild(el('li', { text: p }));
      } catch (e) {
        status('Import failed: ' + errorText(e));
      } finally {
        st.importing = false;
        if (button) { button.disabled = false; button.textContent = 'Import BibTeX'; }
      }
    }

    async function loadStyles() {
      try {
        const styles = await o.invoke('cite_styles', {});
        stylePick.textContent = '';
        for (const s of styles || []) stylePick.appendChild(el('option', { value: s.id, text: s.name }));
        stylePick.disabled = !(styles && styles.length);
        const want = o.documentStyle();
        stylePick.value = (styles || []).some((s) => s.id === want) ? want : 'apa';
      } catch (e) {
        stylePick.textContent = '';
        stylePick.appendChild(el('option', { text: 'Citation styles unavailable' }));
        stylePick.disabled = true;
        status('Cannot load citation styles: ' + errorText(e));
      }
    }

    stylePick.addEventListener('change', () => {
      const id = stylePick.value;
      try { root.localStorage.setItem(STYLE_KEY, id); } catch (e) { /* the choice still applies */ }
      o.styleChanged(id);
      const opt = stylePick.selectedOptions && stylePick.selectedOptions[0];
      status('Citations now follow ' + (opt ? opt.textContent : id) + '.');
    });

    const credit = rootEl.querySelector('#cite-style-credit');
    if (credit) credit.addEventListener('click', (e) => {
      e.preventDefault();
      o.invoke('open_in_browser', { url: STYLE_SITE }).catch((err) => status('Cannot open citationstyles.org: ' + errorText(err)));
    });

    // ---- tabs and wiring

    function selectTab(tab, focus) {
      st.tab = tab;
      for (const b of tabButtons) {
        const on = b.getAttribute('data-cite-tab') === tab;
        b.setAttribute('aria-selected', on ? 'true' : 'false');
        b.tabIndex = on ? 0 : -1;
        b.classList.toggle('active', on);
        if (on && focus) b.focus();
      }
      byId('cite-browse-panel').hidden = !(tab === 'search' || tab === 'library');
      searchLabel.hidden = tab !== 'search';
      byId('cite-document-panel').hidden = tab !== 'citations';
      byId('cite-settings-panel').hidden = tab !== 'settings';
      byId('cite-document-overview').hidden = tab === 'citations';
      drawWorks(); drawDocument();
    }

    tabButtons.forEach((b, i) => {
      b.addEventListener('click', () => selectTab(TABS[i]));
      b.addEventListener('keydown', (e) => {
        const k = { ArrowLeft: (i + 3) % 4, ArrowRight: (i + 1) % 4, Home: 0, End: 3 }[e.key];
        if (k === undefined) return;
        e.preventDefault();
        selectTab(TABS[k], true);
      });
    });
    rootEl.addEventListener('pointerdown', () => { if (o.captureSelection) o.captureSelection(); }, true);
    search.addEventListener('input', drawWorks);
    sortPick.addEventListener('change', drawWorks);
    byId('cite-refresh-library').addEventListener('click', () => loadLibrary());
    openLibraryButton.addEventListener('click', () => selectTab('library', true));
    byId('cite-add-all').addEventListener('click', () => addFromDocument(Object.values(st.carried).filter((c) => c.standing === 'missing' || c.standing === 'deleted').map((c) => c.id)));
    byId('cite-mark-missing').addEventListener('click', markMissing);
    closeButton.addEventListener('click', () => close());
    const importButton = rootEl.querySelector('#btn-cite-import');
    if (importButton) importButton.addEventListener('click', importBibtex);
    byId('cite-list').addEventListener('click', (e) => {
      const b = e.target.closest && e.target.closest('button');
      if (!b || st.loading || !st.loaded) return;
      const row = b.closest('.cite-work');
      if (!row || !row.isConnected) return;
      const w = workById(row.getAttribute('data-work-id'));
      if (!w) return;
      if (b.hasAttribute('data-cite-work')) citeWork(w);
      else if (b.hasAttribute('data-cite-add')) addToCitation(w);
    });

    function isOpen() { return !rootEl.classList.contains('hidden') && !rootEl.hidden; }

    async function open() {
      if (o.captureSelection) o.captureSelection();
      rootEl.classList.remove('hidden');
      rootEl.hidden = false;
      o.visibility(true);
      selectTab(st.tab);
      if (stylePick.disabled) await loadStyles();
      await loadLibrary();
      await fetchCarried();
      drawDocument();
      if (st.tab === 'search') search.focus();
    }

    function close() {
      rootEl.classList.add('hidden');
      o.visibility(false);
    }

    async function documentChanged() {
      if (!isOpen()) return;
      drawDocument();
      await fetchCarried();
      drawDocument();
    }

    function setStyle(value) {
      if (Array.from(stylePick.options).some((op) => op.value === value)) stylePick.value = value;
    }

    selectTab('search');
    loadStyles();
    return Object.freeze({ open, close, documentChanged, setStyle, isOpen, loadLibrary, importBibtex });
  }

  const CiteSidebar = Object.freeze({ create, visibleWorks, KINDS });
  root.CiteSidebar = CiteSidebar;
  if (typeof module === 'object' && module.exports) module.exports = CiteSidebar;
})(typeof window !== 'undefined' ? window : globalThis);
