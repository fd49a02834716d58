// Finishes the browser build's site folder, once the game (hexkeep.js, hexkeep.wasm) and the
// page's own files are in it:
//
//     node tools/web-site.mjs SITE --page web/index.html --worker web/sw.js --icon web/icon.svg
//
// - the launcher icons, rendered from the one SVG with rsvg-convert (192 and 512 px, a maskable
//   512 px one on the page's colour with the art inside the launcher's safe circle, and Apple's
//   180 px touch icon, which must be opaque);
// - the web manifest;
// - the page, its references to the site's files carrying each file's content hash (?v=...), so
//   that those can be cached for good, and the map of those addresses for its script;
// - the service worker, with this build's version (a hash over every file) and its file list;
// - a Brotli (.br) and a gzip (.gz) copy of every file that compresses, for the server to send.
//
// The server (tools/serve-web.mjs) uses contentHash() from here to know a current address.
import {execFile} from 'node:child_process';
import {createHash} from 'node:crypto';
import {promises as fs} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';

const run = promisify(execFile);

/// The short content hash that names a file's version (and its ETag).
export function contentHash(bytes) {
  return createHash('sha256').update(bytes).digest('hex').slice(0, 16);
}

/// Files worth sending compressed (the rest, the PNGs, are compressed already).
export const kCompressible = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.svg', '.wasm']);

// The page's colours: the loading screen's background, which the splash and the title bar match.
const kBackground = '#1b2433';

const kIcons = [
  {file: 'icons/icon-192.png', size: 192, purpose: 'any'},
  {file: 'icons/icon-512.png', size: 512, purpose: 'any'},
  {file: 'icons/icon-maskable-512.png', size: 512, purpose: 'maskable'},
  {file: 'icons/apple-touch-icon.png', size: 180, purpose: null},
];

// Made here, so neither hashed into each other's addresses nor copied from the page's folder.
const kWorker = 'sw.js';
const kPage = 'index.html';
const kManifest = 'manifest.webmanifest';

async function newer(output, inputs) {
  const out = await fs.stat(output).catch(() => null);
  if (!out) return false;
  for (const input of inputs) {
    if ((await fs.stat(input)).mtimeMs > out.mtimeMs) return false;
  }
  return true;
}

/// The icon's SVG on a square of the page's colour, the art scaled to `fraction` of the side and
/// centred. A maskable icon's art must stay inside the middle 80% circle.
function onBackground(svg, fraction) {
  const root = /<svg\b[^>]*>/.exec(svg);
  if (!root) throw new Error('the icon is not an SVG (no <svg> element)');
  const inset = (1 - fraction) * 50;
  const attributes = root[0].replace(/\s(width|height|x|y)="[^"]*"/g, '')
                         .replace(/^<svg/, `<svg x="${inset}" y="${inset}" width="${fraction * 100}" height="${fraction * 100}"`);
  return '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">' +
         `<rect width="100" height="100" fill="${kBackground}"/>` +
         attributes + svg.slice(root.index + root[0].length) + '</svg>';
}

async function renderIcons(site, iconSvg) {
  await fs.mkdir(path.join(site, 'icons'), {recursive: true});
  const svg = await fs.readFile(iconSvg, 'utf8');
  const framed = path.join(site, 'icons', '.framed.svg');
  await fs.writeFile(framed, onBackground(svg, 0.8));
  try {
    await Promise.all(kIcons.map(async ({file, size, purpose}) => {
      const out = path.join(site, file);
      if (await newer(out, [iconSvg, fileURLToPath(import.meta.url)])) return;
      const source = purpose === 'any' ? iconSvg : framed;
      await run('rsvg-convert', ['--width', String(size), '--height', String(size), '--keep-aspect-ratio',
                                 '--output', out, source]);
    }));
  } finally {
    await fs.rm(framed);
  }
}

/// Every file under `site`, as relative paths with '/', but hidden ones.
async function allFiles(site) {
  const found = [];
  async function walk(dir) {
    for (const entry of await fs.readdir(dir, {withFileTypes: true})) {
      if (entry.name.startsWith('.')) continue;
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) {
        await walk(full);
      } else {
        found.push(path.relative(site, full).split(path.sep).join('/'));
      }
    }
  }
  await walk(site);
  return found.sort();
}

/// The site's own files: not the compressed copies, nor what is made from the others.
async function siteFiles(site) {
  return (await allFiles(site)).filter((name) => !/\.(br|gz)$/.test(name) && name !== kWorker &&
                                                 name !== kPage && name !== kManifest);
}

function manifest(versioned) {
  const icons = kIcons.filter((i) => i.purpose).map(({file, size, purpose}) => ({
    src: versioned[file], sizes: `${size}x${size}`, type: 'image/png', purpose,
  }));
  return {
    id: 'hexkeep',
    name: 'Hexkeep',
    short_name: 'Hexkeep',
    description: 'Hold the tower: a 3D tower defence for phones and tablets.',
    categories: ['games'],
    start_url: './',
    scope: './',
    // Fullscreen where the browser offers it to installed apps, a window of its own elsewhere.
    display: 'standalone',
    display_override: ['fullscreen', 'standalone'],
    orientation: 'any',
    theme_color: kBackground,
    background_color: kBackground,
    icons,
  };
}

