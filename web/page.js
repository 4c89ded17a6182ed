// The page: opens disks (D88 files, raw sector images, in ZIP or gzip archives too) and
// cassette tapes in the browser and shows them through the program's own library
// (web/binding.cpp), compiled to WebAssembly. Nothing is sent anywhere.
//
// Each opened file is kept in the module's memory under its name; a catalogue is what
// `ls --json` prints, a listing what `view --utf8` prints, a download or a ZIP what
// `extract` writes into a folder.

const ja = (navigator.languages && navigator.languages[0] || navigator.language || "").toLowerCase().startsWith("ja");
const T = ja ? {
  open: "ディスク・テープを開く…", drop: "またはページにドロップ。ファイルはこのブラウザーの外に出ません。",
  zipAll: "全ファイルを ZIP に", raw: "生のバイト", disk: "ディスク", zipDisk: "このディスクを ZIP に",
  name: "ファイル名", type: "種類", clusters: "クラスタ", bytes: "バイト", addr: "アドレス",
  check: "検査", saveView: "表示内容を保存", saveRaw: "生のバイトを保存", findLine: "行番号",
  clean: "問題は見つかりませんでした", protected: "書込禁止", load: "開始", end: "終了", exec: "実行",
  loading: "読み込み中…", noDisk: "ディスクがありません", notFound: "行がありません",
  cluster: "クラスタ", close: "閉じる", folder: "はフォルダーです。中のファイルをドロップしてください",
  notOpened: "開けませんでした", disks: "ディスク", findText: "テキストを検索", hits: "件", noHit: "見つかりません",
  nearest: "その行はなく、次の行を表示", saveText: "UTF-8 テキストを保存", copy: "コピー", copied: "コピーしました",
  free: "空き", prev: "前へ", next: "次へ", length: "長さ", bytesWord: "バイト", clustersWord: "クラスタ",
  inside: "ディスクの中", clusterMap: "クラスタ", sectors: "セクタ", track: "トラック", kindFree: "空き",
  kindClosed: "空き(ファイルには使われない)", kindReserved: "予約", kindUsed: "使用中", kindMine: "表示中のファイル",
  density: "密度", deletedMark: "削除マーク", statusByte: "状態", usedWord: "使用中", reservedWord: "予約",
  noSectors: "このトラックにはセクタがありません", tape: "カセットテープ", flags: "フラグ",
  write: "このディスクを変更", addFile: "ファイルを追加", fileToAdd: "ファイル", nameOnDisk: "ディスク上の名前",
  typeText: "BASIC テキスト(中間コードに変換)", typeProgram: "BASIC プログラム(保存された形)", typeAscii: "ASCII テキスト",
  typeMachine: "機械語", replace: "同じ名前のファイルを置き換える", add: "追加", rmEntry: "表示中のファイルを削除",
  renameTo: "新しい名前", renameEntry: "名前を変更", diskName: "ディスク名", setDisk: "設定", saveImage: "イメージを保存",
  newDisk: "新しいディスク", micro: "Micro Disk Basic", make: "作成", changed: "変更しました",
  flagWords: { protected: "保護", "read-only": "読出専用", "read-after-write": "ベリファイ" },
} : {
  open: "Open disks and tapes…", drop: "or drop them on the page. Nothing leaves this browser.",
  zipAll: "ZIP of all files", raw: "raw bytes", disk: "Disk", zipDisk: "ZIP of this disk",
  name: "Name", type: "Type", clusters: "Clusters", bytes: "Bytes", addr: "Address",
  check: "Check", saveView: "Download view", saveRaw: "Download raw bytes", findLine: "Line number",
  clean: "No problems found", protected: "write-protected", load: "load", end: "end", exec: "exec",
  loading: "Loading…", noDisk: "no disk", notFound: "no such line",
  cluster: "cluster", close: "Close", folder: "is a folder: drop the files in it",
  notOpened: "not opened", disks: "disks", findText: "Find text", hits: "found", noHit: "not found",
  nearest: "no such line; the next one shown", saveText: "Download UTF-8 text", copy: "Copy", copied: "copied",
  free: "free", prev: "Previous", next: "Next", length: "Length", bytesWord: "bytes", clustersWord: "clusters",
  inside: "Inside the disk", clusterMap: "Clusters", sectors: "Sectors", track: "Track", kindFree: "free",
  kindClosed: "free, takes no file", kindReserved: "reserved", kindUsed: "used", kindMine: "the file shown",
  density: "Density", deletedMark: "Deleted", statusByte: "Status", usedWord: "used", reservedWord: "reserved",
  noSectors: "no sectors in this track", tape: "Cassette tape", flags: "Flags",
  write: "Change this disk", addFile: "Add a file", fileToAdd: "File", nameOnDisk: "Name on the disk",
  typeText: "BASIC text (tokenized)", typeProgram: "BASIC program (as saved)", typeAscii: "ASCII text",
  typeMachine: "Machine language", replace: "replace a file of that name", add: "Add", rmEntry: "Delete the file shown",
  renameTo: "New name", renameEntry: "Rename it", diskName: "Disk name", setDisk: "Set", saveImage: "Download the image",
  newDisk: "New disk", micro: "Micro Disk Basic", make: "Make", changed: "changed",
  flagWords: { protected: "protected", "read-only": "read-only", "read-after-write": "read-after-write" },
};
document.documentElement.lang = ja ? "ja" : "en";
for (const el of document.querySelectorAll("[data-text]")) el.textContent = T[el.dataset.text];
for (const el of document.querySelectorAll("[data-place]")) el.placeholder = T[el.dataset.place];
for (const el of document.querySelectorAll("[data-label]")) el.setAttribute("aria-label", T[el.dataset.label]);

