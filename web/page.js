// The page's script: it moves text between the fields and the engine (the
// same C++ as rarerada-check) and draws what the engine says. Every verdict,
// reason and clean-up comes from the engine; text from files and fields is
// shown as text, never as HTML.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  let engine = null;
  // Compiled as it is made, from the bytes the page carries: no fetch for
  // its own data: address, which the page's policy would refuse.
  const ready = Promise.resolve(RarEradaEngine({ print: () => {}, printErr: () => {} })).then((instance) => { engine = instance; });
  const call = (name, ...args) => JSON.parse(engine.ccall(name, 'string', args.map((a) => (typeof a === 'number' ? 'number' : 'string')), args));
  // A count as Italian writes it, the thousands apart by points: 1.000.000
  // (by hand: Intl's Italian leaves four digits together, 1000).
  const number = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  const element = (tag, text, className) => {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (className) e.className = className;
    return e;
  };

  // Tabs: each a button, reached with Tab and chosen with Enter; arrows too.
  const tabs = [...document.querySelectorAll('[role="tab"]')];
  const select = (tab) => {
    for (const t of tabs) {
      const on = t === tab;
      t.setAttribute('aria-selected', on ? 'true' : 'false');
      $(t.getAttribute('aria-controls')).hidden = !on;
    }
  };
  tabs.forEach((tab, i) => {
    tab.tabIndex = 0;
    tab.addEventListener('click', () => select(tab));
    tab.addEventListener('keydown', (event) => {
      if (event.key !== 'ArrowRight' && event.key !== 'ArrowLeft') return;
      const next = tabs[(i + (event.key === 'ArrowRight' ? 1 : tabs.length - 1)) % tabs.length];
      select(next);
      next.focus();
      event.preventDefault();
    });
  });

  // The colour of a verdict: wrong, correct, or correct with the engine's warning.
  const verdictClass = (esito, warned) => (esito !== 'corretto' ? 'bad' : warned ? 'warn' : 'ok');
  // "corretto" or "errato" in its colour, and the words after it.
  const showVerdict = (box, r, words) => {
    box.textContent = '';
    box.append(element('strong', r.esito, verdictClass(r.esito, r.avviso)));
    const after = words ?? (r.esito === 'corretto' ? r.nota : r.motivo);
    if (after) box.append(document.createTextNode(': ' + after));
  };
  const fill = (list, pairs) => {
    list.textContent = '';
    for (const [term, value] of pairs) {
      if (value === undefined || value === '') continue;
      list.append(element('dt', term), element('dd', value));
    }
    list.hidden = list.childElementCount === 0;
  };
  const copy = async (text, button) => {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // Where the page may not write the clipboard (opened from disk in
      // some browsers), the older way.
      const area = element('textarea', text);
      document.body.append(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    }
    const label = button.textContent;
    button.textContent = 'Copiato';
    setTimeout(() => { button.textContent = label; }, 1200);
  };

  // A proposal drawn against the text typed: what it adds marked, what it
  // takes away struck through (the part between what they share at the
  // start and at the end).
  const proposal = (typed, proposed) => {
    let start = 0;
    while (start < typed.length && start < proposed.length && typed[start] === proposed[start]) ++start;
    let end = 0;
    while (end < typed.length - start && end < proposed.length - start
      && typed[typed.length - 1 - end] === proposed[proposed.length - 1 - end]) ++end;
    const line = element('span', undefined, 'proposal');
    line.append(proposed.slice(0, start));
    if (typed.length - end > start) line.append(element('del', typed.slice(start, typed.length - end)));
    if (proposed.length - end > start) line.append(element('mark', proposed.slice(start, proposed.length - end)));
    line.append(proposed.slice(proposed.length - end));
    return line;
  };

  // Controlla IBAN: the verdict follows the typing, without a box.
  let ibanNow = null;
  // A proposal chosen: the text it replaced and the change, until the
  // field holds something else.
  let taken = null;
  // Text that came whole (pasted, dropped), told to the engine: it judges
  // such a text as it is, and counts what is missing only while an IBAN is
  // typed a key at a time.
  let whole = false;
  const showIban = () => {
    const value = $('iban').value;
    const box = $('iban-verdict');
    for (const id of ['iban-marked', 'iban-details', 'iban-copy', 'iban-suggestions', 'iban-back']) $(id).hidden = true;
    if (taken && taken.proposed !== value) taken = null;
    ibanNow = null;
    if (!engine || value.trim() === '') {
      box.textContent = '';
      return;
    }
    const r = call('rr_iban', value, whole ? 1 : 0);
    if (r.inizio) {
      box.textContent = 'Continua a scrivere: un IBAN comincia con la sigla del paese';
      return;
    }
    if (r.mancano) {
      box.textContent = `${r.mancano === 1 ? 'Manca 1 carattere' : `Mancano ${r.mancano} caratteri`} ${r.paese_di}`;
      return;
    }
    showVerdict(box, r);
    if (taken && r.esito === 'corretto') {
      // Valid as it now stands, but not what was typed: never a plain
      // "corretto".
      box.textContent = '';
      box.append(element('strong', 'da confermare', 'warn'),
        document.createTextNode(`: questo IBAN è valido così com'è scritto, ma è stato cambiato da quello inserito (${taken.change}). `
          + 'Confermalo con chi te l\'ha dato prima di usarlo.'));
      if (r.avviso) box.append(document.createTextNode(` Inoltre: ${r.nota}`));
      $('iban-typed').textContent = `Torna al testo inserito: ${taken.typed}`;
      $('iban-back').hidden = false;
    }
    if (r.esito === 'corretto') {
      ibanNow = r;
      fill($('iban-details'), [
        ['Paese', `${r.nome_paese} (${r.paese}), ${r.area}`],
        ['Formato cartaceo', r.stampa], ['Formato elettronico', r.elettronico],
        ['CIN', r.cin], ['ABI', r.abi], ['CAB', r.cab], ['Conto', r.conto],
        ['Banca', r.abi ? undefined : r.banca], ['Sportello', r.cab ? undefined : r.sportello],
      ]);
      $('iban-copy').hidden = false;
      return;
    }
    if (r.posizione) {
      // The character the reason names, marked in the text as the engine cleaned it.
      const marked = $('iban-marked');
      marked.textContent = '';
      [...r.elettronico].forEach((c, i) => {
        if (i > 0 && i % 4 === 0) marked.append(' ');
        marked.append(i + 1 === r.posizione ? element('mark', c) : c);
      });
      marked.hidden = false;
    }
    const list = $('iban-suggestion-list');
    list.textContent = '';
    for (const s of r.suggerimenti || []) {
      const button = element('button');
      // A CIN made anew fits any account: its words in the warning's colour.
      button.append(proposal(r.elettronico, s.testo), element('span', s.modifica, s.cambia_cin ? 'warn' : undefined));
      button.type = 'button';
      button.id = `suggestion-${list.childElementCount + 1}`;
      button.addEventListener('click', () => {
        taken = { typed: value, proposed: s.testo, change: s.modifica };
        $('iban').value = s.testo;
        showIban();
        $('iban').focus();
      });
      const item = element('li');
      item.append(button);
      list.append(item);
    }
    $('iban-suggestions').hidden = list.childElementCount === 0;
  };
  $('iban').addEventListener('input', (event) => {
    whole = event.inputType === 'insertFromPaste' || event.inputType === 'insertFromDrop' || (event.data ?? '').length > 1;
    showIban();
  });
  $('iban-typed').addEventListener('click', () => {
    if (!taken) return;
    $('iban').value = taken.typed;
    taken = null;
    whole = true;
    showIban();
    $('iban').focus();
  });
  $('copy-electronic').addEventListener('click', (e) => ibanNow && copy(ibanNow.elettronico, e.target));
  $('copy-print').addEventListener('click', (e) => ibanNow && copy(ibanNow.stampa, e.target));

  // Calcola CIN e IBAN.
  let cinNow = null;
  // The words for a list of fields: "ABI, CAB e conto".
  const together = (names) => (names.length < 2 ? names.join('') : `${names.slice(0, -1).join(', ')} e ${names[names.length - 1]}`);
  $('cin-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const fields = [['abi', 'ABI'], ['cab', 'CAB'], ['conto', 'conto']];
    const box = $('cin-verdict');
    $('cin-padded').hidden = true;
    // Every field still empty named at once, before anything is computed.
    const empty = fields.filter(([id]) => $(id).value.trim() === '').map(([, name]) => name);
    if (empty.length) {
      cinNow = null;
      box.textContent = `Da compilare: ${together(empty)}.`;
      fill($('cin-details'), []);
      $('cin-copy').hidden = true;
      return;
    }
    const r = call('rr_cin', $('abi').value, $('cab').value, $('conto').value);
    cinNow = r.esito === 'corretto' ? r : null;
    if (!cinNow) {
      showVerdict(box, r);
      fill($('cin-details'), []);
      $('cin-copy').hidden = true;
      return;
    }
    // A result, not a verdict: the CIN these three give.
    box.textContent = '';
    box.append(element('strong', `Il CIN è ${r.cin}`, 'ok'));
    // The codes as the IBAN holds them, from the engine: where one differs
    // from what was typed, it was completed with zeros.
    const parts = call('rr_iban', r.iban);
    const padded = fields.filter(([id]) => {
      const typed = $(id).value.trim().toUpperCase();
      const whole = parts[id] || '';
      return whole.length > typed.length && whole.endsWith(typed) && /^0+$/.test(whole.slice(0, whole.length - typed.length));
    }).map(([id, name]) => `${name} ${parts[id]}`);
    if (padded.length) {
      $('cin-padded').textContent = `Completati con zeri a sinistra: ${together(padded)}.`;
      $('cin-padded').hidden = false;
    }
    fill($('cin-details'), [['CIN', r.cin], ['ABI', parts.abi], ['CAB', parts.cab], ['Conto', parts.conto], ['BBAN', r.bban],
      ['IBAN elettronico', r.iban], ['IBAN cartaceo', r.stampa]]);
    $('cin-copy').hidden = false;
  });
  $('copy-cin-electronic').addEventListener('click', (e) => cinNow && copy(cinNow.iban, e.target));
  $('copy-cin-print').addEventListener('click', (e) => cinNow && copy(cinNow.stampa, e.target));

  // Controlla BBAN e BIC.
  $('bban-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const r = call('rr_bban', $('bban').value);
    showVerdict($('bban-verdict'), r);
    // A correct BBAN's codes and its IBAN, composed by the engine from the
    // pieces of the BBAN; shown only where it gives back this very BBAN.
    let pairs = [];
    if (r.esito === 'corretto') {
      const bban = $('bban').value.replace(/[\s-]/g, '').toUpperCase();
      const c = call('rr_cin', bban.slice(1, 6), bban.slice(6, 11), bban.slice(11));
      if (c.esito === 'corretto' && c.bban === bban) {
        const parts = call('rr_iban', c.iban);
        pairs = [['CIN', parts.cin], ['ABI', parts.abi], ['CAB', parts.cab], ['Conto', parts.conto],
          ['IBAN elettronico', c.iban], ['IBAN cartaceo', c.stampa]];
      }
    }
    fill($('bban-details'), pairs);
  });
  $('bic-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const r = call('rr_bic', $('bic').value);
    // Only the code's form is checked: said in the verdict and beside it.
    showVerdict($('bic-verdict'), r);
    if (r.esito === 'corretto') $('bic-verdict').querySelector('strong').textContent = 'forma corretta';
    $('bic-note').hidden = r.esito !== 'corretto';
  });

  // Controlla un elenco: the run in a worker, its rows kept in another (the
  // store), which gives the page only those it draws.
  let chosen = null; // a file chosen or dropped
  let worker = null; // the run under way
  let store = null; // the rows shown, or being found
  // The store's counts: rows kept, and of them wrong.
  let counts = { rows: 0, wrong: 0 };
  // The rows last given by the store for the screen, and for paper.
  let onScreen = null;
  let onPaper = null;
  let asked = 0; // the last view asked of the store
  // A run: the input and the options as they were when "Controlla l'elenco"
  // was pressed. The table shows shownRun's rows (null until a run ends);
  // the download runs that same input again and "Copia come colonna" copies
  // those rows, both only while the file and the options are still the ones
  // shown: else they would give one file's verdicts beside another's.
  let running = null;
  let shownRun = null;
  let saving = false; // a download under way
  let said = ''; // the download's last word
  const RowHeight = 28;
  const MaxHeight = 8000000;
  // The options as the engine takes them, one a line: the page's controls,
  // not a command line.
  const options = () => {
    const s = [`comando ${$('command').value}`];
    if ($('header').checked) s.push('intestazione');
    const column = $('column').value.trim();
    if (column) s.push(`colonna ${column}`);
    const shown = $('shown').value.trim();
    if (shown) s.push(`mostra ${shown}`);
    if ($('delimiter').value) s.push(`separatore ${$('delimiter').value}`);
    if ($('encoding').value) s.push(`codifica ${$('encoding').value}`);
    if ($('suggest').checked && $('command').value === 'iban') s.push('suggerisci');
    return s;
  };
  const snapshot = () => {
    const paste = chosen ? '' : $('paste').value;
    return {
      chosen, paste, options: options(), header: $('header').checked, command: $('command').value,
      suggest: $('suggest').checked && $('command').value === 'iban', shown: $('shown').value.trim(),
      blob: chosen || new Blob([paste], { type: 'text/plain' }), name: chosen ? chosen.name : 'testo incollato',
    };
  };
  const stillShown = (run) => run !== null && run.chosen === chosen && (chosen !== null || run.paste === $('paste').value)
    && run.options.join('\n') === options().join('\n');
  // The download and the copy offered only for what the table shows.
  const offer = () => {
    const fresh = stillShown(shownRun);
    $('download').disabled = !fresh || saving;
    $('copy-column').disabled = !fresh || counts.rows === 0;
    $('download-status').textContent = shownRun && !fresh && !running && !saving
      ? `Il file o le opzioni sono cambiati: la tabella mostra ancora i risultati di «${shownRun.name}». `
        + 'Premi «Controlla l\'elenco» per controllare di nuovo, poi scaricali o copiali.'
      : said;
  };
  const say = (text) => { said = text; offer(); };
  // What went wrong in a worker, in the person's words.
  const trouble = (e) => {
    const { name, message } = e instanceof Object ? e : { message: String(e) };
    if (name === 'NotReadableError' || name === 'NotFoundError') {
      return 'il file non si può più leggere: forse è stato modificato, spostato o cancellato dopo averlo scelto. Sceglilo di nuovo.';
    }
    if (name === 'RangeError') return 'la memoria del browser non basta.';
    if (name === 'QuotaExceededError') return 'il disco è pieno.';
    if (name === 'NotAllowedError') return 'il browser non permette di scrivere il file.';
    return `errore imprevisto (${name ? name + ': ' : ''}${message || 'senza descrizione'}).`;
  };
  // One input at a time: a file chosen empties the pasted text, and text
  // pasted forgets the file.
  const showChosen = () => {
    $('file-chosen').textContent = chosen ? `File scelto: ${chosen.name} (${number(chosen.size)} byte)` : 'Nessun file scelto';
  };
  $('file').addEventListener('change', () => {
    chosen = $('file').files[0] || null;
    if (chosen) $('paste').value = '';
    showChosen();
  });
  $('paste').addEventListener('input', () => {
    chosen = null;
    $('file').value = '';
    showChosen();
  });
  // Suggestions are for IBANs only.
  const showSuggest = () => { $('suggest-line').hidden = $('command').value !== 'iban'; };
  $('command').addEventListener('change', showSuggest);
  showSuggest();
  // Any change of the input or of an option (after the ones above).
  $('list-form').addEventListener('input', offer);
  $('list-form').addEventListener('change', offer);
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    chosen = event.dataTransfer.files[0] || null;
    if (chosen) {
      // The field shows the file dropped as one chosen (where the browser
      // lets a page hand it the files).
      try {
        $('file').files = event.dataTransfer.files;
      } catch {
        $('file').value = '';
      }
      $('paste').value = '';
      $('list-status').textContent = `File: ${chosen.name}`;
    }
    showChosen();
    offer();
  });

  const workerOf = (id) => new Worker(URL.createObjectURL(new Blob([$(id).textContent], { type: 'text/javascript' })));
  // A run's worker compiles the engine as it starts: one is made ready
  // beforehand, so that a run starts on one already compiled.
  let spare = null;
  const startWorker = () => {
    const w = spare || new Worker(URL.createObjectURL(new Blob([$('engine').textContent + '\n' + $('worker-source').textContent],
      { type: 'text/javascript' })));
    spare = null;
    return w;
  };
  const prepare = () => { spare ??= startWorker(); };
  $('tab-list').addEventListener('click', prepare);
  $('tab-list').addEventListener('focus', prepare);

  // On paper every row (up to PrintRows), in the page only those on screen.
  const PrintRows = 100000;
  const paper = window.matchMedia('print');
  let printing = false;
  const onlyWrong = () => $('only-errors').checked;
  const total = () => (onlyWrong() ? counts.wrong : counts.rows);
  // A cell of the store's rows: column c's text of row k.
  const cell = (c, k) => c.text.slice(k ? c.ends[k - 1] : 0, c.ends[k]);
  let pending = false; // a view asked of the store and not yet given
  const ask = (first, count) => {
    if (!store || pending) return;
    pending = true;
    store.postMessage({ kind: 'view', id: ++asked, first, count, onlyWrong: onlyWrong() });
  };
  // A cell that may be cut short on screen: its whole text in its title.
  const long = (text) => {
    const td = element('td', text, 'long');
    td.title = text;
    return td;
  };
  const draw = () => {
    const box = $('table-box');
    const body = $('rows');
    const n = total();
    // Read before the rows go: read after, the browser would lay out the
    // emptied table and scroll it back to its top.
    const scrollTop = box.scrollTop;
    // As many rows as the box can show once grown (its height now may be
    // that of an empty table), and those it shows now.
    const count = Math.ceil(Math.max(box.clientHeight, window.innerHeight) / RowHeight) + 10;
    // A browser draws no element past some millions of pixels (Chromium
    // about 33): a longer table is as tall as MaxHeight, and where it is
    // scrolled to says which part of the list is shown there.
    const scaled = !printing && n * RowHeight > MaxHeight;
    const height = scaled ? MaxHeight : n * RowHeight;
    const shows = Math.floor(box.clientHeight / RowHeight);
    const first = printing ? 0 : scaled
      ? Math.max(0, Math.min(n - shows, Math.round((scrollTop / Math.max(1, height - box.clientHeight)) * (n - shows))))
      : Math.max(0, Math.floor(scrollTop / RowHeight) - 5);
    const last = Math.min(n, printing ? PrintRows : first + count);
    // Of those, the ones the store has given; the others asked for, with
    // a screen's worth on each side.
    const r = printing ? onPaper : onScreen;
    const mine = r && r.onlyWrong === onlyWrong();
    const from = mine ? Math.min(last, Math.max(first, r.first)) : first;
    const to = mine ? Math.max(from, Math.min(last, r.first + r.lines.length)) : first;
    if (!printing && (from > first || to < last)) ask(Math.max(0, first - count), 3 * count);
    body.textContent = '';
    const spacer = (height) => {
      const tr = element('tr');
      tr.style.height = `${height}px`;
      tr.setAttribute('aria-hidden', 'true');
      return tr;
    };
    // Scaled, the rows begin where the box is scrolled to (at the end, so
    // that the last one ends the table).
    const top = scaled ? Math.max(0, Math.min(scrollTop, height - (last - first) * RowHeight)) + (from - first) * RowHeight
      : from * RowHeight;
    if (top > 0) body.append(spacer(top));
    for (let i = from; i < to; ++i) {
      const k = i - r.first;
      const verdict = (r.flags[k] & 1) !== 0 ? 'corretto' : 'errato';
      const tr = element('tr');
      // The verdict beside the line's number: on a narrow screen it shows
      // without scrolling sideways.
      tr.append(element('td', number(r.lines[k])), element('td', verdict, verdictClass(verdict, (r.flags[k] & 2) !== 0)),
        long(cell(r.text, k)), long(r.words[r.notes[k]]));
      if (shownColumns.shown) tr.append(long(cell(r.shown, k)));
      if (shownColumns.cin) tr.append(element('td', cell(r.cin, k)), element('td', cell(r.iban, k)));
      if (shownColumns.proposals) tr.append(long(cell(r.proposals, k)));
      body.append(tr);
    }
    const bottom = height - top - (to - from) * RowHeight;
    if (bottom > 0 && !printing) body.append(spacer(bottom));
  };
  // The table's columns beyond the first four, as the run shown has them.
  let shownColumns = {};
  const heads = (run) => {
    shownColumns = { shown: run.shown !== '', cin: run.command === 'cin', proposals: run.suggest };
    const row = $('results').tHead.rows[0];
    while (row.cells.length > 4) row.deleteCell(4);
    const head = (text) => { const th = element('th', text); th.scope = 'col'; row.append(th); };
    if (shownColumns.shown) head(/^\d+$/.test(run.shown) ? `Colonna ${run.shown}` : run.shown);
    if (shownColumns.cin) { head('CIN'); head('IBAN'); }
    if (shownColumns.proposals) head('Forse intendevi');
  };
  // What the printed list is, and when it was printed.
  const twoDigits = (n) => String(n).padStart(2, '0');
  const toPaper = (on) => {
    if (on === printing) return;
    printing = on;
    if (on) {
      const now = new Date();
      const when = `${twoDigits(now.getDate())}/${twoDigits(now.getMonth() + 1)}/${now.getFullYear()}`
        + ` alle ${twoDigits(now.getHours())}:${twoDigits(now.getMinutes())}`;
      const more = total() > PrintRows ? `; stampate le prime ${number(PrintRows)} righe` : '';
      $('print-head').textContent = shownRun
        ? `Elenco «${shownRun.name}», stampato il ${when}: ${$('list-status').textContent}${more}`
        : `Stampato il ${when}`;
    }
    draw(); // at once: the print is laid out before the next frame
  };
  window.addEventListener('beforeprint', () => toPaper(true));
  window.addEventListener('afterprint', () => toPaper(paper.matches));
  paper.addEventListener('change', () => toPaper(paper.matches));
  let drawing = false;
  const redraw = () => {
    if (drawing) return;
    drawing = true;
    requestAnimationFrame(() => { drawing = false; draw(); });
  };
  // The rows for paper, asked for once a run has ended or the view changed:
  // a print is laid out at once, with no time to ask.
  let paperAsked = 0;
  let papers = 0;
  const askPaper = () => {
    onPaper = null;
    if (store) store.postMessage({ kind: 'view', id: paperAsked = -(++papers), first: 0, count: PrintRows, onlyWrong: onlyWrong() });
  };
  $('table-box').addEventListener('scroll', redraw);
  $('only-errors').addEventListener('change', () => {
    onScreen = null;
    if (!running) askPaper();
    redraw();
  });

  // The counts of a run in the page's words: "5 righe, 3 corrette, 2
  // errate, 0 con avviso" and what was skipped.
  const counted = (n, one, many) => `${number(n)} ${n === 1 ? one : many}`;
  const summary = (r, run) => {
    let s = `${counted(r.righe, 'riga', 'righe')}, ${counted(r.corrette, 'corretta', 'corrette')}, `
      + `${counted(r.errate, 'errata', 'errate')}, ${number(r.avvisi)} con avviso`;
    if (r.vuote) s += `; ${counted(r.vuote, 'riga vuota saltata', 'righe vuote saltate')}`;
    if (r.mai_chiuse) s += `; ${counted(r.mai_chiuse, 'riga con virgolette mai chiuse', 'righe con virgolette mai chiuse')}`;
    if (r.tagliate) s += `; la tabella mostra le prime ${number(r.tenute)} righe`;
    if (r.intestazione_saltata) s += '; la prima riga è saltata perché è un\'intestazione';
    if (r.sembra_intestazione) s += '; la prima riga sembra un\'intestazione: spunta «La prima riga è un\'intestazione» per saltarla';
    return s;
  };
  // A list of names as Italian writes it: «A», «B» e «C».
  const quoted = (names) => together(names.map((n) => `«${n}»`));
  // A column by its number, and by its name where the header gives one.
  const columnNamed = (n, header) => (header && header[n - 1] ? `«${header[n - 1]}» (la ${n}ª)` : `${n}`);
  const codeWords = { iban: 'IBAN', bban: 'BBAN', bic: 'BIC', cin: 'ABI, CAB e conto' };
  // What the engine says during a run, by its code and data, in the page's
  // words: its fields, not the program's options.
  const noticeWords = (n, run) => {
    switch (n.avviso) {
    case 'non_utf8': return 'Il file non è in UTF-8: è stato letto come Windows-1252, la codifica di Excel su Windows.';
    case 'separatore': return n.separatore === '\t' ? 'Campi separati da tabulazioni, come dice la prima riga.'
      : `Campi separati da «${n.separatore}», come dice la prima riga.`;
    case 'sembra_intestazione': return `La riga 1 («${n.campo}») sembra un'intestazione ed è stata controllata come le altre: `
      + 'per saltarla, spunta «La prima riga è un\'intestazione».';
    case 'non_intestazione': return `La prima riga è saltata come intestazione, ma non sembra esserlo: «${n.riga}». `
      + 'Se contiene dati, togli la spunta da «La prima riga è un\'intestazione».';
    case 'colonna_assente': return `La colonna «${n.cercata}» non c'è: le colonne sono ${quoted(n.colonne)}.`;
    case 'colonne_scelte': {
      if (n.come === 'una') return '';
      if (n.come === 'nessuna') {
        return `Nessuna colonna sembra di ${codeWords[run.command]}: scrivi in «Colonna» il numero o il nome di quella da controllare.`;
      }
      const header = n.intestazione.length ? n.intestazione : null;
      const which = n.colonne.length === 1 ? `la colonna ${columnNamed(n.colonne[0], header)}`
        : `le colonne ${together(n.colonne.map((c) => columnNamed(c, header)))}`;
      const how = n.come === 'intestazione' ? 'dal nome nell\'intestazione' : 'da ciò che contengono le prime righe';
      const other = n.altra ? `; anche la colonna ${columnNamed(n.altra, header)} potrebbe esserlo` : '';
      return `Controllata ${which}, scelta ${how}${other}. Per un'altra, scrivila in «Colonna».`;
    }
    case 'foglio_illeggibile': return `Il foglio di calcolo non si può leggere: ${n.motivo}.`;
    case 'foglio_vecchio_o_protetto': return 'Il file è nel formato vecchio di Office (.xls) o è protetto da una password: '
      + 'salvalo come .xlsx o .ods, senza password.';
    case 'non_foglio': return 'Il file non è un foglio di calcolo: è stato letto come testo.';
    case 'accorciato': return `Il file si è accorciato mentre veniva letto, dopo la riga ${number(n.dopo_riga)}: i risultati valgono fin lì.`;
    case 'errore_lettura': return `Il file non si è potuto leggere oltre la riga ${number(n.dopo_riga)}.`;
    case 'lettura_fermata': return n.dopo_riga ? `La lettura si è fermata dopo la riga ${number(n.dopo_riga)}: ${n.motivo}.`
      : `Il file non si può leggere: ${n.motivo}.`;
    default: return '';
    }
  };
  // Options the engine refused, in the words of the field they came from.
  const refused = {
    colonna: 'Colonna: scrivi il numero della colonna (1 è la prima) o il nome che ha nell\'intestazione.',
    mostra: 'Colonna da mostrare: scrivi il numero della colonna (1 è la prima) o il nome che ha nell\'intestazione.',
    separatore: 'Separatore: scegline uno dall\'elenco.',
  };

  const finish = (shown) => {
    $('cancel').disabled = true;
    if (worker) worker.terminate();
    worker = null;
    running = null;
    shownRun = shown;
    if (!shown && store) {
      store.terminate();
      store = null;
    }
    offer();
  };
  const start = async () => {
    await ready;
    // Pressed again during a run: that run ends, and this one starts on
    // the file and the options as they are now.
    const again = worker !== null;
    if (worker) worker.terminate();
    worker = null;
    // The rows shown before go with their store.
    if (store) store.terminate();
    store = null;
    const run = snapshot();
    running = run;
    shownRun = null;
    if (!saving) said = '';
    counts = { rows: 0, wrong: 0 };
    onScreen = null;
    onPaper = null;
    pending = false;
    heads(run);
    // A new run shown from its top, and in view.
    $('table-box').scrollTop = 0;
    redraw();
    $('progress-line').scrollIntoView({ block: 'start' });
    $('list-messages').textContent = '';
    $('progress').value = 0;
    $('cancel').disabled = false;
    offer();
    if (run.blob.size === 0) {
      $('list-status').textContent = 'L\'elenco è vuoto: scegli un file o incolla delle righe.';
      finish(null);
      return;
    }
    $('list-status').textContent = again ? 'Controllo ricominciato da capo con il file e le opzioni di adesso…' : 'Controllo in corso…';
    const mine = startWorker();
    const kept = workerOf('store-source');
    worker = mine;
    store = kept;
    let missing = null; // the column named that the header has not
    const channel = new MessageChannel();
    kept.postMessage({ kind: 'port', port: channel.port1 }, [channel.port1]);
    kept.onmessage = ({ data }) => {
      if (store !== kept) return; // a run pressed over
      if (data.kind === 'view') {
        if (data.id === paperAsked) {
          onPaper = data;
          if (printing) draw();
          return;
        }
        if (data.id === asked) pending = false;
        onScreen = data;
        redraw();
        return;
      }
      if (data.kind === 'column') {
        copyColumn(data.text);
        return;
      }
      if (data.rows !== undefined) counts = { rows: data.rows, wrong: data.wrong };
      if (data.kind === 'count') {
        redraw();
      } else if (data.kind === 'notice') {
        // A column that is not there is said by the status.
        if (data.notice.avviso === 'colonna_assente') missing = data.notice;
        const words = missing === data.notice ? '' : noticeWords(data.notice, run);
        if (words) $('list-messages').append(element('li', words));
      } else if (data.kind === 'progress') {
        if (data.size) $('progress').value = data.offset / data.size;
      } else if (data.kind === 'done') {
        $('progress').value = 1;
        const r = data.result;
        if (!r.letto && missing) {
          $('list-status').textContent = `Nessuna riga controllata: ${noticeWords(missing, run).replace(/^L/, 'l')}`;
          finish(null);
          return;
        }
        if (r.errore) {
          $('list-status').textContent = refused[r.errore];
          finish(null);
          return;
        }
        $('list-status').textContent = (r.letto ? '' : 'Lettura interrotta: ') + summary(r, run);
        finish(run);
        askPaper();
        redraw();
      } else if (data.kind === 'error') {
        $('list-status').textContent = `Controllo interrotto: ${trouble(data)} Restano le ${number(counts.rows)} righe già controllate.`;
        finish(run);
        askPaper();
      }
    };
    mine.onerror = (e) => {
      if (worker !== mine) return;
      e.preventDefault();
      $('list-status').textContent = `Errore nel controllo: ${e.message || 'errore imprevisto'}. Le righe già controllate restano.`;
      finish(run);
      askPaper();
    };
    mine.postMessage({ settings: [...run.options, 'formato righe'], name: run.name, blob: run.blob, format: 'righe',
      port: channel.port2 }, [channel.port2]);
    prepare();
  };
  $('list-form').addEventListener('submit', (event) => {
    event.preventDefault();
    start();
  });
  $('cancel').addEventListener('click', () => {
    if (!worker) return;
    worker.terminate();
    worker = null;
    $('list-status').textContent = `Annullato: restano le ${number(counts.rows)} righe già controllate.`;
    finish(running); // the download checks the whole input again
    askPaper();
  });

  const saveTo = async () => {
    if (typeof window.showSaveFilePicker === 'function') {
      let handle = null;
      try {
        handle = await window.showSaveFilePicker({ suggestedName: 'risultati.csv',
          types: [{ description: 'File CSV', accept: { 'text/csv': ['.csv'] } }] });
      } catch (e) {
        if (e.name === 'AbortError') return null; // the dialog closed
        // Refused here (a setting, a frame): the download below.
      }
      if (handle) {
        const file = await handle.createWritable();
        return { name: handle.name, write: (bytes) => file.write(bytes), close: () => file.close(), abort: () => file.abort(), asked: true };
      }
    }
    const pieces = [];
    return {
      name: 'risultati.csv',
      write: (bytes) => { pieces.push(new Blob([bytes])); },
      close: () => {
        const url = URL.createObjectURL(new Blob(pieces, { type: 'text/csv;charset=utf-8' }));
        pieces.length = 0;
        const a = element('a');
        a.href = url;
        a.download = 'risultati.csv';
        document.body.append(a);
        a.click();
        a.remove();
        // The download holds the Blob once begun; until the URL goes, the
        // page would too.
        setTimeout(() => URL.revokeObjectURL(url), 60000);
      },
      abort: () => { pieces.length = 0; },
    };
  };
  // A port whose other end is closed: what is handed to it is dropped.
  // (ArrayBuffer's transfer(0) frees nothing in Chromium, and hides the
  // bytes from the collector: 1.26 GB where 461 MB were.)
  const drain = (() => {
    const channel = new MessageChannel();
    channel.port2.close();
    return channel.port1;
  })();
  $('download').addEventListener('click', async () => {
    // The results as rarerada-check --formato csv writes them, from the
    // input the table shows.
    const run = shownRun;
    if (!run || saving || !stillShown(run)) return;
    saving = true;
    offer();
    let to = null;
    try {
      to = await saveTo();
    } catch (e) {
      saving = false;
      say(`Il file non si può creare: ${trouble(e)}`);
      return;
    }
    if (!to) {
      saving = false;
      say('Salvataggio annullato.');
      return;
    }
    say('Preparazione dei risultati…');
    const w = startWorker();
    let writing = Promise.resolve();
    let over = false;
    const end = (text) => {
      if (over) return;
      over = true;
      w.terminate();
      saving = false;
      say(text);
      // The next run's worker made ready once this one has ended: not two
      // engines' memory at once.
      prepare();
    };
    const fail = (text) => {
      if (over) return;
      Promise.resolve().then(() => to.abort()).catch(() => {});
      end(text);
    };
    w.onmessage = ({ data }) => {
      if (data.kind === 'piece') {
        // Written in order, each piece let go once written: handed to a port
        // no one reads, its memory goes at once rather than at the page's
        // next garbage collection (the writable and the Blob keep copies).
        // Saving the results of 10,000,000 lines took the renderer 461 MB at
        // most so, 343 MB (from 329 MB; web/tests/bench_page.mjs).
        const bytes = data.bytes;
        writing = writing.then(() => over || to.write(bytes)).then(() => drain.postMessage(null, [bytes.buffer]));
        writing.catch((e) => fail(`Scrittura del file non riuscita: ${trouble(e)}`));
        if (data.size) say(`Preparazione dei risultati: ${Math.floor((100 * data.offset) / data.size)} %`);
      } else if (data.kind === 'done') {
        w.terminate();
        writing.then(() => to.close()).then(
          () => end(to.asked ? `Risultati salvati in ${to.name}.` : `Risultati pronti: il browser li scarica come ${to.name}.`),
          (e) => fail(`Scrittura del file non riuscita: ${trouble(e)}`));
      } else if (data.kind === 'error') {
        fail(`Scaricamento non riuscito: ${trouble(data)}`);
      }
    };
    w.onerror = (e) => {
      e.preventDefault();
      fail(`Scaricamento non riuscito: ${e.message || 'errore imprevisto'}.`);
    };
    w.onmessageerror = () => fail('Scaricamento non riuscito: un pezzo dei risultati non è arrivato.');
    w.postMessage({ settings: [...run.options, 'formato csv'], name: run.name, blob: run.blob, format: 'csv' });
  });
  // "Copia come colonna": the store makes the text, one line a row of the sheet.
  let copyButton = null;
  const copyColumn = (t) => { if (copyButton) copy(t, copyButton); };
  $('copy-column').addEventListener('click', (e) => {
    if (!stillShown(shownRun) || !store) return;
    copyButton = e.target;
    store.postMessage({ kind: 'column', header: shownRun.header });
  });

  ready.then(() => { if ($('iban').value) showIban(); });
})();
