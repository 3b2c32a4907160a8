/* The page's side of a command-line conversion job: opens the job's input with the code of
   File > Open, writes its output with the code of Save as and Export, collects what changed or
   was lost on the way, and reports the outcome to the host, which then ends the process. It lays
   out, reads and writes nothing itself. Publishes `TavlenConvert`. */
(function (root) {
  'use strict';

  // The text of a failure for an outcome.
  function sentence(e) {
    let text = e && typeof e.message === 'string' && e.message ? e.message : '';
    if (!text && e !== undefined && e !== null && String(e)) text = String(e);
    if (!text) text = 'unknown error';
    return text.startsWith('Error: ') ? text.slice(7) : text;
  }

  // The reason a write of `output` failed, without the path when the host's sentence names it
  // again ("cannot write /abs/out.pdf: Read-only file system"): the outcome names it once.
  function writeReason(e, output) {
    const text = sentence(e);
    const lead = 'cannot write ';
    if (!output || !text.startsWith(lead)) return text;
    const at = text.indexOf(output + ': ', lead.length);
    if (at < 0) return text;
    const named = text.slice(lead.length, at + output.length);
    // The host names the path made absolute; the job may give it relative.
    if (named !== output && !named.endsWith('/' + output)) return text;
    return text.slice(at + output.length + 2);
  }

  // A failure of one step, with the code the outcome carries.
  function step(code, message) {
    const e = new Error(message);
    e.code = code;
    return e;
  }

  async function doJob(given, api, notes) {
    const job = given.job;
    const options = job.options || {};
    api.fileNames.set(given.input.id, given.input.name);
    api.fileNames.set(given.output.id, given.output.name);
    try {
      await api.openPath(given.input.id, { convert: true, collect: notes });
    } catch (e) {
      throw step('unreadable', 'Tavlen could not open ' + job.input + ': ' + sentence(e));
    }
    if (!api.state.ready) throw step('unreadable', 'Tavlen read nothing from ' + job.input);
    // Nothing is laid out on opening: a print lays the pages out for itself, once the faces are
    // in; a package or Word file stores none.
    if (api.beforeOutput) await api.beforeOutput(job.to);
    if (api.state.step) api.state.step('opened');
    try {
      if (job.to === 'pdf') {
        if (options.backgrounds === true || options.backgrounds === false) {
          const m = api.state.manifest;
          if (!m.furniture || typeof m.furniture !== 'object') m.furniture = {};
          m.furniture.printBackgrounds = options.backgrounds;
        }
        await api.writePdf(given.output.id, { convert: true });
        const pages = await api.invoke('convert_finish_pdf', {});
        return { ok: true, pages, notes };
      }
      if (job.to === 'docx') {
        // The notice counts the pictures Word gets, so the charts are drawn first.
        await api.redrawCharts();
        const notice = api.savingLosses('docx', false) || {};
        for (const s of notice.sentences || []) notes.push({ kind: 'lost', what: s });
        await api.writeDocx(given.output.id, { convert: true });
        return { ok: true, notes };
      }
      // A save that was declined wrote nothing: that is no success.
      if ((await api.writeQtvn(given.output.id)) === false) throw new Error('the document was not written');
      return { ok: true, notes };
    } catch (e) {
      throw step('export', 'Tavlen could not write ' + job.output + ': ' + writeReason(e, job.output));
    }
  }

  // Runs the job and reports it; on success the process ends inside `convert_done`.
  async function run(given, api) {
    const notes = [];
    let outcome;
    try {
      outcome = await doJob(given, api, notes);
    } catch (e) {
      outcome = { ok: false, error: sentence(e), code: (e && typeof e.code === 'string' && e.code) || 'failed', notes };
    }
    await api.invoke('convert_done', { outcome });
  }

  const api = Object.freeze({ run, sentence });
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.TavlenConvert = api;
})(typeof window !== 'undefined' ? window : globalThis);