const $ = (id) => document.getElementById(id);
const status = $("status");
status.textContent = T.loading;

const M = await createToruvo();
M._web_set_lang(ja ? 1 : 0);  // the program's messages in the page's language
const enc = new TextEncoder();
const utf8 = new TextDecoder();

// --- The module's functions, with strings and bytes in and out ---

function withStrings(strings, fn) {
  const ptrs = strings.map((s) => {
    const n = M.lengthBytesUTF8(s) + 1;
    const p = M._malloc(n);
    M.stringToUTF8(s, p, n);
    return p;
  });
  try {
    return fn(...ptrs);
  } finally {
    ptrs.forEach((p) => M._free(p));
  }
}

// Bytes that the module returns through a pointer and a length, copied out.
function bytesFrom(call) {
  const lenp = M._malloc(4);
  try {
    const p = call(lenp);
    const n = M.HEAPU32[lenp >> 2];
    return p ? M.HEAPU8.slice(p, p + n) : null;
  } finally {
    M._free(lenp);
  }
}

const output = (fd) => bytesFrom((lenp) => M._web_output(fd, lenp));

// Runs a call of the module; gives its status, its result and its messages (their texts,
// in the page's language, as the module made them).
function run(call) {
  const code = call();
  const messages = JSON.parse(M.UTF8ToString(M._web_messages()));
  return { code, out: output(1), messages };
}

function putFile(path, bytes) {
  const p = M._malloc(bytes.length || 1);
  M.HEAPU8.set(bytes, p);
  withStrings([path], (pp) => M._web_put_file(pp, p, bytes.length));
  M._free(p);
}

const ls = (path) => run(() => withStrings([path], (p) => M._web_ls(p)));
const check = (path) => run(() => withStrings([path], (p) => M._web_check(p)));
const view = (path, disk, row, asText) =>
  run(() => withStrings([path, "#" + row], (p, e) => M._web_view(p, disk, e, asText ? 1 : 0)));
const OUT_DIR = "/extract";
// What extract writes: every file of the images, or the one ENTRY names.
function extract(paths, disk, raw, entry = "") {
  const r = run(() => withStrings([paths.join("\n"), OUT_DIR, entry],
    (p, d, e) => M._web_extract(p, d, e, disk, raw ? 1 : 0)));
  const names = withStrings([OUT_DIR], (d) => M.UTF8ToString(M._web_files(d))).split("\n").filter(Boolean);
  r.files = {};
  for (const name of names)
    r.files[name.slice(OUT_DIR.length + 1)] = withStrings([name], (p) => bytesFrom((lenp) => M._web_file(p, lenp)));
  withStrings([OUT_DIR], (d) => M._web_remove(d));
  return r;
}

// The machine's character of each byte, for the hex dump; control codes as a dot.
const charOf = [];
for (let b = 0; b < 256; ++b) charOf.push(b < 0x20 || b === 0x7f ? "." : M.UTF8ToString(M._web_char(b)));

// --- The state of the page ---

const files = [];      // {path, name, disks: [ls objects], messages, findings: {disk: [..]}}
let current = null;    // the file shown
let diskIndex = 0;     // index into current.disks
let row = -1;          // the catalogue row selected
// What the page measures: times (performance.now) and the module's memory.
const timings = (window.toruvoTimings = { open: [], listing: [], memory: () => M.HEAPU8.length });

function pathFor(name) {
  // The file's own name where it is free, so that messages and folders read as the user
  // named it; a second file of the same name goes into a folder of its own.
  let path = name || "_", k = 2;
  while (files.some((f) => f.path === path) || path === OUT_DIR.slice(1)) path = `${k++}/${name}`;
  return path;
}

function parseJson(bytes) {
  try {
    return JSON.parse(utf8.decode(bytes));
  } catch {
    return null;
  }
}

async function openFiles(list) {
  for (const file of list) {
    let bytes, t0;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
      t0 = performance.now();
      openBytes(file.name, bytes);
    } catch (e) {
      // A file the browser cannot read, or a failure of the page itself: said in the page
      // and on the console, and the other files stay open.
      console.error(e);
      status.textContent = `${file.name}: ${e.message || e}`;
      continue;
    }
    const t1 = performance.now();
    timings.open.push({ name: file.name, size: bytes.length, ms: t1 - t0 });
    const f = files[files.length - 1];
    const good = f.disks.filter((d) => !d.error).length;
    status.textContent = good === 0 ? `${file.name}: ${T.notOpened}`
      : f.disks.length > 1 ? `${file.name}: ${f.disks.length} ${T.disks}` : file.name;
    if (location.hash) restore();
  }
}

function openBytes(name, bytes) {
  const f = { path: pathFor(name), name, disks: [], messages: [], findings: {} };
  files.push(f);
  putFile(f.path, bytes);
  return load(f, 0);
}

