// The page's own words, in one table per language: the labels of its controls and what its
// status line says (the programs' dialogue is theirs, the same in every language). The page
// speaks the browser's language when it is one of these, as the first of navigator.languages
// that is Russian or English decides, and English otherwise; the document's lang follows.

// "1 поток", "2 потока", "5 потоков": the noun after a count, as Russian agrees it.
function counted(n, one, few, many) {
  const tens = n % 100;
  const units = n % 10;
  if (tens >= 11 && tens <= 14) return `${n} ${many}`;
  if (units === 1) return `${n} ${one}`;
  if (units >= 2 && units <= 4) return `${n} ${few}`;
  return `${n} ${many}`;
}

export const TABLES = {
  en: {
    title: "console_io: the five programs",
    programLabel: "Program",
    run: "Run again",
    stop: "Stop",
    stopTitle: "The interrupt key, as Ctrl-C",
    endInput: "End input",
    endInputTitle: "No more keys: the end of the input",
    save: "Save transcript",
    terminalLabel: "terminal",
    plotLabel: "plot of the run",
    threads: (n) => `${n} ${n === 1 ? "thread" : "threads"}`,
    noSharedMemory: "no shared memory: one thread, keys as messages",
    copyLink: "Link to this run",
    copyLinkTitle: "Copy a link that opens the program and types the same answers",
    linkCopied: "link copied",
    linkShown: "link to the run:",
    endedRunAgain: "The program has ended. Enter runs it again.",
    keyIgnored: "key not taken: the program has ended",
    programEnded: (status) => `[program ended: ${status}]`,
    programFailed: (why) => `[program failed: ${why}]`,
    endedWithStatus: (status) => `ended with status ${status}`,
    failed: "failed",
    waitingForKey: "waiting for a key",
    running: "running",
    selectionCopied: "the selected text is copied",
    noSuchProgram: (name) => `no program ${JSON.stringify(name)}`,
    saveCsv: "CSV",
    saveCsvTitle: "Save the run's values as CSV (as --csv)",
    saveSvg: "SVG",
    saveSvgTitle: "Save the run's picture as SVG",
    savePng: "PNG",
    savePngTitle: "Save the run's picture as PNG",
    noPicture: "no picture: the program is still running or computed nothing",
  },
  ru: {
    title: "console_io: пять программ",
    programLabel: "Программа",
    run: "Запустить снова",
    stop: "Прервать",
    stopTitle: "Клавиша прерывания, как Ctrl-C",
    endInput: "Конец ввода",
    endInputTitle: "Клавиш больше не будет: конец ввода",
    save: "Сохранить запись",
    terminalLabel: "терминал",
    plotLabel: "график запуска",
    threads: (n) => counted(n, "поток", "потока", "потоков"),
    noSharedMemory: "без общей памяти: один поток, клавиши сообщениями",
    copyLink: "Ссылка на этот запуск",
    copyLinkTitle: "Скопировать ссылку, которая откроет программу и введёт те же ответы",
    linkCopied: "ссылка скопирована",
    linkShown: "ссылка на запуск:",
    endedRunAgain: "Программа завершилась. Enter — запустить её снова.",
    keyIgnored: "клавиша не принята: программа завершилась",
    programEnded: (status) => `[программа завершилась: ${status}]`,
    programFailed: (why) => `[сбой программы: ${why}]`,
    endedWithStatus: (status) => `завершилась с кодом ${status}`,
    failed: "сбой",
    waitingForKey: "ждёт клавишу",
    running: "работает",
    selectionCopied: "выделенный текст скопирован",
    noSuchProgram: (name) => `нет программы ${JSON.stringify(name)}`,
    saveCsv: "CSV",
    saveCsvTitle: "Сохранить значения запуска в CSV (как --csv)",
    saveSvg: "SVG",
    saveSvgTitle: "Сохранить рисунок запуска в SVG",
    savePng: "PNG",
    savePngTitle: "Сохранить рисунок запуска в PNG",
    noPicture: "рисунка нет: программа ещё работает или ничего не вычислила",
  },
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
