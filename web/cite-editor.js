/* CiteEditor: keeps a document's citations and reference list current. Every citation and
   the list render in one host call, 250 ms after the set of citations or the style changed
   (a numeric style numbers by first citation, an author-date one tells 2020a from 2020b
   across the whole document); answers for citations that moved on meanwhile are dropped.
   Before a save the cited works' records are embedded as the citations part.
   create(deps) takes what it touches of the page, so node can drive it with a mocked invoke. */
(function (root) {
  'use strict';

  const CITATIONS_PART = 'data/citations.json';
  const PAUSE_MS = 250;
  const EMPTY_ANSWER = Object.freeze({ noteStyle: false, citations: [], citationsHtml: [], missing: [], bibliography: [] });

  function message(e) { return e && e.message ? e.message : String(e); }

  function create(deps) {
    const d = deps;
    const timers = d.timers || { set: (fn, ms) => setTimeout(fn, ms), clear: (t) => clearTimeout(t) };
    const st = {
      rendered: null,     // the signature last rendered or recorded
      timer: null,        // the waiting rendering
      running: false,     // a rendering is running
      again: false,       // another was asked for meanwhile
      selection: null,    // a copy of the last captured selection in the flow
      inserted: null,     // the citation just inserted from the sidebar
      texts: new WeakMap(),  // per field: the text it was last rendered as (null in a note style)
    };

    const ready = () => !!(d.ready() && d.flow() && d.doc());

    function citationStyle() {
      const m = d.manifest() || {};
      const s = m.citations && typeof m.citations.style === 'string' ? m.citations.style : '';
      return s || 'apa';
    }

    function citationsPart() {
      const carried = d.carried() || {};
      return typeof carried[CITATIONS_PART] === 'string' ? carried[CITATIONS_PART] : null;
    }

    function bibliographies(flow) {
      return Array.from(flow.querySelectorAll('section[data-cite-bibliography]')).filter((s) => s.getAttribute('data-tavlen-cont') !== '1');
    }

    function citationSignature() {
      if (!ready()) return '';
      const flow = d.flow();
      return citationStyle() + '|' + JSON.stringify(d.Live().citationGroups(flow).groups) + '|' + bibliographies(flow).length;
    }

    // Records what is on screen as rendered: opening a document changes none of its citations.
    function recordRendered() { st.rendered = citationSignature(); }

    function scheduleCitations(forced, quiet) {
      if (st.timer) timers.clear(st.timer);
      st.timer = timers.set(() => { st.timer = null; renderCitations(forced, quiet); }, forced ? 0 : PAUSE_MS);
    }

    async function renderCitations(forced, quiet) {
      if (!ready()) return false;
      const sig = citationSignature();
      if (!forced && sig === st.rendered) return false;
      if (st.running) { st.again = true; return false; }
      st.running = true;
      st.rendered = sig;
      const mark = d.savedMark();
      try {
        const flow = d.flow();
        const L = d.Live();
        const { fields, groups } = L.citationGroups(flow);
        if (!fields.length && !bibliographies(flow).length) return false;
        const style = citationStyle();
        const answer = fields.length
          ? await d.invoke('cite_render', { groups, style, document: citationsPart() })
          : EMPTY_ANSWER;
        if (citationSignature() !== sig) { st.again = true; return false; }
        const shown = Object.assign({}, answer, { citations: (answer.citations || []).slice(), citationsHtml: (answer.citationsHtml || []).slice() });
        const M = d.DocModel();
        fields.forEach((f, i) => {
          const kept = f.getAttribute('data-tavlen-cite-shown');
          if (kept && M && typeof M.citeFits === 'function' && M.citeFits(f, style)) {
            // A Word citation that still fits shows the file's own text, which a Word save writes back.
            shown.citations[i] = kept;
            shown.citationsHtml[i] = null;
            st.texts.set(f, kept);
          } else if (typeof shown.citations[i] === 'string' && shown.citations[i]) {
            st.texts.set(f, answer.noteStyle ? null : shown.citations[i]);
          }
        });
        const changed = L.applyCitations(flow, d.doc(), fields, shown, style);
        if (changed) { st.rendered = citationSignature(); d.layout(); }
        if (mark) mark.removeAttribute('data-cite-error');
        const S = d.sidebar();
        if (S && S.documentChanged) S.documentChanged();
        return true;
      } catch (e) {
        if (mark) mark.setAttribute('data-cite-error', message(e));
        if (forced && !quiet) d.toast('Could not update citations: ' + message(e), 'error');
        return false;
      } finally {
        st.running = false;
        if (st.again) { st.again = false; scheduleCitations(false, false); }
      }
    }

    async function refreshCitationsPart() {
      if (!ready()) return;
      const seen = new Set();
      const ids = [];
      for (const g of d.Live().citationGroups(d.flow()).groups) {
        for (const c of g) {
          const id = typeof c === 'string' ? c : c.id;
          if (id && !seen.has(id)) { seen.add(id); ids.push(id); }
        }
      }
      let answer;
      try {
        answer = await d.invoke('cite_embed', { ids, existing: citationsPart() });
      } catch (e) {
        return;  // the part stays as it was, so the save still carries the records it had
      }
      const carried = Object.assign({}, d.carried() || {});
      const m = d.manifest();
      const parts = (Array.isArray(m.parts) ? m.parts : []).filter((p) => (typeof p === 'string' ? p : p && p.file) !== CITATIONS_PART);
      if (typeof answer === 'string' && answer) {
        carried[CITATIONS_PART] = answer;
        parts.push({ file: CITATIONS_PART, role: 'citations' });
      } else {
        delete carried[CITATIONS_PART];
      }
      m.parts = parts;
      d.setCarried(carried);
    }

    // ---- inserting from the sidebar

    function captureCiteSelection() {
      if (!ready()) return;
      const sel = d.doc().getSelection();
      if (!sel || !sel.rangeCount) return;
      const r = sel.getRangeAt(0);
      if (d.flow().contains(r.startContainer)) st.selection = r.cloneRange();
    }

    function caretRange() {
      const doc = d.doc();
      const flow = d.flow();
      if (st.selection && flow.contains(st.selection.startContainer) && st.selection.startContainer.isConnected) return st.selection.cloneRange();
      const r = doc.createRange();
      const last = (root.Paginate && root.Paginate.lastTop(flow)) || flow.lastElementChild || flow;
      r.selectNodeContents(last);
      r.collapse(false);
      return r;
    }

    function insertSidebarCitation(work) {
      if (!ready()) return false;
      const doc = d.doc();
      const flow = d.flow();
      const r = caretRange();
      try { flow.focus({ preventScroll: true }); } catch (e) { /* the frame keeps its focus */ }
      const sel = doc.getSelection();
      sel.removeAllRanges();
      sel.addRange(r);
      const h = d.history();
      if (h) h.commit('citation');
      if (r.collapsed && r.startContainer.nodeType === 3) {
        const text = r.startContainer;
        let at = r.startOffset;
        // An author-date citation sits before the full stop or comma, with a space in front of it.
        if (at > 0 && /[.,;:]/.test(text.data[at - 1])) at -= 1;
        if (at > 0 && !/\s/.test(text.data[at - 1])) {
          text.insertData(at, ' ');
          at += 1;
        }
        const moved = doc.createRange();
        moved.setStart(text, at);
        moved.collapse(true);
        sel.removeAllRanges();
        sel.addRange(moved);
      }
      const field = d.Commands().insertCitation([work]);
      if (h && h.settle) h.settle();
      if (!field) return false;
      st.inserted = field;
      captureCiteSelection();
      d.markDirty();
      d.layout();
      return true;
    }

    async function insertedForm() {
      for (let i = 0; i < 6; i++) {
        const f = st.inserted;
        if (!f || !f.isConnected) break;
        if (st.texts.has(f) || f.hasAttribute('data-cite-note')) break;
        await renderCitations(true, true);
        if (st.texts.has(f) || f.hasAttribute('data-cite-note')) break;
        await new Promise((resolve) => timers.set(resolve, 200));
      }
      const f = st.inserted;
      st.inserted = null;
      if (!f || !f.isConnected) return '';
      if (f.hasAttribute('data-cite-note')) return 'a note (' + f.textContent + ')';
      return f.textContent;
    }

    function renderedText(field) { return st.texts.has(field) ? st.texts.get(field) : undefined; }

    function addBibliography() {
      if (!ready()) return;
      const flow = d.flow();
      const doc = d.doc();
      const L = d.Live();
      const h = d.history();
      if (h) h.commit('bibliography');
      const pieces = Array.from(flow.querySelectorAll('section[data-cite-bibliography]'));
      // A list cut over pages moves as one: its continuation pieces go back into the first.
      const first = pieces.find((s) => s.getAttribute('data-tavlen-cont') !== '1') || null;
      if (first) for (const p of pieces) if (p !== first && p.getAttribute('data-tavlen-cont') === '1') { while (p.firstChild) first.appendChild(p.firstChild); p.remove(); }
      const list = first || L.newBibliography(doc, citationStyle());
      L.placeAtCaret(flow, doc, list);
      if (h && h.settle) h.settle();
      d.markDirty();
      d.layout();
      renderCitations(true, false);
      d.toast(first ? 'Moved the bibliography here.' : 'Bibliography added. It updates as you cite.');
    }

    function setCitationStyle(style) {
      if (!style || !ready()) return;
      const m = d.manifest();
      if (m.citations && m.citations.style === style) return;
      m.citations = Object.assign({}, m.citations || {}, { style });
      d.markDirty();
      renderCitations(true, false);
    }

    return Object.freeze({
      CITATIONS_PART, citationStyle, citationsPart, citationSignature, recordRendered, scheduleCitations, renderCitations,
      refreshCitationsPart, captureCiteSelection, insertSidebarCitation, insertedForm, renderedText, addBibliography, setCitationStyle,
    });
  }

  const CiteEditor = Object.freeze({ create, CITATIONS_PART, PAUSE_MS });
  root.CiteEditor = CiteEditor;
  if (typeof module === 'object' && module.exports) module.exports = CiteEditor;
})(typeof window !== 'undefined' ? window : globalThis);