// Reads a file the module holds (again, after a change): its catalogue and check, then
// shows disk `index` of it.
function load(f, index) {
  const r = ls(f.path);
  f.messages = r.messages;
  const doc = parseJson(r.out);
  f.disks = doc === null ? [] : Array.isArray(doc) ? doc : [doc];
  const c = check(f.path);
  const report = parseJson(c.out);
  f.findings = {};
  for (const d of report === null ? [] : Array.isArray(report) ? report : [report])
    if (d.findings) f.findings[d.disk || 1] = d;
  showFileList();
  select(f, Math.min(index, Math.max(0, f.disks.length - 1)));
  return f;
}

// --- Showing it ---

function el(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  Object.assign(e, props);
  e.append(...children);
  return e;
}

// The name a file goes by in the list: its own, with the folder it was given when another
// file of that name was open already ("n88.d88 (2)").
function fileLabel(f) {
  const slash = f.path.indexOf("/");
  return slash < 0 ? f.name : `${f.name} (${f.path.slice(0, slash)})`;
}

function showFileList() {
  const ul = $("file-list");
  ul.replaceChildren(...files.map((f) => {
    const bad = f.disks.length === 0 || f.disks.every((d) => d.error);
    const b = el("button", { className: bad ? "file bad" : "file", title: f.path }, fileLabel(f));
    b.setAttribute("aria-current", f === current ? "true" : "false");
    b.addEventListener("click", () => select(f, 0));
    const x = el("button", { className: "close", title: `${T.close} ${fileLabel(f)}` }, "×");
    x.setAttribute("aria-label", `${T.close} ${fileLabel(f)}`);
    x.addEventListener("click", () => closeFile(f));
    return el("li", {}, b, x);
  }));
  $("zip-all").disabled = !files.some((f) => f.disks.some((d) => !d.error));
}

// Closes a file: its bytes leave the module's memory; the next file (or none) is shown.
function closeFile(f) {
  const i = files.indexOf(f);
  if (i < 0) return;
  files.splice(i, 1);
  withStrings([f.path], (p) => M._web_remove(p));
  if (current === f) {
    current = null;
    const next = files[Math.min(i, files.length - 1)];
    if (next) select(next, 0);
    else clearShown();
  }
  showFileList();
  const buttons = $("file-list").querySelectorAll("button.file");
  if (buttons.length) buttons[Math.min(i, buttons.length - 1)].focus();
  else $("open").focus();
}

// --- Inside the disk: its clusters as the FAT marks them and one track's sector records,
// drawn when the part is open. ---

const inside = { key: "", clusters: null, sectors: null, record: -1 };
function insideCall(fn, ...args) {
  try {
    return JSON.parse(withStrings([current.path], (p) => M.UTF8ToString(fn(p, ...args))));
  } catch {
    return null;
  }
}

function showInside() {
  const d = current && current.disks[diskIndex];
  if (!d || d.error) return;
  const key = `${current.path}\n${d.disk || 1}`;
  if (inside.key !== key) {
    inside.key = key;
    inside.clusters = insideCall(M._web_clusters, d.disk || 1);
    inside.sectors = null;
    showTrack(null);
  }
  showClusters();
}

function showClusters() {
  const c = inside.clusters, map = $("cluster-map");
  if (!c || c.error) {
    map.replaceChildren();
    map.setAttribute("aria-label", T.clusterMap);
    $("cluster-totals").textContent = c ? c.error : "";
    return;
  }
  const e = entryOf();
  const mine = e ? e.row : -2;
  const kind = { f: T.kindFree, x: T.kindClosed, r: T.kindReserved, u: T.kindUsed };
  map.replaceChildren(...[...c.map].map((k, i) => el("span", {
    className: `cell ${k}${c.owner[i] === mine ? " mine" : ""}`,
    title: `${T.cluster} ${i}: ${kind[k]}` + (c.owner[i] >= 0 ? ` (${shownName(current.disks[diskIndex].entries.find((x) => x.row === c.owner[i]) || { name: "#" + c.owner[i] })})` : ""),
  })));
  const totals = `${c.layout}: ${num(c.map.length)} ${T.clustersWord} × ${num(c.cluster_bytes)} ${T.bytesWord} · ` +
    `${T.usedWord} ${num(c.used)} · ${T.free} ${num(c.free)} · ${T.reservedWord} ${num(c.reserved)}` +
    (e ? ` · ${shownName(e)}: ${num(c.owner.filter((o) => o === mine).length)}` : "");
  $("cluster-totals").textContent = totals;
  map.setAttribute("aria-label", totals);
}

