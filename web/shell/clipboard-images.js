/* ClipboardImages: the pictures on a paste's clipboard or a drop's transfer, read as data URLs.
   It decides nothing about them; where they land is the application's business. */
(function (root) {
  'use strict';

  function filesOn(transfer) {
    const out = [];
    if (!transfer) return out;
    const keep = (f) => { if (f && typeof f.type === 'string' && f.type.indexOf('image/') === 0 && out.indexOf(f) < 0) out.push(f); };
    for (const f of Array.from(transfer.files || [])) keep(f);
    for (const it of Array.from(transfer.items || [])) {
      if (it && it.kind === 'file' && typeof it.getAsFile === 'function') keep(it.getAsFile());
    }
    return out;
  }

  function hasImages(transfer) { return filesOn(transfer).length > 0; }

  function readOne(file, Reader) {
    return new Promise((resolve) => {
      let reader;
      try { reader = new Reader(); } catch (e) { resolve(null); return; }
      reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : null);
      reader.onerror = () => resolve(null);
      try { reader.readAsDataURL(file); } catch (e) { resolve(null); }
    });
  }

  async function imagesFrom(transfer, options) {
    const Reader = (options && options.FileReader) || root.FileReader;
    if (!Reader) return [];
    const files = filesOn(transfer);
    const urls = await Promise.all(files.map((f) => readOne(f, Reader)));
    const seen = new Set();
    const out = [];
    files.forEach((f, i) => {
      const url = urls[i];
      // The same bytes are the same picture, whichever list they came by.
      if (!url || seen.has(url)) return;
      seen.add(url);
      out.push({ dataUrl: url, name: f.name || '', type: f.type || '', bytes: typeof f.size === 'number' ? f.size : 0 });
    });
    return out;
  }

  const ClipboardImages = { filesOn, hasImages, imagesFrom };
  root.ClipboardImages = ClipboardImages;
  if (typeof module === 'object' && module.exports) module.exports = ClipboardImages;
})(typeof window !== 'undefined' ? window : globalThis);
