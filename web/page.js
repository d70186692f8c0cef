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

  // Controlla un elenco: the work in a worker, the table drawn only where it shows.
  let chosen = null; // a file chosen or dropped
  let worker = null;
  let rows = [];
  let view = [];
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
  const options = () => {
    const w = [$('command').value];
    if ($('header').checked) w.push('--intestazione');
    const column = $('column').value.trim();
    if (column) w.push('--colonna', column);
    const shown = $('shown').value.trim();
    if (shown) w.push('--mostra', shown);
    if ($('delimiter').value) w.push('--separatore', $('delimiter').value);
    if ($('encoding').value) w.push('--codifica', $('encoding').value);
    return w;
  };
  const words = (run, format) => [run.options[0], '--formato', format, ...run.options.slice(1)];
  const snapshot = () => {
    const paste = chosen ? '' : $('paste').value;
    return {
      chosen, paste, options: options(), header: $('header').checked,
      blob: chosen || new Blob([paste], { type: 'text/plain' }), name: chosen ? chosen.name : 'testo incollato',
    };
  };
  const stillShown = (run) => run !== null && run.chosen === chosen && (chosen !== null || run.paste === $('paste').value)
    && run.options.join('\n') === options().join('\n');
  // The download and the copy offered only for what the table shows.
  const offer = () => {
    const fresh = stillShown(shownRun);
    $('download').disabled = !fresh || saving;
    $('copy-column').disabled = !fresh || rows.length === 0;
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
  // Any change of the input or of an option (after the two above).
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

  const startWorker = () => {
    const source = $('engine').textContent + '\n' + $('worker-source').textContent;
    return new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  };

  // On paper every row (up to PrintRows), in the page only those on screen.
  const PrintRows = 100000;
  const paper = window.matchMedia('print');
  let printing = false;
  const draw = () => {
    const box = $('table-box');
    const body = $('rows');
    const first = printing ? 0 : Math.max(0, Math.floor(box.scrollTop / RowHeight) - 5);
    // As many rows as the box can show once grown (its height now may be
    // that of an empty table), and those it shows now.
    const count = Math.ceil(Math.max(box.clientHeight, window.innerHeight) / RowHeight) + 10;
    const last = Math.min(view.length, printing ? PrintRows : first + count);
    body.textContent = '';
    const spacer = (height) => {
      const tr = element('tr');
      tr.style.height = `${height}px`;
      tr.setAttribute('aria-hidden', 'true');
      return tr;
    };
    if (first > 0) body.append(spacer(first * RowHeight));
    for (let i = first; i < last; ++i) {
      const [line, text, verdict, words, field, , warned] = rows[view[i]];
      const tr = element('tr');
      // The verdict beside the line's number: on a narrow screen it shows
      // without scrolling sideways.
      tr.append(element('td', number(line)), element('td', verdict, verdictClass(verdict, warned)), element('td', text),
        element('td', words), element('td', field));
      body.append(tr);
    }
    if (last < view.length && !printing) body.append(spacer((view.length - last) * RowHeight));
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
      const more = view.length > PrintRows ? `; stampate le prime ${number(PrintRows)} righe` : '';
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
  const refilter = () => {
    const errors = $('only-errors').checked;
    view = [];
    rows.forEach((r, i) => { if (!errors || r[2] !== 'corretto') view.push(i); });
    redraw();
  };
  $('table-box').addEventListener('scroll', redraw);
  $('only-errors').addEventListener('change', refilter);

  const finish = (shown) => {
    $('cancel').disabled = true;
    worker = null;
    running = null;
    shownRun = shown;
    offer();
  };
  $('list-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    await ready;
    // Pressed again during a run: that run ends, and this one starts on
    // the file and the options as they are now.
    const again = worker !== null;
    if (worker) worker.terminate();
    const run = snapshot();
    running = run;
    shownRun = null;
    if (!saving) said = '';
    rows = [];
    view = [];
    // A new run shown from its top, and in view.
    $('table-box').scrollTop = 0;
    redraw();
    $('progress-line').scrollIntoView({ block: 'start' });
    $('list-messages').textContent = '';
    $('shown-head').textContent = $('shown').value.trim() ? `Colonna ${$('shown').value.trim()}` : 'Colonna';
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
    worker = mine;
    mine.onmessage = ({ data }) => {
      if (worker !== mine) return; // a run pressed over
      if (data.kind === 'message') {
        $('list-messages').append(element('li', data.text));
      } else if (data.kind === 'rows') {
        const errors = $('only-errors').checked;
        for (const r of data.rows) {
          rows.push(r);
          if (!errors || r[2] !== 'corretto') view.push(rows.length - 1);
        }
        if (data.size) $('progress').value = data.offset / data.size;
        redraw();
      } else if (data.kind === 'done') {
        $('progress').value = 1;
        const r = data.result;
        $('list-status').textContent = r.riepilogo
          ? r.riepilogo + (data.truncated ? '; la tabella mostra le prime 2.000.000 righe' : '')
          : 'Opzioni non valide: vedi il messaggio sotto.';
        mine.terminate();
        finish(r.riepilogo ? run : null);
      } else if (data.kind === 'error') {
        $('list-status').textContent = `Controllo interrotto: ${trouble(data)} Restano le ${number(rows.length)} righe già controllate.`;
        mine.terminate();
        finish(run);
      }
    };
    mine.onerror = (e) => {
      if (worker !== mine) return;
      e.preventDefault();
      $('list-status').textContent = `Errore nel controllo: ${e.message || 'errore imprevisto'}. Le righe già controllate restano.`;
      finish(run);
    };
    mine.postMessage({ words: words(run, 'json'), name: run.name, blob: run.blob, format: 'json' });
  });
  $('cancel').addEventListener('click', () => {
    if (!worker) return;
    worker.terminate();
    $('list-status').textContent = `Annullato: restano le ${number(rows.length)} righe già controllate.`;
    finish(running); // the download checks the whole input again
  });

  // Where the download goes: a file the person names (the browser's "Salva
  // con nome", written a piece at a time as the pieces come: memory stays
  // flat), or where the browser has no such dialog, a download of the
  // pieces joined as one Blob: each piece a Blob as it comes, which no
  // script holds but the browser keeps until it is saved (Chromium in its
  // blob store, on disk past its memory limit).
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
    };
    const fail = (text) => {
      if (over) return;
      Promise.resolve().then(() => to.abort()).catch(() => {});
      end(text);
    };
    w.onmessage = ({ data }) => {
      if (data.kind === 'piece') {
        // Written in order, each piece let go once written.
        writing = writing.then(() => over || to.write(data.bytes));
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
    w.postMessage({ words: words(run, 'csv'), name: run.name, blob: run.blob, format: 'csv' });
  });
  $('copy-column').addEventListener('click', (e) => {
    // One line a row of the sheet, to paste beside it as a new column.
    if (!stillShown(shownRun)) return;
    const last = rows.reduce((m, r) => Math.max(m, r[0]), 0);
    const lines = new Array(last).fill('');
    if (shownRun.header && last > 0) lines[0] = 'Esito';
    for (const [line, , verdict, words] of rows) lines[line - 1] = verdict === 'corretto' ? verdict : `${verdict}: ${words}`;
    copy(lines.join('\n') + '\n', e.target);
  });

  ready.then(() => { if ($('iban').value) showIban(); });
})();