function showTrack(track) {
  const d = current.disks[diskIndex];
  const s = insideCall(M._web_sectors, d.disk || 1, track === null ? 0 : track);
  const sel = $("track-select");
  if (track === null) {
    const tracks = s && s.tracks ? s.tracks : [];
    sel.replaceChildren(...tracks.map((t) => el("option", { value: t }, String(t))));
    if (tracks.length && tracks[0] !== 0) return showTrack(tracks[0]);
  }
  inside.sectors = s;
  inside.record = -1;
  $("sector-dump").hidden = true;
  const body = $("sectors").tBodies[0];
  const notes = s && s.irregular ? s.irregular : [];
  if (!s || s.error) {
    body.replaceChildren();
    $("track-irregular").replaceChildren(el("li", {}, s ? s.error : T.noSectors));
    return;
  }
  body.replaceChildren(...s.records.map((r, i) => {
    const odd = notes.some((n) => n.r === r.r);
    const tr = el("tr", { className: odd ? "irregular" : "" },
      el("td", { className: "num" }, String(i)), el("td", {}, String(r.c)), el("td", {}, String(r.h)),
      el("td", {}, String(r.r)), el("td", {}, String(r.n)),
      el("td", {}, r.density === 0x40 ? "FM" : r.density === 0 ? "MFM" : `0x${hex2(r.density)}`),
      el("td", {}, r.deleted ? `0x${hex2(r.deleted)}` : ""), el("td", {}, r.status ? `0x${hex2(r.status)}` : ""),
      el("td", { className: "num" }, num(r.size)));
    tr.tabIndex = 0;
    const open = () => showRecord(i);
    tr.addEventListener("click", open);
    tr.addEventListener("keydown", (ev) => { if (ev.key === "Enter" || ev.key === " ") { ev.preventDefault(); open(); } });
    return tr;
  }));
  $("track-irregular").replaceChildren(...(s.records.length === 0 ? [el("li", {}, T.noSectors)] : []),
    ...notes.map((n) => el("li", {}, (n.r >= 0 ? `R=${n.r}: ` : "") + n.what)));
}

function showRecord(i) {
  const r = inside.sectors.records[i];
  const bytes = new Uint8Array(r.data.length / 2);
  for (let k = 0; k < bytes.length; ++k) bytes[k] = parseInt(r.data.substr(2 * k, 2), 16);
  inside.record = i;
  for (const [k, tr] of [...$("sectors").tBodies[0].rows].entries()) tr.setAttribute("aria-current", k === i ? "true" : "false");
  const dump = $("sector-dump");
  dump.textContent = hexDump(bytes, 0);
  dump.hidden = false;
}

function clearShown() {
  $("disk-choice").hidden = true;
  $("disk-info").textContent = "";
  $("dialect").textContent = "";
  $("disk-free").textContent = "";
  $("messages").replaceChildren();
  $("catalogue").tBodies[0].replaceChildren();
  $("catalogue").removeAttribute("aria-activedescendant");
  $("check").hidden = true;
  $("inside").hidden = true;
  inside.key = "";
  $("zip-disk").disabled = true;
  $("view").hidden = true;
}

function diskLabel(d) {
  const parts = [`${d.disk || 1}`];
  if (d.disk_name) parts.push(d.disk_name);
  parts.push(d.layout || d.media || "");
  if (d.write_protected) parts.push(T.protected);
  return parts.filter(Boolean).join(" · ");
}

function select(f, index) {
  current = f;
  diskIndex = index;
  row = -1;
  for (const b of $("file-list").querySelectorAll("button.file"))
    b.setAttribute("aria-current", b.title === f.path ? "true" : "false");
  const sel = $("disk-select");
  sel.replaceChildren(...f.disks.map((d, i) => el("option", { value: i, selected: i === index }, diskLabel(d))));
  $("disk-choice").hidden = f.disks.length < 2;
  $("disk-info").textContent = f.disks.length === 1 && !f.disks[0].error
    ? [f.disks[0].disk_name, f.disks[0].write_protected ? T.protected : ""].filter(Boolean).join(" · ") : "";
  showDisk();
  $("view").hidden = true;
}

// The messages of the file and of the disk shown: what stays on screen while the disk is.
function diskMessages() {
  const f = current, d = f && f.disks[diskIndex];
  if (!f) return [];
  const msgs = [...f.messages];
  if (d && d.error && !msgs.includes(d.error)) msgs.push(d.error);
  if (!d && msgs.length === 0) msgs.push(T.noDisk);
  return msgs;
}

function showMessages(messages) {
  $("messages").replaceChildren(...messages.map((m) => el("li", {}, m)));
}

function showDisk() {
  const f = current, d = f.disks[diskIndex];
  showMessages(diskMessages());
  $("dialect").textContent = !d || d.error ? "" : d.tape ? `${T.tape} (${d.tape})` : `${d.dialect} · ${d.layout}`;
  $("zip-disk").disabled = !d || !!d.error;
  $("catalogue").hidden = !d || !!d.error;
  $("catalogue").removeAttribute("aria-activedescendant");
  const body = $("catalogue").tBodies[0];
  const entries = sorted(d && d.entries ? d.entries : []);
  order = entries.map((e) => e.row);
  $("disk-free").textContent = d && !d.error && d.free_bytes !== undefined
    ? `${T.free} ${num(d.free_bytes)} ${T.bytesWord} (${num(d.free_clusters)} ${T.clustersWord})` : "";
  body.replaceChildren(...entries.map((e) => {
    const tr = el("tr", { id: `entry-${e.row}` },
      el("td", { className: "name", title: e.name }, shownName(e)), el("td", {}, e.type), el("td", {}, flagText(e)),
      el("td", { className: "num" }, e.length === null ? "?" : num(e.length)),
      el("td", { className: "num" }, e.clusters === undefined ? "" : num(e.clusters)), el("td", {}, e.addr));
    tr.dataset.row = e.row;
    tr.setAttribute("aria-selected", "false");
    tr.addEventListener("click", () => { pick(e.row); showEntry(); });
    return tr;
  }));
  $("inside").hidden = !d || !!d.error || !!d.tape;
  // Only a D88 file is written (as the tool writes only those): not a raw image, an
  // archive or a tape.
  $("write").hidden = !d || !!d.error || !!d.tape || !!d.member || !/\.d(88|77)$/i.test(f.name) && !f.made;
  if (d && !d.error) {
    $("set-name").value = d.disk_name || "";
    $("set-protect").checked = !!d.write_protected;
  }
  inside.key = "";
  if ($("inside").open) showInside();
  const report = d && f.findings[d.disk || 1];
  const findings = $("findings");
  $("check").hidden = !report;
  if (report)
    findings.replaceChildren(...(report.findings.length === 0 ? [el("li", { className: "clean" }, T.clean)]
      : report.findings.map((x) => el("li", {}, `${x.file ? x.file + ": " : ""}${x.text || x.kind}` +
        (x.cluster !== undefined ? ` (${T.cluster} ${x.cluster})` : "")))));
}

