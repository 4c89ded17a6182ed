// Drives the web page in headless Chromium and checks what it shows and writes against
// what the command-line tool prints for the same files. Run by web/test/run.sh, which
// makes the files and serves the page; the environment names them:
//   TORUVO      the tool            CHROMIUM  the browser
//   PAGE_URL    the served page     PAGE_FILE the page's file (opened from file:// too)
//   WORK        the test's folder: disks/ (sound disks), damaged/, files/notes.txt
//   SCREENSHOT  where the picture of the page goes
// Prints one line per failure, the figures measured in the page, and "N passed, N failed".
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, relative } from "node:path";
import { gzipSync } from "node:zlib";
import puppeteer from "puppeteer-core";
import { unzipSync } from "fflate";

const env = (name) => {
  if (!process.env[name]) throw new Error(`${name} is not set`);
  return process.env[name];
};
const TORUVO = env("TORUVO"), CHROMIUM = env("CHROMIUM"), PAGE_URL = env("PAGE_URL");
const PAGE_FILE = env("PAGE_FILE"), WORK = env("WORK"), SCREENSHOT = env("SCREENSHOT");
const STEP = 20000;  // ms any one step may take before it counts as a hang

let passed = 0, failed = 0;
function expect(what, ok, detail = "") {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    console.log(`FAIL ${what}${detail ? ": " + detail : ""}`);
  }
  return ok;
}

// Where two byte strings first differ, for a failure's line.
function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  let i = 0;
  while (i < n && a[i] === b[i]) ++i;
  const show = (x) => JSON.stringify(Buffer.from(x.slice(Math.max(0, i - 20), i + 20)).toString("latin1"));
  return `lengths ${a.length} and ${b.length}, first difference at ${i}: page ${show(a)}, tool ${show(b)}`;
}
function expectBytes(what, page, tool) {
  const a = Buffer.from(page), b = Buffer.from(tool);
  return expect(what, a.equals(b), a.equals(b) ? "" : firstDifference(a, b));
}

// --- The tool ---

function tool(args, lang = "en_US.UTF-8", cwd = undefined) {
  const r = spawnSync(TORUVO, args, { cwd, env: { ...process.env, LANG: lang, LC_ALL: "", LANGUAGE: "" }, maxBuffer: 1 << 26 });
  return {
    status: r.status,
    out: r.stdout,
    messages: r.stderr.toString("utf8").split("\n").filter(Boolean).map((l) => l.replace(/^toruvo: /, "")),
  };
}
const asArray = (doc) => (Array.isArray(doc) ? doc : [doc]);

