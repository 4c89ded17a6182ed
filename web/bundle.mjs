// Gathers the page into one file: index.html with its style, the ZIP writer (with its
// licence), the WebAssembly module's script and the page's own script written inside, so
// that the page loads nothing after itself and opens from file:// as well as from a server.
//
//   node bundle.mjs TORUVO_JS OUT_DIR
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [toruvoJs, outDir] = process.argv.slice(2);
const read = (p) => readFileSync(p, "utf8");

// A script's text inside <script>: nothing in it may close the element.
const inline = (js) => js.replace(/<\/(script)/gi, "<\\/$1");

const fflate = join(here, "node_modules/fflate");
const licence = read(join(fflate, "LICENSE")).replace(/\*\//g, "* /");
const scripts = [
  `<script>/* fflate ${JSON.parse(read(join(fflate, "package.json"))).version}\n${licence}*/\n` +
    inline(read(join(fflate, "umd/index.js"))) + "</script>",
  `<script>${inline(read(toruvoJs))}</script>`,
  `<script type="module">${inline(read(join(here, "page.js")))}</script>`,
].join("\n");

const page = read(join(here, "index.html"))
  .replace("<!-- style -->", () => `<style>\n${read(join(here, "style.css"))}</style>`)
  .replace("<!-- scripts -->", () => scripts);
mkdirSync(outDir, { recursive: true });
writeFileSync(join(outDir, "index.html"), page);