/// The page with every local src and href carrying its file's version, and the build's version
/// and address map in its head.
function versionPage(html, versioned, version) {
  const rewritten = html.replace(/\b(src|href)="([^"#?:]+)"/g, (all, attribute, name) => {
    const file = name.replace(/^\.\//, '');
    return versioned[file] ? `${attribute}="${versioned[file]}"` : all;
  });
  const head = `<meta name="hexkeep-build" content="${version}">\n` +
               `<script type="application/json" id="hexkeep-files">${JSON.stringify(versioned)}</script>\n`;
  if (!/<\/head>/i.test(rewritten)) throw new Error('the page has no </head>');
  return rewritten.replace(/<\/head>/i, head + '</head>');
}

async function compress(site, names) {
  // Stale copies of files that are gone would otherwise be served by their old names.
  for (const name of await allFiles(site)) {
    const m = /^(.*)\.(br|gz)$/.exec(name);
    if (m && !(await fs.stat(path.join(site, m[1])).catch(() => null))) await fs.rm(path.join(site, name));
  }
  const jobs = [];
  for (const name of names) {
    if (!kCompressible.has(path.extname(name).toLowerCase())) continue;
    const file = path.join(site, name);
    for (const [suffix, command, args] of [
      ['.br', 'brotli', ['--quality=11', '--force', '--keep', '-o']],
      ['.gz', 'gzip', ['-9', '--no-name', '--keep', '--force']],
    ]) {
      const out = file + suffix;
      if (await newer(out, [file])) continue;
      // Both tools give the copy the file's own time (brotli to the second); the copy is dated
      // now, so that it counts as current, here and in the server.
      const made = command === 'gzip' ? run(command, [...args, file]) : run(command, [...args, out, file]);
      jobs.push(made.then(() => {
        const now = new Date();
        return fs.utimes(out, now, now);
      }));
    }
  }
  await Promise.all(jobs);
}

/// Builds the generated files of `site` from the page template, the worker's source and the icon.
export async function buildSite({site, page, worker, icon}) {
  await renderIcons(site, icon);
  const files = await siteFiles(site);
  const hashes = {};
  const versioned = {};
  for (const name of files) {
    hashes[name] = contentHash(await fs.readFile(path.join(site, name)));
    versioned[name] = `${name}?v=${hashes[name]}`;
  }
  const manifestText = JSON.stringify(manifest(versioned), null, 2) + '\n';
  hashes[kManifest] = contentHash(manifestText);
  // The build's version covers every file the worker keeps, the page's template among them, and
  // the worker's own code.
  const template = await fs.readFile(page, 'utf8');
  const workerSource = await fs.readFile(worker, 'utf8');
  const version = contentHash(JSON.stringify({hashes, page: contentHash(template), worker: contentHash(workerSource)}));
  const pageText = versionPage(template, versioned, version);

  const precache = [
    {url: kPage, hash: contentHash(pageText)},
    {url: kManifest, hash: hashes[kManifest]},
    ...files.map((name) => ({url: versioned[name], hash: hashes[name]})),
  ];
  const workerText = `// Made by tools/web-site.mjs from ${path.basename(worker)}: this build and its files.\n` +
                     `const HEXKEEP_BUILD = ${JSON.stringify({version, page: kPage, precache}, null, 2)};\n\n` +
                     workerSource;

  // Written only when changed, so an unchanged site keeps its files' times (and compressed copies).
  for (const [name, text] of [[kManifest, manifestText], [kPage, pageText], [kWorker, workerText]]) {
    const file = path.join(site, name);
    const old = await fs.readFile(file, 'utf8').catch(() => null);
    if (old !== text) await fs.writeFile(file, text);
  }
  await compress(site, [...files, kManifest, kPage, kWorker]);
  return {version, precache};
}

async function main(argv) {
  const options = {};
  let site = null;
  for (let i = 0; i < argv.length; ++i) {
    const flag = /^--(page|worker|icon)$/.exec(argv[i]);
    if (flag && i + 1 < argv.length) {
      options[flag[1]] = argv[++i];
    } else if (!argv[i].startsWith('--') && site === null) {
      site = argv[i];
    } else {
      console.error(`web-site: unknown argument ${argv[i]}`);
      process.exit(2);
    }
  }
  if (!site || !options.page || !options.worker || !options.icon) {
    console.error('usage: node tools/web-site.mjs SITE --page INDEX.HTML --worker SW.JS --icon ICON.SVG');
    process.exit(2);
  }
  try {
    const {version, precache} = await buildSite({site, ...options});
    console.log(`web-site: build ${version}, ${precache.length} files for offline play`);
  } catch (error) {
    console.error(`web-site: ${error.message}`);
    process.exit(1);
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2));
}
