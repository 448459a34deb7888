// The page's own words: the labels of its controls and what its status line says (the programs'
// dialogue is theirs, the same in every language). Each is keyed by its English text, marked by
// _() (n_() for a count's forms, one and many), which xgettext reads into the catalogues'
// template under the context "page"; their Russian is in po/ru.po, from which the build makes
// texts_ru.js beside this file. "{0}" stands for what the text is given. The page speaks the
// browser's language when it is one of these, as the first of navigator.languages that is
// Russian or English decides, and English otherwise; the document's lang follows.
import { PLURAL as RUSSIAN_PLURAL, TEXTS as RUSSIAN_TEXTS } from "./texts_ru.js";

const _ = (text) => text;
const n_ = (one, many) => ({ forms: [one, many] });

// The page's words, by name: a text, a text given one value, [a text, what shows its value], or
// a count's forms.
export const ENGLISH = {
  title: _("console_io: the five programs"),
  programLabel: _("Program"),
  run: _("Run again"),
  stop: _("Stop"),
  stopTitle: _("The interrupt key, as Ctrl-C"),
  endInput: _("End input"),
  endInputTitle: _("No more keys: the end of the input"),
  save: _("Save transcript"),
  terminalLabel: _("terminal"),
  plotLabel: _("plot of the run"),
  threads: n_("{0} thread", "{0} threads"),
  noSharedMemory: _("no shared memory: one thread, keys as messages"),
  copyLink: _("Link to this run"),
  copyLinkTitle: _("Copy a link that opens the program and types the same answers"),
  linkCopied: _("link copied"),
  linkShown: _("link to the run:"),
  endedRunAgain: _("The program has ended. Enter runs it again."),
  keyIgnored: _("key not taken: the program has ended"),
  programEnded: _("[program ended: {0}]"),
  programFailed: _("[program failed: {0}]"),
  endedWithStatus: _("ended with status {0}"),
  failed: _("failed"),
  waitingForKey: _("waiting for a key"),
  running: _("running"),
  selectionCopied: _("the selected text is copied"),
  noSuchProgram: [_("no program {0}"), JSON.stringify],
  saveCsv: _("CSV"),
  saveCsvTitle: _("Save the run's values as CSV (as --csv)"),
  saveSvg: _("SVG"),
  saveSvgTitle: _("Save the run's picture as SVG"),
  savePng: _("PNG"),
  savePngTitle: _("Save the run's picture as PNG"),
  noPicture: _("no picture: the program is still running or computed nothing"),
};

// The text with its value in place of "{0}", the value as it stands ("$&" included).
const fill = (text, value) => text.replaceAll("{0}", () => String(value));
const keyOf = (entry) => (entry.forms ? entry.forms[0] : Array.isArray(entry) ? entry[0] : entry);

// The page's words in a language: `texts` maps each English key to its text there (a count's
// key, its singular, to its forms), `plural` picks a count's form.
export function tableOf(texts, plural) {
  const table = {};
  for (const [name, entry] of Object.entries(ENGLISH)) {
    if (entry.forms) {
      const forms = texts[entry.forms[0]];
      table[name] = (n) => fill(forms[plural(n)], n);
    } else {
      const key = keyOf(entry);
      const show = Array.isArray(entry) ? entry[1] : String;
      const text = texts[key];
      table[name] = key.includes("{0}") ? (value) => fill(text, show(value)) : text;
    }
  }
  return table;
}

const englishTexts = Object.fromEntries(Object.values(ENGLISH).map((entry) =>
  [keyOf(entry), entry.forms ?? keyOf(entry)]));

export const TABLES = {
  en: tableOf(englishTexts, (n) => (n === 1 ? 0 : 1)),
  ru: tableOf(RUSSIAN_TEXTS, RUSSIAN_PLURAL),
};

// The language of a browser whose preferences are `languages` ("ru-RU", "en", ...).
export function languageOf(languages) {
  for (const tag of languages || []) {
    const primary = String(tag).toLowerCase().split(/[-_]/)[0];
    if (primary in TABLES) return primary;
  }
  return "en";
}

export const LANGUAGE = languageOf(globalThis.navigator?.languages);
export const TEXTS = TABLES[LANGUAGE];

// The document's own words: its language and the controls written in index.html.
if (globalThis.document) {
  const doc = globalThis.document;
  doc.documentElement.lang = LANGUAGE;
  doc.title = TEXTS.title;
  const set = (id, fields) => {
    const element = doc.getElementById(id);
    if (element) Object.assign(element, fields);
  };
  set("program-label", { textContent: TEXTS.programLabel });
  set("run", { textContent: TEXTS.run });
  set("stop", { textContent: TEXTS.stop, title: TEXTS.stopTitle });
  set("end-input", { textContent: TEXTS.endInput, title: TEXTS.endInputTitle });
  set("save", { textContent: TEXTS.save });
  doc.getElementById("program")?.setAttribute("aria-label", TEXTS.programLabel);
  doc.getElementById("terminal")?.setAttribute("aria-label", TEXTS.terminalLabel);
  doc.getElementById("plot")?.setAttribute("aria-label", TEXTS.plotLabel);
}
