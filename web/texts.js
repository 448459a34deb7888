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
};
