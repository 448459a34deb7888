// The golden transcripts of tests/golden, read as tests/golden/golden_test.py reads them:
//   "# program: NAME" and "# status: N" name the program and its exit status; other "#" lines
//   are comments; "> text" is a line the user types (">" alone is Enter on an empty line), which
//   the console echoes; every other line is output. Every screen line ends with CR LF, and in a
//   "Runtime error" line "?" stands for any hexadecimal digit.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";

export const GOLDEN = new URL("../golden/", import.meta.url).pathname;

function walk(folder) {
  return readdirSync(folder)
    .sort()
    .flatMap((name) => {
      const path = join(folder, name);
      if (statSync(path).isDirectory()) return walk(path);
      return name.endsWith(".txt") && name !== "CMakeLists.txt" ? [path] : [];
    });
}

export function readTranscript(path) {
  const t = { path, name: relative(GOLDEN, path), program: null, status: null, typed: [], screen: [] };
  const lines = readFileSync(path, "utf8").split(/\r?\n/);
  if (lines.at(-1) === "") lines.pop(); // behind the file's last line end
  for (const line of lines) {
    if (line.startsWith("# program:")) t.program = line.split(":")[1].trim();
    else if (line.startsWith("# status:")) t.status = Number(line.split(":")[1]);
    else if (line.startsWith("#")) continue;
    else if (line.startsWith(">")) {
      const typed = line.startsWith("> ") ? line.slice(2) : line.slice(1);
      t.typed.push(typed);
      t.screen.push(typed);
    } else t.screen.push(line);
  }
  return t;
}

export function transcripts() {
  return walk(GOLDEN).map(readTranscript);
}

// The screen as the program writes it, the echo of the typed lines included.
export function screenText(t) {
  return t.screen.map((line) => line + "\r\n").join("");
}

// The same as a regular expression over the whole output.
export function screenPattern(t) {
  const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  const body = t.screen
    .map((line) => {
      let text = escape(line);
      if (line.startsWith("Runtime error ")) text = text.replace(/\\\?/g, "[0-9A-F]");
      return text + "\r\n";
    })
    .join("");
  return new RegExp(`^${body}$`, "u");
}