// The catalogue's order: the disk's, or that of the column chosen (a second click turns it).
const sortBy = { key: "", dir: 1 };
let order = [];  // the rows in the order shown
const num = (v) => Number(v).toLocaleString(ja ? "ja-JP" : "en-US");
const shownName = (e) => e.dotted || e.name;
// The flags of the attribute beside the kind (SAVE ,P's protection, the machine's read-only
// mark, read-after-write), in the page's words.
const flagText = (e) => (e.flags || []).map((f) => T.flagWords[f] || f).join(", ");
const sortKeys = {
  name: (e) => shownName(e), type: (e) => e.type, flags: (e) => flagText(e), length: (e) => (e.length === null ? -1 : e.length),
  clusters: (e) => e.clusters, addr: (e) => (e.addr ? e.start : -1),
};
function sorted(entries) {
  const key = sortKeys[sortBy.key];
  if (!key) return entries;
  return [...entries].sort((a, b) => {
    const x = key(a), y = key(b);
    const c = typeof x === "string" ? x.localeCompare(y) : x - y;
    return (c || a.row - b.row) * sortBy.dir;
  });
}
function sortOn(key) {
  sortBy.dir = sortBy.key === key ? -sortBy.dir : 1;
  sortBy.key = key;
  for (const b of document.querySelectorAll("button.sort"))
    b.parentElement.setAttribute("aria-sort", b.dataset.key !== key ? "none" : sortBy.dir > 0 ? "ascending" : "descending");
  const keep = row;
  showDisk();
  if (keep >= 0) pick(keep);
}

function pick(r) {
  row = r;
  if ($("inside").open && inside.clusters) showClusters();
  for (const tr of $("catalogue").tBodies[0].rows) tr.setAttribute("aria-selected", tr.dataset.row == r ? "true" : "false");
  const tr = $("catalogue").querySelector(`tr[data-row="${r}"]`);
  if (tr) {
    $("catalogue").setAttribute("aria-activedescendant", tr.id);
    tr.scrollIntoView({ block: "nearest" });
  }
}

const hex2 = (v) => v.toString(16).toUpperCase().padStart(2, "0");
const hex4 = (v) => v.toString(16).toUpperCase().padStart(4, "0");

// Sixteen bytes a line: the address, the bytes, the machine's characters.
function hexDump(bytes, base) {
  const lines = [];
  for (let i = 0; i < bytes.length; i += 16) {
    const chunk = bytes.subarray(i, i + 16);
    const hex = Array.from(chunk, hex2).join(" ").padEnd(47, " ");
    lines.push(`${hex4((base + i) & 0xffff)}  ${hex}  ${Array.from(chunk, (b) => charOf[b]).join("")}\n`);
  }
  return lines.join("");
}

function entryOf() {
  const d = current && current.disks[diskIndex];
  return d && d.entries ? d.entries.find((e) => e.row === row) : null;
}

// --- The listing: a text node for each run of lines (a long program is a few elements to
// lay out, not one per line), each run laid out and painted only when it comes into view;
// search marks its hits with the browser's highlights, not with elements. ---

const PART_LINES = 128;  // lines of the listing in one part
const shownText = { text: "", lines: [], parts: [] };  // the text, where each line and part starts

function setListing(text) {
  const pre = $("listing");
  shownText.text = text;
  shownText.lines = [];
  shownText.parts = [];
  for (let i = 0; i < text.length; ) {
    shownText.lines.push(i);
    const n = text.indexOf("\n", i);
    i = n < 0 ? text.length : n + 1;
  }
  const parts = [];
  for (let k = 0; k < Math.max(1, shownText.lines.length); k += PART_LINES) {
    const start = shownText.lines[k] || 0;
    const end = k + PART_LINES < shownText.lines.length ? shownText.lines[k + PART_LINES] : text.length;
    const node = document.createTextNode(text.slice(start, end));
    const part = el("div", { className: "part" }, node);
    part.style.containIntrinsicSize = `auto ${Math.min(PART_LINES, shownText.lines.length - k) * 19}px`;
    shownText.parts.push({ start, node });
    parts.push(part);
  }
  pre.replaceChildren(...parts);
  clearFind();
}

// The text node and offset in it of a position in the listing.
function nodeAt(pos) {
  const parts = shownText.parts;
  let lo = 0, hi = parts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (parts[mid].start <= pos) lo = mid;
    else hi = mid - 1;
  }
  const p = parts[lo];
  return p ? [p.node, Math.min(pos - p.start, p.node.length)] : [null, 0];
}

const highlights = typeof CSS !== "undefined" && CSS.highlights && typeof Highlight !== "undefined";
const find = { hits: [], at: -1 };