// Every file under a folder: {relative path: bytes}.
function tree(dir) {
  const out = {};
  const walk = (d) => {
    for (const name of readdirSync(d)) {
      const p = join(d, name);
      if (statSync(p).isDirectory()) walk(p);
      else out[relative(dir, p)] = readFileSync(p);
    }
  };
  walk(dir);
  return out;
}
function extracted(args) {
  const dir = mkdtempSync(join(tmpdir(), "toruvo-extract-"));
  try {
    tool(["extract", ...args, "-d", join(dir, "out")]);
    return tree(join(dir, "out"));
  } catch {
    return {};
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
function expectTree(what, zipBytes, want) {
  let got = {};
  try {
    got = unzipSync(new Uint8Array(zipBytes));
  } catch (e) {
    return expect(what, false, `not a ZIP: ${e.message}`);
  }
  const names = Object.keys(got).filter((n) => !n.endsWith("/")).sort(), wantNames = Object.keys(want).sort();
  if (!expect(`${what}: names`, JSON.stringify(names) === JSON.stringify(wantNames),
    `page ${JSON.stringify(names)}, tool ${JSON.stringify(wantNames)}`)) return;
  for (const n of names) expectBytes(`${what}: ${n}`, got[n], want[n]);
}

// --- The browser ---

async function launch(lang) {
  const profile = mkdtempSync(join(tmpdir(), "toruvo-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, `--lang=${lang}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, ignoreDefaultArgs: true, args: [...args, "about:blank"],
    defaultViewport: { width: 1180, height: 760 }, protocolTimeout: 120000,
  });
  browser.profile = profile;
  return browser;
}
async function close(browser) {
  await browser.close();
  rmSync(browser.profile, { recursive: true, force: true });
}

// A page of the browser in a language, with the console and the network watched. The
// page's downloads are kept in the page (URL.createObjectURL and the link's click) for
// the test to read instead of being saved.
async function openPage(browser, url, lang) {
  const page = await browser.newPage();
  page.problems = [];
  page.lateRequests = [];
  page.loaded = false;
  page.on("pageerror", (e) => page.problems.push(`exception: ${e.message}`));
  page.on("console", (m) => { if (m.type() === "error" || m.type() === "warn") page.problems.push(`console ${m.type()}: ${m.text()}`); });
  page.on("request", (r) => { if (page.loaded && !/^(data|blob):/.test(r.url())) page.lateRequests.push(r.url()); });
  await page.evaluateOnNewDocument((langs) => {
    Object.defineProperty(navigator, "language", { get: () => langs[0] });
    Object.defineProperty(navigator, "languages", { get: () => langs });
    const blobs = new Map(), create = URL.createObjectURL;
    URL.createObjectURL = (b) => { const u = create.call(URL, b); blobs.set(u, b); return u; };
    window.__saved = [];
    HTMLAnchorElement.prototype.click = function () {
      if (blobs.has(this.href)) window.__saved.push({ name: this.download, blob: blobs.get(this.href) });
    };
    window.__takeSaved = async () => {
      const out = [];
      for (const s of window.__saved) {
        const bytes = new Uint8Array(await s.blob.arrayBuffer());
        let bin = "";
        for (let i = 0; i < bytes.length; i += 8192) bin += String.fromCharCode(...bytes.subarray(i, i + 8192));
        out.push({ name: s.name, data: btoa(bin) });
      }
      window.__saved = [];
      return out;
    };
  }, [lang, lang.split("-")[0]]);
  await page.goto(url, { waitUntil: "load", timeout: STEP });
  await page.waitForSelector("body[data-ready]", { timeout: STEP });
  page.loaded = true;
  return page;
}
async function saved(page) {
  return (await page.evaluate(() => window.__takeSaved())).map((s) => ({ name: s.name, bytes: Buffer.from(s.data, "base64") }));
}

async function openFiles(page, paths) {
  const before = await page.$$eval("#file-list li", (l) => l.length);
  const input = await page.$("#open");
  await input.uploadFile(...paths);
  await page.waitForFunction((n) => document.querySelectorAll("#file-list li").length >= n, { timeout: STEP * 4 },
    before + paths.length);
  return before;
}

// What the page shows of its current disk.
const shown = (page) => page.evaluate(() => ({
  messages: [...document.querySelectorAll("#messages li")].map((l) => l.textContent),
  dialect: document.getElementById("dialect").textContent,
  free: document.getElementById("disk-free").textContent,
  rows: [...document.querySelectorAll("#catalogue tbody tr")].map((r) => [...r.cells].map((c) => c.textContent)),
  disks: document.getElementById("disk-choice").hidden ? [] : [...document.querySelectorAll("#disk-select option")].map((o) => o.textContent),
  findings: document.getElementById("check").hidden ? null : [...document.querySelectorAll("#findings li")].map((l) => l.textContent),
}));

// Each row clicked: the text of the listing or the dump it shows, and the messages then.
const views = (page) => page.evaluate(() => [...document.querySelectorAll("#catalogue tbody tr")].map((tr) => {
  tr.click();
  return { text: document.getElementById("listing").textContent,
    messages: [...document.querySelectorAll("#messages li")].map((l) => l.textContent) };
}));

// The bytes in the hex columns of a dump, and the first address.
function undump(text) {
  const bytes = [];
  let first = null;
  for (const line of text.split("\n").filter(Boolean)) {
    const m = /^([0-9A-F]{4})  ((?:[0-9A-F]{2} ?)+)/.exec(line);
    if (!m) return { bytes: null, first };
    if (first === null) first = parseInt(m[1], 16);
    for (const h of m[2].trim().split(" ")) bytes.push(parseInt(h, 16));
  }
  return { bytes, first };
}

// --- The checks of one opened file ---

async function checkFile(page, index, path, { deep, lang = "en_US.UTF-8" }) {
  const name = basename(path);
  await page.evaluate((i) => document.querySelectorAll("#file-list button.file")[i].click(), index);
  const ls = tool(["ls", "--json", path], lang);
  let docs = [];
  try {
    docs = asArray(JSON.parse(ls.out.toString("utf8")));
  } catch {
    expect(`${name}: ls --json`, false, "the tool printed no JSON");
  }
  const checks = {};
  try {
    for (const c of asArray(JSON.parse(tool(["check", "--json", path], lang).out.toString("utf8")))) checks[c.disk || 1] = c;
  } catch { /* a file that is no image has no findings */ }
  for (let k = 0; k < Math.max(docs.length, 1); ++k) {
    const d = docs[k] || {};
    const where = docs.length > 1 ? `${name} disk ${d.disk}` : name;
    if (k > 0) await page.select("#disk-select", String(k));
    const s = await shown(page);
    for (const m of [...ls.messages, ...(d.error ? [d.error] : [])])
      expect(`${where}: message "${m}" shown`, s.messages.includes(m), JSON.stringify(s.messages));
    if (docs.length > 1) {
      const label = [String(d.disk), d.disk_name, d.layout || d.media, d.write_protected ? null : undefined].filter(Boolean);
      expect(`${where}: disk selector`, s.disks.length === docs.length && label.every((p) => s.disks[k].includes(p)),
        JSON.stringify(s.disks));
    }
    if (d.error || !d.entries) {
      expect(`${where}: no catalogue`, s.rows.length === 0);
      continue;
    }
    if (d.tape) expect(`${where}: a tape said`, s.dialect === `${lang.startsWith("ja") ? "カセットテープ" : "Cassette tape"} (${d.tape})`, s.dialect);
    else expect(`${where}: dialect`, s.dialect === `${d.dialect} · ${d.layout}`, s.dialect);
    if (!lang.startsWith("ja") && !d.tape)
      expect(`${where}: free space`, s.free === `free ${Number(d.free_bytes).toLocaleString("en-US")} bytes (${Number(d.free_clusters).toLocaleString("en-US")} clusters)`, s.free);
    // NAME.EXT, the real length and the clusters, as ls --json gives them; the disk's free space.
    const n = (v) => Number(v).toLocaleString("en-US");
    const flagWords = lang.startsWith("ja") ? { protected: "保護", "read-only": "読出専用", "read-after-write": "ベリファイ" } : {};
    const want = d.entries.map((e) => [e.dotted || e.name, e.type, (e.flags || []).map((f) => flagWords[f] || f).join(", "),
      e.length === null ? "?" : n(e.length),
      e.clusters === undefined ? "" : n(e.clusters), e.addr]);
    expect(`${where}: catalogue (${want.length} rows)`, JSON.stringify(s.rows) === JSON.stringify(want),
      `page ${JSON.stringify(s.rows)}, tool ${JSON.stringify(want)}`);
    const c = checks[d.disk || 1];
    if (c) {
      const texts = c.findings.map((f) => f.text || f.kind);
      expect(`${where}: check findings`, s.findings !== null &&
        (texts.length === 0 ? s.findings.length === 1 : s.findings.length === texts.length && texts.every((t, i) => s.findings[i].includes(t))),
        `page ${JSON.stringify(s.findings)}, tool ${JSON.stringify(texts)}`);
    }
    const shownViews = await views(page);
    const texts = shownViews.map((v) => v.text);
    const diskMessages = [...ls.messages, ...(d.error && !ls.messages.includes(d.error) ? [d.error] : [])];
    const disk = String(d.disk || 1);
    for (const e of d.entries) {
      const what = `${where}: ${e.name} (#${e.row})`;
      const asText = e.type === "B" || e.type === "A";
      const v = tool(["view", path, `#${e.row}`, "--disk", disk, ...(asText ? ["--utf8"] : [])], lang);
      // The disk's messages, then this entry's own: none left from an entry shown before.
      const wantMessages = [...diskMessages, ...v.messages];
      const got = shownViews[e.row].messages;
      expect(`${what}: messages shown with it`, JSON.stringify(got) === JSON.stringify(wantMessages),
        `page ${JSON.stringify(got)}, tool ${JSON.stringify(wantMessages)}`);
      if (asText) {
        expectBytes(`${what}: listing`, Buffer.from(texts[e.row], "utf8"), v.out);
      } else {
        const u = undump(texts[e.row]);
        expect(`${what}: dump`, u.bytes !== null && Buffer.from(u.bytes).equals(v.out) &&
          (v.out.length === 0 || u.first === (e.type === "M" ? e.start : 0)), u.bytes ? firstDifference(u.bytes, v.out) : "unreadable dump");
      }
      if (!deep) continue;
      await page.evaluate((r) => {
        document.querySelector(`#catalogue tr[data-row="${r}"]`).click();
        document.getElementById("save-view").click();
        document.getElementById("save-raw").click();
        if (!document.getElementById("save-text").hidden) document.getElementById("save-text").click();
      }, e.row);
      const [sv, sr, st] = await saved(page);
      // As extract writes the one file: its name and bytes (the view's are view's too).
      const one = (raw) => Object.entries(extracted([path, "-e", `#${e.row}`, "--disk", disk, ...(raw ? ["--raw"] : [])]))
        .filter(([n]) => n !== "toruvo-index.tsv");
      const [wantView] = one(false), [wantRaw] = one(true);
      const view = tool(["view", path, `#${e.row}`, "--disk", disk], lang);
      // The raw bytes under extract's name; the view and the UTF-8 text with an extension
      // of their own, so that no two downloads of one file share a name.
      const viewName = wantView && `${wantView[0]}.${e.type === "M" ? "bin" : "txt"}`;
      expect(`${what}: downloads named apart`, sv && sr && wantView && wantRaw && sv.name === viewName && sr.name === wantRaw[0],
        JSON.stringify([sv && sv.name, sr && sr.name, wantView && wantView[0]]));
      if (asText) {
        expect(`${what}: UTF-8 text downloaded`, !!st && st.name === `${wantView[0]}.utf8.txt`, st && st.name);
        if (st) expectBytes(`${what}: UTF-8 text is view --utf8`, st.bytes, v.out);
      } else {
        expect(`${what}: no UTF-8 text of machine language`, !st);
      }
      if (sv && wantView) expectBytes(`${what}: downloaded view`, sv.bytes, wantView[1]);
      if (sv && view.status === 0) expectBytes(`${what}: downloaded view is view's`, sv.bytes, view.out);
      if (sr && wantRaw) expectBytes(`${what}: downloaded raw bytes`, sr.bytes, wantRaw[1]);
    }
    if (deep) {
      await page.click("#zip-disk");
      const [z] = await saved(page);
      expect(`${where}: ZIP of the disk saved`, !!z);
      if (z) expectTree(`${where}: ZIP of the disk`, z.bytes, extracted([path, "--disk", disk]));
    }
  }
  if (docs.length > 1) await page.select("#disk-select", "0");
}

// --- The runs ---

const listDir = (d) => readdirSync(d).sort().map((n) => join(d, n));
const sound = listDir(join(WORK, "disks"));
const damaged = listDir(join(WORK, "damaged"));
const notes = join(WORK, "files", "notes.txt");
const figures = [];

const browser = await launch("en-US");
try {
  // Sound disks of every layout and a file of several, with a file that is no image
  // among them; each checked in full.
  const page = await openPage(browser, PAGE_URL, "en-US");
  const opened = [sound[0], notes, ...sound.slice(1)];
  await openFiles(page, opened);
  for (let i = 0; i < opened.length; ++i) await checkFile(page, i, opened[i], { deep: true });

  // Every file in one ZIP, as extract writes several images, and once the raw bytes.
  const usable = opened.filter((p) => p !== notes);
  await page.click("#zip-all");
  let [z] = await saved(page);
  expect("ZIP of all files saved", !!z);
  if (z) expectTree("ZIP of all files", z.bytes, extracted(usable));
  await page.click("#zip-raw");
  await page.click("#zip-all");
  [z] = await saved(page);
  if (z) expectTree("ZIP of all files, raw", z.bytes, extracted([...usable, "--raw"]));
  await page.click("#zip-raw");

  // Keyboard: the arrows move in the catalogue, Enter views.
  await page.evaluate(() => document.querySelectorAll("#file-list button.file")[0].click());
  await page.focus("#catalogue");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  const k = await page.evaluate(() => ({
    selected: document.querySelector("#catalogue tr[aria-selected=true]")?.dataset.row,
    title: document.getElementById("view-title").textContent,
    second: document.querySelectorAll("#catalogue tbody tr")[1]?.cells[0].textContent,
  }));
  expect("keyboard: arrows and Enter view the second row", k.selected === "1" && k.title === k.second, JSON.stringify(k));

  // Sorting: a column's header orders the rows by it, a second click the other way, and the
  // arrows follow the order shown; the catalogue's own order is the tool's.
  await page.evaluate(() => [...document.querySelectorAll("#file-list button.file")].find((x) => x.textContent === "built-2D.d88").click());
  const sortOn = (key) => page.evaluate((k) => {
    document.querySelector(`button.sort[data-key="${k}"]`).click();
    return { sort: document.querySelector(`button.sort[data-key="${k}"]`).parentElement.getAttribute("aria-sort"),
      lengths: [...document.querySelectorAll("#catalogue tbody tr")].map((r) => Number(r.cells[3].textContent.replace(/,/g, ""))),
      names: [...document.querySelectorAll("#catalogue tbody tr")].map((r) => r.cells[0].textContent) };
  }, key);
  const built = asArray(JSON.parse(tool(["ls", "--json", join(WORK, "disks", "built-2D.d88")]).out.toString("utf8")))[0];
  const byLength = [...built.entries].sort((a, b) => a.length - b.length || a.row - b.row);
  let o = await sortOn("length");
  expect("sorting by length", o.sort === "ascending" && JSON.stringify(o.names) === JSON.stringify(byLength.map((e) => e.dotted)), JSON.stringify(o));
  o = await sortOn("length");
  expect("sorting by length, the other way", o.sort === "descending" &&
    JSON.stringify(o.names) === JSON.stringify([...byLength].reverse().map((e) => e.dotted)), JSON.stringify(o));
  await page.focus("#catalogue");
  await page.keyboard.press("Home");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  const title = await page.evaluate(() => document.getElementById("view-title").textContent);
  expect("the arrows follow the order shown", title === o.names[1], `${title} ${JSON.stringify(o.names)}`);
  o = await sortOn("name");
  expect("sorting by name", o.sort === "ascending" &&
    JSON.stringify(o.names) === JSON.stringify([...o.names].sort((a, b) => a.localeCompare(b))), JSON.stringify(o));

  // The address names the file, disk, entry and line shown; opening the file again shows
  // them again, and Back goes to the entry viewed before.
  const clickRow = (name) => page.evaluate((n) => [...document.querySelectorAll("#catalogue tbody tr")].find((r) => r.cells[0].textContent === n).click(), name);
  await clickRow("CODE");
  await new Promise((r) => setTimeout(r, 500));  // entries viewed in quick succession replace one another
  await page.evaluate(() => {
    const rows = [...document.querySelectorAll("#catalogue tbody tr")];
    rows.find((r) => r.cells[0].textContent === "PROG").click();
    const input = document.getElementById("find-line");
    input.value = "20";
    input.dispatchEvent(new Event("input"));
  });
  await new Promise((r) => setTimeout(r, 500));
  const hash = await page.evaluate(() => location.hash);
  expect("the address names file, disk, entry and line", hash === "#file=built-2D.d88&disk=1&entry=PROG&line=20", hash);
  await page.goBack();
  const back = await page.evaluate(() => ({ title: document.getElementById("view-title").textContent, hash: location.hash }));
  expect("Back shows the entry viewed before", back.title === "CODE" && /entry=CODE/.test(back.hash), JSON.stringify(back));
  await page.goForward();
  {
    const again = await openPage(browser, PAGE_URL + hash, "en-US");
    await openFiles(again, [join(WORK, "disks", "built-2D.d88")]);
    const r = await again.evaluate(() => {
      const hl = CSS.highlights.get("find-current");
      return { title: document.getElementById("view-title").textContent, line: hl ? [...hl][0].toString() : null,
        hidden: document.getElementById("view").hidden };
    });
    expect("the same file opened again shows the entry and line the address names",
      !r.hidden && r.title === "PROG" && r.line !== null && r.line.startsWith("20 "), JSON.stringify(r));
    await again.close();
  }

  // An entry's messages go when another entry is shown; the disk's stay (checked for every
  // row by checkFile). Line search: a line that is there, the next one for one that is not,
  // and a word that is nowhere; text search counts its hits and steps through them.
  await page.evaluate(() => {
    const b = [...document.querySelectorAll("#file-list button.file")].find((x) => x.textContent === "n88.d88");
    b.click();
    document.querySelector("#catalogue tbody tr").click();
  });
  const search = async (id, value) => page.evaluate((i, v) => {
    const input = document.getElementById(i);
    input.value = v;
    input.dispatchEvent(new Event("input"));
    const hl = CSS.highlights.get("find-current");
    return { note: document.getElementById("find-note").textContent, current: hl ? [...hl][0].toString() : null,
      hits: CSS.highlights.get("find") ? CSS.highlights.get("find").size : 0, nodes: document.getElementById("listing").childNodes.length };
  }, id, value);
  let f = await search("find-line", "80");
  expect("line search: the line found and marked", f.current !== null && f.current.startsWith("80 CLS") && f.note === "", JSON.stringify(f));
  f = await search("find-line", "65");
  expect("line search: the nearest line after a missing one", f.current !== null && f.current.startsWith("70 ") && /70/.test(f.note), JSON.stringify(f));
  f = await search("find-line", "99999");
  expect("line search: no line said", f.current === null && f.note === "no such line", JSON.stringify(f));
  await search("find-line", "");
  const demo = tool(["view", join(WORK, "disks", "n88.d88"), "DEMO", "--utf8"]).out.toString("utf8");
  const printCount = demo.toLowerCase().split("print").length - 1;
  f = await search("find-text", "print");
  expect("text search: every hit counted, the first marked", f.hits === printCount && f.note === `1 / ${printCount} found` && /print/i.test(f.current),
    JSON.stringify({ ...f, printCount }));
  await page.focus("#find-text");
  await page.keyboard.press("Enter");
  f = await page.evaluate(() => document.getElementById("find-note").textContent);
  expect("text search: Enter steps to the next hit", f === `2 / ${printCount} found`, f);
  f = await search("find-text", "zzzz-nowhere");
  expect("text search: nothing found said", f.hits === 0 && f.note === "not found", JSON.stringify(f));
  expect("a short listing is one part", f.nodes === 1, String(f.nodes));
  await search("find-text", "");

  // A long catalogue: the last row viewed from the keyboard brings the listing into view.
  await openFiles(page, [join(WORK, "long", "long-2HD.d88")]);
  await page.setViewport({ width: 1180, height: 760 });
  await page.focus("#catalogue");
  await page.keyboard.press("End");
  await page.keyboard.press("Enter");
  const seen = await page.evaluate(() => {
    const v = document.getElementById("view").getBoundingClientRect();
    const t = document.getElementById("catalogue");
    return { top: v.top, height: innerHeight, active: t.getAttribute("aria-activedescendant"), title: document.getElementById("view-title").textContent };
  });
  expect("a listing opened at the end of a long catalogue is in view", seen.top >= 0 && seen.top < seen.height,
    JSON.stringify(seen));
  expect("the catalogue names its active row", seen.active && seen.active.startsWith("entry-"), JSON.stringify(seen));

  // Accessibility: axe-core finds nothing in light mode, dark mode and with an error shown.
  const axe = readFileSync(new URL("../node_modules/axe-core/axe.min.js", import.meta.url), "utf8");
  const audit = async (what) => {
    const r = await page.evaluate(async (src) => {
      if (!window.axe) (0, eval)(src);
      const res = await window.axe.run(document, { resultTypes: ["violations"] });
      return res.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")}`);
    }, axe);
    expect(`axe-core: no violation (${what})`, r.length === 0, r.join(" | "));
  };
  await audit("light");
  await page.evaluate(() => { document.getElementById("inside").open = true; });
  await audit("light, inside the disk open");
  await page.evaluate(() => {
    [...document.querySelectorAll("#file-list button.file")].find((x) => x.textContent === "built-2D.d88").click();
    document.getElementById("write").open = true;
  });
  await audit("light, the change of the disk open");
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
  await audit("dark");
  await page.evaluate(() => [...document.querySelectorAll("#file-list button.file")].find((x) => x.textContent === "notes.txt").click());
  await audit("dark, an error shown");
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
  await audit("light, an error shown");
  const rejected = await page.evaluate(() => document.getElementById("status").textContent);
  expect("the status line of a file that is no image says so, without timings", !/ms\b/.test(rejected), rejected);

  // Every control is at least 24 px high (44 on a touch screen).
  const small = await page.evaluate(() => [...document.querySelectorAll("button, input[type=search], select, .button")]
    .filter((e) => e.offsetParent !== null && e.getBoundingClientRect().height < 24).map((e) => e.id || e.textContent));
  expect("tap targets at least 24 px", small.length === 0, small.join(", "));

  // Printing: the listing whole, and nothing of the controls.
  await page.evaluate(() => {
    const b = [...document.querySelectorAll("#file-list button.file")].find((x) => x.textContent === "built-2D.d88");
    b.click();
    [...document.querySelectorAll("#catalogue tbody tr")].find((r) => r.cells[0].textContent === "BIG").click();
  });
  // A long listing is laid out in parts, each drawn when it comes into view; a line of the
  // last part is found and brought into view.
  const parts = await page.evaluate(() => {
    const l = document.getElementById("listing");
    const input = document.getElementById("find-line");
    input.value = "10850";
    input.dispatchEvent(new Event("input"));
    const hl = CSS.highlights.get("find-current");
    const r = hl ? [...hl][0] : null;
    const box = r ? r.getBoundingClientRect() : null, outer = l.getBoundingClientRect();
    const out = { parts: l.children.length, lines: l.textContent.split("\n").length - 1,
      visibility: getComputedStyle(l.firstElementChild).contentVisibility, line: r ? r.toString() : null,
      inView: !!box && box.top >= outer.top - 1 && box.bottom <= outer.bottom + 1 };
    input.value = "";
    input.dispatchEvent(new Event("input"));
    return out;
  });
  expect("a long listing in parts drawn when in view", parts.parts === Math.ceil(parts.lines / 128) && parts.parts > 1 &&
    parts.visibility === "auto", JSON.stringify(parts));
  expect("a line of the last part found and in view", parts.line !== null && parts.line.startsWith("10850 ") && parts.inView,
    JSON.stringify(parts));
  await page.emulateMediaType("print");
  const printed = await page.evaluate(() => {
    const l = getComputedStyle(document.getElementById("listing"));
    return { maxHeight: l.maxHeight, overflow: l.overflowY, nav: getComputedStyle(document.getElementById("files")).display,
      disk: getComputedStyle(document.getElementById("disk")).display, buttons: getComputedStyle(document.getElementById("save-view")).display };
  });
  expect("print: the whole listing and nothing else", printed.maxHeight === "none" && printed.overflow === "visible" &&
    printed.nav === "none" && printed.disk === "none" && printed.buttons === "none", JSON.stringify(printed));
  await page.emulateMediaType("screen");

  // At 1024x768 the catalogue's address column is not cut off.
  await page.setViewport({ width: 1024, height: 768 });
  const cut = await page.evaluate(() => {
    const th = document.querySelector("#catalogue thead th:last-child").getBoundingClientRect();
    const box = document.querySelector("#disk .scroll").getBoundingClientRect();
    return { right: th.right, box: box.right, width: innerWidth };
  });
  expect("1024x768: the address column is shown whole", cut.right <= cut.box + 1 && cut.right <= cut.width, JSON.stringify(cut));
  await page.setViewport({ width: 1180, height: 760 });

  // Two files of one name are told apart; a file is closed; a dropped folder is said to be one.
  const twice = join(WORK, "disks", "n88.d88");
  await openFiles(page, [twice]);
  const labels = await page.evaluate(() => [...document.querySelectorAll("#file-list button.file")].map((b) => b.textContent));
  expect("two files of one name told apart", labels.filter((l) => l === "n88.d88" || l.startsWith("n88.d88 (")).length === 2 && new Set(labels).size === labels.length,
    JSON.stringify(labels));
  const closed = await page.evaluate(() => {
    const before = document.querySelectorAll("#file-list li").length;
    const li = [...document.querySelectorAll("#file-list li")].find((l) => l.querySelector("button.file").textContent.startsWith("n88.d88 ("));
    li.querySelector("button.close").click();
    return { before, after: document.querySelectorAll("#file-list li").length,
      still: [...document.querySelectorAll("#file-list button.file")].some((b) => b.textContent.startsWith("n88.d88 (")) };
  });
  expect("a file closed", closed.after === closed.before - 1 && !closed.still, JSON.stringify(closed));
  const folder = await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(0)], "disks"));
    const get = DataTransferItem.prototype.webkitGetAsEntry;
    DataTransferItem.prototype.webkitGetAsEntry = () => ({ isDirectory: true });
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
    DataTransferItem.prototype.webkitGetAsEntry = get;
    return document.getElementById("status").textContent;
  });
  expect("a dropped folder is said to be one", folder === "disks is a folder: drop the files in it", folder);

  // A phone's width: nothing wider than the screen, the dump of machine language too.
  await page.setViewport({ width: 390, height: 844 });
  await page.evaluate(() => {
    const rows = [...document.querySelectorAll("#catalogue tbody tr")];
    (rows.find((r) => r.cells[1].textContent === "M") || rows[0]).click();
  });
  const width = await page.evaluate(() => [document.documentElement.scrollWidth, innerWidth]);
  expect("a phone's width: the page fits", width[0] <= width[1], `${width[0]} px wide on a screen of ${width[1]}`);

  // Figures measured in the page.
  const t = await page.evaluate(() => window.toruvoTimings);
  for (const o of t.open.filter((o) => /built-2D|n88/.test(o.name)))
    figures.push(`open to catalogue, ${o.name} (${o.size} bytes): ${o.ms.toFixed(1)} ms`);
  const big = t.listing.filter((l) => l.name === "BIG");
  if (big.length) figures.push(`listing of BIG (${big[0].bytes} bytes): ${Math.min(...big.map((l) => l.ms)).toFixed(1)} ms, ` +
    `on screen after ${Math.min(...big.filter((l) => l.painted !== null).map((l) => l.painted)).toFixed(1)} ms`);

  // The picture for the README: the sample disk open, its program listed.
  await page.setViewport({ width: 1100, height: 640 });
  await page.evaluate(() => {
    const b = [...document.querySelectorAll("#file-list button.file")].find((x) => x.textContent === "n88.d88");
    b.click();
    document.querySelector("#catalogue tbody tr").click();
  });
  await page.screenshot({ path: SCREENSHOT });
  figures.push(`screenshot: ${SCREENSHOT} (${statSync(SCREENSHOT).size} bytes)`);

  expect("no request after the page loaded", page.lateRequests.length === 0, page.lateRequests.join(" "));
  expect("no exception or console error", page.problems.length === 0, page.problems.join(" | "));
  await page.close();

  // Every damaged image: opened without a hang or an exception, the tool's messages shown,
  // every entry's listing or dump as the tool's.
  const bad = await openPage(browser, PAGE_URL, "en-US");
  await openFiles(bad, damaged);
  for (let i = 0; i < damaged.length; ++i) await checkFile(bad, i, damaged[i], { deep: false });
  // Their bytes stay in the module's memory while they are open (2.3 MB); the module
  // starts with 16 MB. Growing past 64 MB would be memory no file accounts for.
  const memory = await bad.evaluate(() => window.toruvoTimings.memory());
  figures.push(`damaged images opened: ${damaged.length}, the module's memory after them: ${(memory / 1048576).toFixed(1)} MB`);
  expect("the module's memory stays bounded", memory <= 64 << 20, `${memory} bytes`);
  expect("no request after the page loaded (damaged images)", bad.lateRequests.length === 0, bad.lateRequests.join(" "));
  expect("no exception or console error (damaged images)", bad.problems.length === 0, bad.problems.join(" | "));
  await bad.close();

  // Straight from the file system.
  const local = await openPage(browser, "file://" + PAGE_FILE, "en-US");
  await openFiles(local, [sound[0]]);
  await checkFile(local, 0, sound[0], { deep: false });
  // A file dropped on the page opens as one chosen in the file picker.
  const dropped = sound.find((p) => basename(p) === "micro.d88") || sound[1];
  await local.evaluate((name, data) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const dt = new DataTransfer();
    dt.items.add(new File([bytes], name));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, basename(dropped), readFileSync(dropped).toString("base64"));
  await local.waitForFunction(() => document.querySelectorAll("#file-list li").length >= 2, { timeout: STEP });
  await checkFile(local, 1, dropped, { deep: false });
  expect("no exception or console error (file://)", local.problems.length === 0, local.problems.join(" | "));
  await local.close();
  // Writing in the page: a new disk, files added (a BASIC text tokenized, an ASCII text,
  // machine language), one renamed, one deleted, the disk's name and write protection set;
  // the image downloaded is byte for byte what the tool makes by the same commands, and
  // every refusal says what the tool says.
  {
    const p = await openPage(browser, PAGE_URL, "en-US");
    const filesDir = join(WORK, "files");
    const writeDir = mkdtempSync(join(tmpdir(), "toruvo-write-"));
    const said = () => p.evaluate(() => [...document.querySelectorAll("#messages li")].map((l) => l.textContent));
    const newDisk = async (layout, name) => {
      await p.select("#new-layout", layout);
      await p.$eval("#new-name", (e, v) => { e.value = v; }, name);
      await p.click("#new-disk");
      await p.evaluate(() => { document.getElementById("write").open = true; });
    };
    const putOne = async (file, name, kind, load = "", replace = false) => {
      const input = await p.$("#put-file");
      await input.uploadFile(join(filesDir, file));
      await p.$eval("#put-name", (e, v) => { e.value = v; }, name);
      await p.select("#put-type", kind);
      await p.$eval("#put-load", (e, v) => { e.value = v; }, load);
      await p.$eval("#put-replace", (e, v) => { e.checked = v; }, replace);
      await p.evaluate(() => document.getElementById("put-form").requestSubmit());
      await new Promise((r) => setTimeout(r, 150));  // the file is read asynchronously
      return said();
    };
    const clickEntry = (name) => p.evaluate((n) => [...document.querySelectorAll("#catalogue tbody tr")].find((r) => r.cells[0].textContent === n).click(), name);
    const image = join(writeDir, "cli.d88");
    const cli = (...args) => tool(args, "en_US.UTF-8", filesDir);
    try {
      await newDisk("2D", "PAGE");
      cli("mkdisk", image, "--layout", "2D", "--name", "PAGE");
      await putOne("prog.bas", "PROG", "T");
      cli("put", image, "prog.bas", "--as", "PROG", "--type", "B", "--tokenize");
      await putOne("text.asc", "TEXT.ASC", "A");
      cli("put", image, "text.asc", "--as", "TEXT.ASC", "--type", "A");
      await putOne("code.bin", "CODE", "M", "C000");
      cli("put", image, "code.bin", "--as", "CODE", "--type", "M", "--load", "C000");
      await clickEntry("TEXT.ASC");
      await p.$eval("#rename-to", (e) => { e.value = "NOTE.ASC"; });
      await p.click("#rename-entry");
      cli("rename", image, "TEXT.ASC", "NOTE.ASC");
      await clickEntry("CODE");
      await p.click("#rm-entry");
      cli("rm", image, "CODE");
      await p.$eval("#set-name", (e) => { e.value = "RENAMED"; });
      await p.$eval("#set-protect", (e) => { e.checked = true; });
      await p.click("#set-disk");
      cli("set", image, "--name", "RENAMED", "--write-protect", "on");
      const rows = await p.evaluate(() => [...document.querySelectorAll("#catalogue tbody tr")].map((r) => r.cells[0].textContent));
      expect("written in the page: the catalogue", JSON.stringify(rows) === JSON.stringify(["PROG", "NOTE.ASC"]), JSON.stringify(rows));
      await p.click("#save-image");
      const got = (await saved(p)).find((x) => x.name === "new-2D.d88");
      expect("written in the page: the image downloaded", !!got, "nothing downloaded");
      if (got) {
        expectBytes("written in the page: the tool's image by the same commands", got.bytes, readFileSync(image));
        const mine = join(writeDir, "page.d88");
        writeFileSync(mine, got.bytes);
        expect("written in the page: the image passes check", tool(["check", "-q", mine]).status === 0);
        const doc = asArray(JSON.parse(tool(["ls", "--json", mine]).out.toString("utf8")))[0];
        expect("written in the page: ls --json of it", doc.disk_name === "RENAMED" && doc.write_protected === true &&
          JSON.stringify(doc.entries.map((e) => e.dotted)) === JSON.stringify(["PROG", "NOTE.ASC"]), JSON.stringify(doc));
      }
      // Refusals, each with the tool's message: a write-protected disk, a text with a
      // character the machine has not, a name too long, a full disk.
      writeFileSync(join(filesDir, "kanji.bas"), "10 PRINT \"漢字\"\r\n");
      writeFileSync(join(filesDir, "big.txt"), "A".repeat(200000) + "\x1a");
      const refusals = [
        { what: "a write-protected disk", file: "text.asc", name: "MORE.ASC", kind: "A",
          args: ["put", image, "text.asc", "--as", "MORE.ASC", "--type", "A"] },
      ];
      for (const c of refusals) {
        const before = await p.evaluate(() => document.querySelectorAll("#catalogue tbody tr").length);
        const msgs = await putOne(c.file, c.name, c.kind);
        const r = cli(...c.args);
        r.messages = r.messages.map((m) => m.split(image).join("new-2D.d88"));  // the page's name of the image
        expect(`refused in the page as by the tool: ${c.what}`, r.status !== 0 && r.messages.every((m) => msgs.includes(m)) &&
          (await p.evaluate(() => document.querySelectorAll("#catalogue tbody tr").length)) === before,
          `page ${JSON.stringify(msgs)}, tool ${JSON.stringify(r.messages)}`);
      }
      const fresh = join(writeDir, "fresh.d88");
      await newDisk("1D", "SMALL");
      cli("mkdisk", fresh, "--layout", "1D", "--name", "SMALL");
      for (const c of [
        { what: "a character the machine has not", file: "kanji.bas", name: "KANJI", kind: "T",
          args: ["put", fresh, "kanji.bas", "--as", "KANJI", "--type", "B", "--tokenize"] },
        { what: "a name too long", file: "text.asc", name: "TOOLONGNAME.ASC", kind: "A",
          args: ["put", fresh, "text.asc", "--as", "TOOLONGNAME.ASC", "--type", "A"] },
        { what: "a full disk", file: "big.txt", name: "BIG.TXT", kind: "A",
          args: ["put", fresh, "big.txt", "--as", "BIG.TXT", "--type", "A"] },
      ]) {
        const msgs = await putOne(c.file, c.name, c.kind);
        const r = cli(...c.args);
        const rows = await p.evaluate(() => document.querySelectorAll("#catalogue tbody tr").length);
        expect(`refused in the page as by the tool: ${c.what}`, r.status !== 0 && r.messages.length > 0 &&
          r.messages.every((m) => msgs.includes(m)) && rows === 0, `page ${JSON.stringify(msgs)}, tool ${JSON.stringify(r.messages)}`);
      }
      expect("no exception or console error (writing)", p.problems.length === 0, p.problems.join(" | "));
    } finally {
      rmSync(writeDir, { recursive: true, force: true });
      await p.close();
    }
  }

  // Inside the disk: the cluster map against ls --json's figures, every track's records and
  // irregular ones against info --json, a sector's bytes against the file's.
  {
    const p = await openPage(browser, PAGE_URL, "en-US");
    const inside = [join(WORK, "disks", "n88.d88"), join(WORK, "damaged", "n0_headers_2d.d88"),
      join(WORK, "damaged", "n88_file_sector_missing.d88"), join(WORK, "disks", "built-2HD.d88")];
    await openFiles(p, inside);
    for (let i = 0; i < inside.length; ++i) {
      const path = inside[i], name = basename(path);
      const ls = asArray(JSON.parse(tool(["ls", "--json", path]).out.toString("utf8")))[0];
      const info = asArray(JSON.parse(tool(["info", "--json", path]).out.toString("utf8")))[0];
      await p.evaluate((k) => {
        document.querySelectorAll("#file-list button.file")[k].click();
        const d = document.getElementById("inside");
        if (!d.open) d.open = true;
      }, i);
      await p.waitForFunction(() => document.getElementById("cluster-totals").textContent !== "");
      const cells = await p.evaluate(() => [...document.querySelectorAll("#cluster-map .cell")].map((x) => x.classList[1]));
      if (ls.entries) {
        expect(`${name}: the map's free clusters are ls's`, cells.filter((k) => k === "f").length === ls.free_clusters,
          `${cells.filter((k) => k === "f").length} against ${ls.free_clusters}`);
        const e = ls.entries.find((x) => x.clusters > 0);
        if (e) {
          const mine = await p.evaluate((n) => {
            [...document.querySelectorAll("#catalogue tbody tr")].find((r) => r.cells[0].textContent === n).click();
            return document.querySelectorAll("#cluster-map .cell.mine").length;
          }, e.dotted);
          expect(`${name}: the clusters of ${e.dotted} marked`, mine === e.clusters, `${mine} against ${e.clusters}`);
        }
      }
      const tracks = await p.evaluate(() => [...document.querySelectorAll("#track-select option")].map((o) => Number(o.value)));
      expect(`${name}: every track offered`, tracks.length === info.tracks, `${tracks.length} against ${info.tracks}`);
      let records = 0, same = true, detail = "";
      for (const t of tracks) {
        const r = await p.evaluate((v) => {
          const sel = document.getElementById("track-select");
          sel.value = String(v);
          sel.dispatchEvent(new Event("change"));
          return { rows: document.querySelectorAll("#sectors tbody tr").length,
            notes: [...document.querySelectorAll("#track-irregular li")].map((l) => l.textContent) };
        }, t);
        records += r.rows;
        const want = info.irregular.filter((x) => x.track === t).map((x) => (x.r !== undefined ? `R=${x.r}: ` : "") + x.what);
        const got = r.rows === 0 ? r.notes.slice(1) : r.notes;
        if (JSON.stringify(got) !== JSON.stringify(want)) {
          same = false;
          detail = `track ${t}: page ${JSON.stringify(r.notes)}, info ${JSON.stringify(want)}`;
        }
      }
      expect(`${name}: the records of every track`, records === info.sectors, `${records} against ${info.sectors}`);
      expect(`${name}: each track's irregular records are info's`, same, detail);
    }
    // The first sector record's bytes, as the file holds them.
    await p.evaluate(() => {
      document.querySelectorAll("#file-list button.file")[0].click();
      const sel = document.getElementById("track-select");
      sel.value = sel.options[0].value;
      sel.dispatchEvent(new Event("change"));
      document.querySelector("#sectors tbody tr").click();
    });
    const dump = undump(await p.$eval("#sector-dump", (x) => x.textContent));
    const img = readFileSync(inside[0]);
    const off = img.readUInt32LE(0x20), size = img.readUInt16LE(off + 14);
    expectBytes("a sector's bytes in its dump", Buffer.from(dump.bytes || []), img.subarray(off + 16, off + 16 + size));
    expect("no exception or console error (inside the disk)", p.problems.length === 0, p.problems.join(" | "));
    await p.close();
  }
} finally {
  await close(browser);
}

// In Japanese: the page's own words and the program's messages.
const jaBrowser = await launch("ja-JP");
try {
  const page = await openPage(jaBrowser, PAGE_URL, "ja-JP");
  const label = await page.$eval("#open-label span", (s) => s.textContent);
  expect("Japanese: the page's words", label === "ディスク・テープを開く…", label);
  const files = [notes, sound[0], damaged[0]];
  await openFiles(page, files);
  for (let i = 0; i < files.length; ++i) await checkFile(page, i, files[i], { deep: false, lang: "ja_JP.UTF-8" });
  expect("no exception or console error (Japanese)", page.problems.length === 0, page.problems.join(" | "));
  await page.close();
} finally {
  await close(jaBrowser);
}

// The size the browser loads: the page with its WebAssembly and scripts, compressed.
const whole = readFileSync(PAGE_FILE);
figures.push(`page with WebAssembly and JavaScript: ${whole.length} bytes, ${gzipSync(whole, { level: 9 }).length} bytes gzip-compressed`);

for (const f of figures) console.log(`web: ${f}`);
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
