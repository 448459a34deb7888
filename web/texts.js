// The page's own words, in one table: the labels of its controls and what its status line says.
// The page is Russian, as the programs are; a translation is another table of the same keys.

// "1 поток", "2 потока", "5 потоков": the noun after a count, as Russian agrees it.
function counted(n, one, few, many) {
  const tens = n % 100;
  const units = n % 10;
  if (tens >= 11 && tens <= 14) return `${n} ${many}`;
  if (units === 1) return `${n} ${one}`;
  if (units >= 2 && units <= 4) return `${n} ${few}`;
  return `${n} ${many}`;
}

export const TEXTS = {
  threads: (n) => counted(n, "поток", "потока", "потоков"),
  noSharedMemory: "без общей памяти: один поток, клавиши сообщениями",
  copyLink: "Ссылка на этот запуск",
  copyLinkTitle: "Скопировать ссылку, которая откроет программу и введёт те же ответы",
  linkCopied: "ссылка скопирована",
  linkShown: "ссылка на запуск:",
  endedRunAgain: "Программа завершилась. Enter — запустить её снова.",
  keyIgnored: "клавиша не принята: программа завершилась",
  selectionCopied: "выделенный текст скопирован",
  noSuchProgram: (name) => `нет программы ${JSON.stringify(name)}`,
  saveCsv: "CSV",
  saveCsvTitle: "Сохранить значения запуска в CSV (как --csv)",
  saveSvg: "SVG",
  saveSvgTitle: "Сохранить рисунок запуска в SVG",
  savePng: "PNG",
  savePngTitle: "Сохранить рисунок запуска в PNG",
  noPicture: "рисунка нет: программа ещё работает или ничего не вычислила",
};

// The English of the texts of the record's downloads, the copy and an unknown program, for the
// table of the user's language.
export const TEXTS_EN = {
  selectionCopied: "the selected text is copied",
  noSuchProgram: (name) => `no program ${JSON.stringify(name)}`,
  saveCsv: "CSV",
  saveCsvTitle: "Save the run's values as CSV (as --csv)",
  saveSvg: "SVG",
  saveSvgTitle: "Save the run's picture as SVG",
  savePng: "PNG",
  savePngTitle: "Save the run's picture as PNG",
  noPicture: "no picture: the program is still running or computed nothing",
};