function rangeOf(start, end) {
  const [a, i] = nodeAt(start), [b, j] = nodeAt(end);
  if (!a || !b) return null;
  const r = document.createRange();
  r.setStart(a, i);
  r.setEnd(b, j);
  return r;
}

// Scrolls the listing (and the page, where the listing is not a box of its own) so that
// the range is in view, near the middle.
function reveal(range) {
  if (!range) return;
  const pre = $("listing");
  const box = range.getBoundingClientRect(), outer = pre.getBoundingClientRect();
  if (pre.scrollHeight > pre.clientHeight)
    pre.scrollTop += box.top - outer.top - pre.clientHeight / 2;
  const after = range.getBoundingClientRect();
  if (after.top < 0 || after.bottom > innerHeight) window.scrollBy(0, after.top - innerHeight / 2);
}

function mark(ranges, current) {
  if (!highlights) return;
  CSS.highlights.delete("find");
  CSS.highlights.delete("find-current");
  if (ranges.length) CSS.highlights.set("find", new Highlight(...ranges));
  if (current) CSS.highlights.set("find-current", new Highlight(current));
}

function clearFind() {
  find.hits = [];
  find.at = -1;
  mark([], null);
  $("find-note").textContent = "";
  $("find-line").setCustomValidity("");
  $("find-text").setCustomValidity("");
}

// A line number: that line, or the next one there is, with a word that it was not there.
function findLine(want) {
  clearFind();
  if (!/^\d+$/.test(want)) return;
  const n = Number(want);
  const { text, lines } = shownText;
  let best = -1, bestNumber = Infinity;
  for (const start of lines) {
    const m = /^(\d+) /.exec(text.slice(start, start + 8));
    if (!m) continue;  // a line the listing continues (a line feed inside a program line)
    const k = Number(m[1]);
    if (k >= n && k < bestNumber) { best = start; bestNumber = k; }
    if (k === n) break;
  }
  if (best < 0) {
    $("find-line").setCustomValidity(T.notFound);
    $("find-note").textContent = T.notFound;
    return;
  }
  const end = text.indexOf("\n", best);
  const r = rangeOf(best, end < 0 ? text.length : end);
  mark([], r);
  reveal(r);
  $("find-note").textContent = bestNumber === n ? "" : `${T.nearest}: ${bestNumber}`;
}

// A word: every hit counted, the first one shown; Enter steps on, Shift+Enter back.
function findText(word) {
  clearFind();
  if (word === "") return;
  const text = shownText.text, fold = (x) => x.toLowerCase();
  const hay = fold(text), needle = fold(word);
  for (let i = hay.indexOf(needle); i >= 0 && find.hits.length < 10000; i = hay.indexOf(needle, i + needle.length))
    find.hits.push(i);
  if (find.hits.length === 0) {
    $("find-text").setCustomValidity(T.noHit);
    $("find-note").textContent = T.noHit;
    return;
  }
  stepFind(1, needle.length);
}

function stepFind(dir, len = $("find-text").value.length) {
  if (find.hits.length === 0) return;
  find.at = (find.at + dir + find.hits.length) % find.hits.length;
  const ranges = find.hits.map((h) => rangeOf(h, h + len));
  mark(ranges, ranges[find.at]);
  reveal(ranges[find.at]);
  $("find-note").textContent = `${find.at + 1} / ${find.hits.length} ${T.hits}`;
}

function showEntry(push = true) {
  const e = entryOf();
  if (!e) return;
  const d = current.disks[diskIndex];
  const t0 = performance.now();
  const asText = e.type === "B" || e.type === "A";
  const r = view(current.path, d.disk || 1, e.row, asText);
  const pre = $("listing");
  setListing(asText ? utf8.decode(r.out) : hexDump(r.out, e.type === "M" ? e.start : 0));
  pre.classList.toggle("dump", !asText);
  $("view-title").textContent = shownName(e);
  $("view-addr").textContent = e.type === "M"
    ? `${T.load} ${hex4(e.start)} · ${T.end} ${hex4(e.end)}` + (e.exec !== 0xffff ? ` · ${T.exec} ${hex4(e.exec)}` : "")
    : "";
  $("find-line").hidden = e.type !== "B";
  $("save-text").hidden = !asText;
  // The disk's own messages stay; an entry's replace those of the entry shown before.
  showMessages([...diskMessages(), ...r.messages]);
  $("view").hidden = false;
  const t1 = performance.now();
  const shownAt = { name: e.name, bytes: e.bytes, ms: t1 - t0, painted: null };
  timings.listing.push(shownAt);
  // When the next frame is on screen: the listing laid out and painted.
  requestAnimationFrame(() => setTimeout(() => { shownAt.painted = performance.now() - t0; }, 0));
  status.textContent = "";
  if (push) remember(false);
  // A listing opened from far down a long catalogue, or below it on a phone, comes into view.
  const top = $("view").getBoundingClientRect().top;
  if (top < 0 || top > innerHeight - 80) $("view").scrollIntoView({ block: "start" });
}

// --- The address: #file=NAME&disk=N&entry=NAME.EXT&line=L names what is shown, never what
// a file holds. Opening the same file again shows that entry again; Back and Forward move
// between the entries viewed. ---

function fragment(line) {
  const e = entryOf();
  if (!current || !e) return "";
  const p = new URLSearchParams({ file: current.name, disk: String(current.disks[diskIndex].disk || 1), entry: shownName(e) });
  if (line) p.set("line", line);
  return "#" + p.toString();
}

// The address changes a moment after what it names (one change for entries stepped through
// in quick succession, or a line number typed digit by digit); a new entry is a new step in
// the history, a line within it is not.
const pending = { hash: "", push: false, timer: 0 };
function remember(replace, line = "") {
  const h = fragment(line);
  if (!h) return;
  pending.hash = h;
  pending.push = pending.push || !replace;
  if (pending.timer) return;
  pending.timer = setTimeout(() => {
    pending.timer = 0;
    if (pending.hash !== location.hash) {
      if (pending.push) history.pushState(null, "", pending.hash);
      else history.replaceState(null, "", pending.hash);
    }
    pending.push = false;
  }, 250);
}

// Shows what the address names, when its file is open (the one shown first, else the
// last opened of that name). True when it named an entry that was shown.
function restore() {
  const p = new URLSearchParams(location.hash.slice(1));
  const name = p.get("file");
  const f = current && current.name === name ? current : files.findLast((x) => x.name === name);
  if (!f) return false;
  const di = Math.max(0, f.disks.findIndex((d) => String(d.disk || 1) === p.get("disk")));
  if (f !== current || di !== diskIndex) select(f, di);
  const d = f.disks[di];
  const e = d && d.entries ? d.entries.find((x) => shownName(x) === p.get("entry")) : null;
  if (!e) return false;
  pick(e.row);
  showEntry(false);
  const line = p.get("line");
  if (line && e.type === "B") {
    $("find-line").value = line;
    findLine(line);
  }
  return true;
}
window.addEventListener("popstate", restore);

function save(name, bytes, type = "application/octet-stream") {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = el("a", { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function stem(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name || "_";
}

function zip(files, name) {
  const entries = {};
  for (const [path, bytes] of Object.entries(files)) entries[path] = [bytes, { level: 6 }];
  save(name, fflate.zipSync(entries), "application/zip");
}

// Messages of an action on the disk (a download): after the disk's own, when there are any.
function addMessages(messages) {
  if (messages.length) showMessages([...diskMessages(), ...messages]);
}

// --- Writing: each change makes a new image in the module's memory by the tool's own
// writer (the same rules, refusals and messages); the download carries it. ---

function diskOf() {
  const d = current && current.disks[diskIndex];
  return d ? d.disk || 1 : 1;
}

// After a change: its messages, and the file read again (the same disk shown).
function changed(r) {
  const f = current, keep = diskIndex;
  if (r.code === 0) {
    load(f, keep);
    status.textContent = `${f.name}: ${T.changed}`;
  }
  showMessages([...diskMessages(), ...r.messages]);
  return r.code === 0;
}

async function putChosen(ev) {
  ev.preventDefault();
  const file = $("put-file").files[0];
  if (!current || !file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const kind = $("put-type").value;  // T (a BASIC text), B, A or M
  const name = $("put-name").value.trim() || file.name;
  const p = M._malloc(bytes.length || 1);
  M.HEAPU8.set(bytes, p);
  try {
    const r = run(() => withStrings([current.path, name, kind === "T" ? "B" : kind, file.name, $("put-load").value.trim(),
      $("put-exec").value.trim()], (pp, n, t, src, l, x) =>
      M._web_put(pp, diskOf(), n, t, p, bytes.length, src, kind === "T" ? 1 : 0, l, x, $("put-replace").checked ? 1 : 0)));
    if (changed(r)) $("put-form").reset();
  } finally {
    M._free(p);
  }
}

function rmShown() {
  const e = entryOf();
  if (!e) return;
  changed(run(() => withStrings([current.path, "#" + e.row], (p, x) => M._web_rm(p, diskOf(), x))));
  $("view").hidden = true;
}

function renameShown() {
  const e = entryOf(), to = $("rename-to").value.trim();
  if (!e || !to) return;
  if (changed(run(() => withStrings([current.path, "#" + e.row, to], (p, x, n) => M._web_rename(p, diskOf(), x, n)))))
    $("view").hidden = true;
}

function setDisk() {
  if (!current) return;
  const d = current.disks[diskIndex];
  const name = $("set-name").value, protect = $("set-protect").checked ? 1 : 0;
  const renamed = name !== (d.disk_name || "");
  // Turning a disk's write protection off is what --force is for; any other change of a
  // protected disk is refused, as the tool refuses it.
  changed(run(() => withStrings([current.path, name], (p, n) =>
    M._web_set(p, diskOf(), renamed ? 1 : 0, n, protect, d.write_protected && !protect ? 1 : 0))));
}

function newDisk() {
  const layout = $("new-layout").value, micro = $("new-micro").checked;
  const name = `new-${layout}${micro ? "-micro" : ""}.d88`;
  const f = { path: pathFor(name), name, disks: [], messages: [], findings: {}, made: true };
  const r = run(() => withStrings([f.path, layout, $("new-name").value], (p, l, n) => M._web_mkdisk(p, l, micro ? 1 : 0, n)));
  if (r.code !== 0) {
    status.textContent = r.messages.join(" · ");
    return;
  }
  files.push(f);
  load(f, 0);
  status.textContent = name;
}

function saveImage() {
  if (!current) return;
  const bytes = withStrings([current.path], (p) => bytesFrom((lenp) => M._web_file(p, lenp)));
  if (bytes) save(current.name, bytes);
}

$("put-form").addEventListener("submit", putChosen);
$("rm-entry").addEventListener("click", rmShown);
$("rename-entry").addEventListener("click", renameShown);
$("set-disk").addEventListener("click", setDisk);
$("new-disk").addEventListener("click", newDisk);
$("save-image").addEventListener("click", saveImage);

// --- Controls ---

$("open").addEventListener("change", (ev) => { openFiles([...ev.target.files]); ev.target.value = ""; });
document.addEventListener("dragover", (ev) => { ev.preventDefault(); document.body.classList.add("dropping"); });
document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
// A dropped folder is said to be one (a browser gives it as a file it cannot read); the
// files dropped with it open.
document.addEventListener("drop", (ev) => {
  ev.preventDefault();
  document.body.classList.remove("dropping");
  const list = [], folders = [];
  const items = ev.dataTransfer.items ? [...ev.dataTransfer.items] : [];
  [...ev.dataTransfer.files].forEach((file, i) => {
    const entry = items[i] && items[i].webkitGetAsEntry ? items[i].webkitGetAsEntry() : null;
    (entry && entry.isDirectory ? folders : list).push(file);
  });
  if (folders.length) status.textContent = folders.map((f) => `${f.name} ${T.folder}`).join(" · ");
  if (list.length) openFiles(list);
});
for (const b of document.querySelectorAll("button.sort")) b.addEventListener("click", () => sortOn(b.dataset.key));
$("inside").addEventListener("toggle", () => { if ($("inside").open) showInside(); });
$("track-select").addEventListener("change", (ev) => showTrack(Number(ev.target.value)));
$("disk-select").addEventListener("change", (ev) => { select(current, Number(ev.target.value)); });

$("catalogue").addEventListener("keydown", (ev) => {
  const d = current && current.disks[diskIndex];
  const n = d && d.entries ? d.entries.length : 0;
  if (n === 0) return;
  const at = order.indexOf(row);
  if (ev.key === "ArrowDown" || ev.key === "ArrowUp") {
    ev.preventDefault();
    pick(order[Math.max(0, Math.min(n - 1, at < 0 ? 0 : at + (ev.key === "ArrowDown" ? 1 : -1)))]);
  } else if (ev.key === "Home" || ev.key === "End") {
    ev.preventDefault();
    pick(order[ev.key === "Home" ? 0 : n - 1]);
  } else if (ev.key === "Enter" && row >= 0) {
    ev.preventDefault();
    showEntry();
  }
});

// One file, as extract writes it: its view or its raw bytes. The raw bytes go under the
// host name extract gives them; the view (the machine's bytes) and its UTF-8 text get an
// extension of their own, so that the three downloads of one file never share a name.
function saveEntry(form) {
  const e = entryOf();
  if (!e) return;
  const disk = current.disks[diskIndex].disk || 1;
  const r = extract([current.path], disk, form === "raw", "#" + e.row);
  addMessages(r.messages);
  // The file it wrote, as it lists it (not the index of the folder beside it).
  for (const written of utf8.decode(r.out).split("\n").filter(Boolean)) {
    const name = written.slice(OUT_DIR.length + 1);
    if (!r.files[name]) continue;
    if (form === "raw") save(name, r.files[name]);
    else if (form === "view") save(`${name}.${e.type === "M" ? "bin" : "txt"}`, r.files[name]);
    else {
      const v = view(current.path, disk, e.row, true);
      if (v.code === 0) save(`${name}.utf8.txt`, v.out, "text/plain;charset=utf-8");
      else addMessages(v.messages);
    }
  }
}
$("save-view").addEventListener("click", () => saveEntry("view"));
$("save-raw").addEventListener("click", () => saveEntry("raw"));
$("save-text").addEventListener("click", () => saveEntry("text"));
$("copy").addEventListener("click", async () => {
  try {
    await navigator.clipboard.writeText(shownText.text);
    status.textContent = `${$("view-title").textContent}: ${T.copied}`;
  } catch (err) {
    status.textContent = String(err.message || err);
  }
});
$("zip-disk").addEventListener("click", () => {
  const d = current.disks[diskIndex];
  const r = extract([current.path], d.disk || 1, $("zip-raw").checked);
  addMessages(r.messages);
  zip(r.files, current.disks.length > 1 ? `${stem(current.name)}-${d.disk}.zip` : `${stem(current.name)}.zip`);
});
$("zip-all").addEventListener("click", () => {
  const usable = files.filter((f) => f.disks.some((d) => !d.error));
  const r = extract(usable.map((f) => f.path), 0, $("zip-raw").checked);
  addMessages(r.messages);
  zip(r.files, "toruvo.zip");
});

$("find-line").addEventListener("input", (ev) => {
  const want = ev.target.value.trim();
  findLine(want);
  remember(true, /^\d+$/.test(want) ? want : "");
});
$("find-text").addEventListener("input", (ev) => findText(ev.target.value));
$("find-text").addEventListener("keydown", (ev) => {
  if (ev.key !== "Enter") return;
  ev.preventDefault();
  stepFind(ev.shiftKey ? -1 : 1);
});
$("find-prev").addEventListener("click", () => stepFind(-1));
$("find-next").addEventListener("click", () => stepFind(1));

status.textContent = "";
document.body.dataset.ready = "true";
