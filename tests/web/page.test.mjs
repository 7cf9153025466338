// The web page varlo-convert writes, opened from a file in Debian's chromium
// (headless, driven by playwright-core): the screen against the golden
// fixtures, the marker while it plays, the keys, the colours, the escaping,
// the loop, and the voice rendered offline against the converter's WAV, both
// read by wavcheck; the caption, the files it offers against Varlo's own save
// and the converter's files, phones, and what a screen reader is given.
//
//   node page.test.mjs VARLO_CONVERT WAVCHECK FIXTURES VARLO
//
// Exits 77 (skipped) where chromium or playwright-core is not installed.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { decodePng } from './png.mjs';

const [convert, wavcheck, fixtures, varlo] = process.argv.slice(2).map((a) => resolve(a));
const here = dirname(fileURLToPath(import.meta.url));

function skip(why) {
  console.log(`web page tests skipped: ${why}`);
  process.exit(77);
}

// Chromium as a user has it: VARLO_CHROMIUM, else the first on PATH.
function findChromium() {
  if (process.env.VARLO_CHROMIUM) return existsSync(process.env.VARLO_CHROMIUM) ? process.env.VARLO_CHROMIUM : null;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(dir, name);
      if (existsSync(path)) return path;
    }
  }
  return null;
}

const chromiumPath = findChromium();
if (!chromiumPath) skip('no chromium (tools/install-deps.sh installs it)');
let chromium;
try {
  ({ chromium } = await import(pathToFileURL(join(here, 'node_modules/playwright-core/index.mjs'))));
} catch (e) {
  skip(`no playwright-core in tests/web/node_modules (tools/install-deps.sh installs it): ${e.message}`);
}

const COLS = 80;
const BASE = '\u2584\u258c'; // the marker's lower and left half blocks
const stave = readFileSync(join(fixtures, 'stave.txt'), 'utf8').split('\n').slice(0, 25);
// Cursor index -> the marker's row and text, as Varlo's screen shows it.
const markers = new Map(
  readFileSync(join(fixtures, 'markers.txt'), 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const [, index, row, text] = line.match(/^(\d+) \d+ (\d+) \|(.*)\|$/);
      return [Number(index), { row: Number(row), text }];
    }),
);
const demos = ['Oratel', 'Sanctiva', 'Birthday', 'Spangled', 'willcirc'];

// The stave screen with the song's name in the status line.
function staveOf(name) {
  return stave.map((row, i) => (i === 23 ? row.replace('Song: ', `Song: ${name}`) : row));
}
// `screen` with `text` written from column 25 of `row`, as ShowNote writes
// the marker and syllable; on row 25 the line end scrolls the screen up.
function written(screen, row, text) {
  const rows = screen.map((r) => r.padEnd(COLS));
  rows[row - 1] = rows[row - 1].slice(0, 24) + text + rows[row - 1].slice(24 + text.length);
  if (row === 25) rows.push(rows.shift().replace(/./g, ' '));
  return rows.map((r) => r.trimEnd());
}
// The first slot of a song file that sounds: its note and its syllable (all
// after the duration, the blank before it included).
function firstNote(file) {
  for (const line of readFileSync(file, 'latin1').split('\r\n')) {
    const [, note, syllable] = line.match(/^\s*(-?\d+)\s+-?\d+(.*)$/) || [];
    if (Number(note) > 0) return { note: Number(note), syllable };
  }
  return null;
}

let browser;
let work;
before(async () => {
  work = mkdtempSync(join(tmpdir(), 'varlo-web-'));
  for (const demo of demos) {
    writeFileSync(join(work, `${demo}.vlo`), readFileSync(join(fixtures, 'demo', `${demo}.vlo`)));
  }
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: [
      '--autoplay-policy=no-user-gesture-required',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
});
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

function run(program, args) {
  const r = spawnSync(program, args, { cwd: work, encoding: 'utf8' });
  assert.equal(r.status, 0, `${program} ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}
// The song file `name` (lines without their CR LF) written in the folder.
function song(name, lines) {
  writeFileSync(join(work, name), Buffer.from(lines.map((l) => l + '\r\n').join(''), 'latin1'));
  return name;
}
// The song file `name` as a Linux editor writes it: UTF-8, LF line ends.
function utf8Song(name, lines) {
  writeFileSync(join(work, name), lines.map((l) => l + '\n').join(''), 'utf8');
  return name;
}
// 499 short notes, the last one long.
function longSong() {
  const lines = [];
  for (let i = 1; i <= 499; i++) lines.push(`${1 + (i % 46)} ${i === 499 ? 600 : 5} s${i}`);
  return song('long.vlo', lines);
}
function page(songFile, options = []) {
  const html = songFile.replace(/\.vlo$/, '.html');
  run(convert, [...options, songFile, html]);
  return join(work, html);
}

// The page opened from its file, with every request and every complaint of
// the browser (console errors and warnings, a policy refusal, an exception).
async function open(file, device = { viewport: { width: 1024, height: 800 } }, init = null) {
  const context = await browser.newContext(device);
  if (init) await context.addInitScript(init);
  const p = await context.newPage();
  const url = pathToFileURL(file).href;
  const requests = [];
  const problems = [];
  p.on('request', (r) => r.url() !== url && requests.push(r.url()));
  p.on('console', (m) => ['error', 'warning'].includes(m.type()) && problems.push(m.text()));
  p.on('pageerror', (e) => problems.push(e.message));
  await p.goto(url);
  return {
    page: p,
    rows: () => p.$$eval('#screen .row', (rs) => rs.map((r) => r.textContent.trimEnd())),
    button: () => p.textContent('#play'),
    // The rows of the first frame that shows a marker after `before`.
    nextScreen: async (before) =>
      (
        await p.waitForFunction(
          ([base, old]) => {
            const rows = [...document.querySelectorAll('#screen .row')].map((r) =>
              r.textContent.trimEnd(),
            );
            return rows.some((r) => r.includes(base)) && rows.join('\n') !== old && rows;
          },
          [BASE, before.join('\n')],
          { polling: 'raf', timeout: 20000 },
        )
      ).jsonValue(),
    // The first `count` screens that differ from the one before, from now
    // on, each read in the frame that shows it.
    screens: (count) =>
      p.evaluate(
        (n) =>
          new Promise((done) => {
            const all = [];
            const rows = () =>
              [...document.querySelectorAll('#screen .row')].map((r) => r.textContent.trimEnd());
            let last = rows().join('\n');
            const look = () => {
              const now = rows();
              if (now.join('\n') !== last) {
                last = now.join('\n');
                all.push(now);
              }
              if (all.length < n) requestAnimationFrame(look);
              else done(all);
            };
            look();
          }),
        count,
      ),
    // True when the audio clock moves; else the live part cannot run here.
    clockRuns: async () => {
      const t0 = await p.evaluate(() => window.varloPage.clock());
      await p.waitForTimeout(300);
      const t1 = await p.evaluate(() => window.varloPage.clock());
      return t0 !== null && t1 > t0;
    },
    close: async () => {
      await context.close();
      assert.deepEqual(requests, [], 'the page fetched nothing');
      assert.deepEqual(problems, [], 'the browser had nothing to complain about');
    },
  };
}

// Without an audio output the clock stands still, and so does the screen:
// the live part of a test is skipped then, with the reason.
async function silent(t, w, pending) {
  if (await w.clockRuns()) return false;
  pending?.catch(() => {});
  t.skip('no audio output: the audio clock does not advance');
  await w.close();
  return true;
}

describe('the stave screen of each demo', () => {
  for (const demo of demos) {
    test(demo, { timeout: 60000 }, async (t) => {
      const file = page(`${demo}.vlo`);
      const size = statSync(file).size;
      const data = readFileSync(file, 'utf8').match(/<script id="song"[^>]*>(.*?)<\/script>/s)[1];
      assert.ok(size - data.length < 64 * 1024, `the page less its song is ${size - data.length} B`);
      const w = await open(file);
      const still = staveOf(`${demo}.vlo`);
      assert.deepEqual(await w.rows(), still);
      assert.equal(await w.page.title(), `Varlo: ${demo}.vlo`);
      // The links to the files it offers point into the page itself.
      const references = await w.page.evaluate(() => {
        const styles = [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules]);
        const own = (e) => /^(blob:null\/|#)/.test(e.getAttribute('href') || '');
        return [
          ...[...document.querySelectorAll('[src], [href]')].filter((e) => !own(e)).map((e) => e.outerHTML),
          ...styles.map((r) => r.cssText).filter((t) => t.includes('url(')),
        ];
      });
      assert.deepEqual(references, [], 'nothing in the page points outside it');
      assert.equal(await w.button(), 'Play');

      const firstScreen = w.nextScreen(still);
      await w.page.click('#play');
      if (await silent(t, w, firstScreen)) return;
      const first = firstNote(join(work, `${demo}.vlo`));
      const marker = markers.get(first.note);
      const shownNow = await firstScreen;
      assert.deepEqual(shownNow, written(still, marker.row, marker.text + first.syllable));

      await w.page.click('#play');
      assert.equal(await w.button(), 'Play');
      assert.deepEqual(await w.rows(), still);
      await w.close();
    });
  }
});

describe('the screen while playing', () => {
  // Each case: the song's lines and the screens its first notes show, built
  // from the stave with [row, text] written as ShowNote writes them.
  const cases = [
    {
      name: 'low.vlo',
      lines: ['3 200 lo', '0 200 rest', '7 200 E'],
      screens: (still) => {
        const low = written(still, 25, markers.get(3).text + ' lo');
        // The rest leaves the screen alone; the E then overwrites the
        // status line from column 25.
        return [low, written(still, 24, markers.get(7).text + ' E')];
      },
    },
    {
      // 880 Hz has no marker of its own: the last one stays, with the new syllable.
      name: 'high.vlo',
      lines: ['36 200 a', '48 200 b'],
      screens: (still) => [
        written(still, 7, markers.get(36).text + ' a'),
        written(still, 7, markers.get(36).text + ' b'),
      ],
    },
    {
      name: 'esc.vlo',
      lines: ['36 200 </script>', '40 200 &amp;<!--'],
      screens: (still) => [
        written(still, 7, markers.get(36).text + ' </script>'),
        written(still, 5, markers.get(40).text + ' &amp;<!--'),
      ],
    },
    {
      // Words written in UTF-8 show as written; a Tab is a blank.
      name: 'utf8.vlo',
      utf8: true,
      lines: ['29 200 R\u00e9', '31 200\tla'],
      screens: (still) => [
        written(still, markers.get(29).row, markers.get(29).text + ' R\u00e9'),
        written(still, markers.get(31).row, markers.get(31).text + ' la'),
      ],
    },
  ];
  for (const c of cases) {
    test(c.name, { timeout: 60000 }, async (t) => {
      const w = await open(page((c.utf8 ? utf8Song : song)(c.name, c.lines)));
      const still = staveOf(c.name);
      assert.deepEqual(await w.rows(), still);
      const seen = w.screens(c.screens(still).length);
      await w.page.click('#play');
      if (await silent(t, w, seen)) return;
      assert.deepEqual(await seen, c.screens(still));
      // Every text is a text node: the screen holds its 25 rows and nothing else.
      const elements = await w.page.$$eval('#screen *', (es) => es.map((e) => e.className || e.id));
      assert.deepEqual(elements, ['rows', ...Array(25).fill('row')]);
      await w.close();
    });
  }

  test('white on blue, the marker drawn in its cells', { timeout: 60000 }, async (t) => {
    const w = await open(page(song('held.vlo', ['36 9000 held'])));
    const shown = w.nextScreen(staveOf('held.vlo'));
    await w.page.click('#play');
    if (await silent(t, w, shown)) return;
    await shown;
    const marker = markers.get(36);
    // A blank cell, a block of the clef, the marker's left half block
    // (white on its left, blue on its right).
    const box = await w.page.$eval('#screen', (s) => s.getBoundingClientRect().toJSON());
    const png = decodePng(await w.page.screenshot());
    const cell = (col, row, dx = 0.5, dy = 0.5) =>
      png.at(box.x + ((col - 1 + dx) * box.width) / COLS, box.y + ((row - 1 + dy) * box.height) / 25);
    const near = (rgb, want) => rgb.every((v, i) => Math.abs(v - want[i]) <= 24);
    const blue = [0, 0, 0xaa];
    const white = [0xff, 0xff, 0xff];
    const left = 25 + marker.text.indexOf(BASE) + 1;
    const cases = [
      ['a blank cell', cell(70, 13), blue],
      ['a block of the clef', cell(7, 1), white],
      ['the left half of the marker', cell(left, marker.row, 0.25), white],
      ['the right half of the marker', cell(left, marker.row, 0.8), blue],
    ];
    for (const [what, rgb, want] of cases) assert.ok(near(rgb, want), `${what}: ${rgb}`);
    await w.close();
  });

  test('a song with a name to escape keeps it as text', { timeout: 60000 }, async () => {
    const name = 'a<b>&amp;.vlo';
    const w = await open(page(song(name, ['36 100 x'])));
    assert.equal(await w.page.title(), `Varlo: ${name}`);
    assert.deepEqual(await w.rows(), staveOf(name));
    await w.close();
  });

  test('a restart marker plays the slots before it until stopped', { timeout: 60000 }, async (t) => {
    const w = await open(page(song('loop.vlo', ['36 150 a', '40 150 c', '-1 150 never'])));
    // The marker row of each new screen, over more than three passes.
    const rowsSeen = w.page.evaluate(
      (base) =>
        new Promise((done) => {
          const rows = [];
          const end = performance.now() + 1400;
          const look = () => {
            const r = [...document.querySelectorAll('#screen .row')].findIndex((e) => e.textContent.includes(base));
            if (r >= 0 && rows[rows.length - 1] !== r + 1) rows.push(r + 1);
            if (performance.now() < end) requestAnimationFrame(look);
            else done(rows);
          };
          look();
        }),
      BASE,
    );
    await w.page.keyboard.press('@');
    if (await silent(t, w, rowsSeen)) return;
    const seen = await rowsSeen;
    assert.ok(seen.length >= 6, `rows seen: ${seen}`);
    seen.forEach((row, i) => assert.equal(row, i % 2 === 0 ? 7 : 5, `rows seen: ${seen}`));
    assert.equal(await w.button(), 'Stop');
    await w.page.keyboard.press('`');
    assert.equal(await w.button(), 'Play');
    await w.close();
  });

  test('499 slots open and play to the end', { timeout: 60000 }, async (t) => {
    const file = page(longSong());
    const w = await open(file);
    assert.deepEqual(await w.rows(), staveOf('long.vlo'));
    await w.page.click('#play');
    if (await silent(t, w)) return;
    const last = markers.get(1 + (499 % 46));
    await w.page.waitForFunction((text) => document.body.textContent.includes(text), last.text + ' s499', {
      timeout: 20000,
    });
    await w.page.waitForFunction(() => document.querySelector('#play').textContent === 'Play', null, {
      timeout: 10000,
    });
    assert.deepEqual(await w.rows(), staveOf('long.vlo'));
    await w.close();
  });
});

test('the keys: @ plays, ` stops, ~ does not, Space does both', { timeout: 60000 }, async () => {
  const w = await open(page('willcirc.vlo'));
  const steps = [
    ['@', 'Stop'],
    ['@', 'Stop'],
    ['Shift+Backquote', 'Stop'],
    ['`', 'Play'],
    ['`', 'Play'],
    ['Space', 'Stop'],
    ['Space', 'Play'],
  ];
  for (const [key, label] of steps) {
    await w.page.keyboard.press(key);
    assert.equal(await w.button(), label, `after ${key}`);
  }
  await w.close();
});

// wavcheck's tones in a file: [start_ms, end_ms, hz] per line.
function tones(args) {
  return run(wavcheck, args)
    .trim()
    .split('\n')
    .slice(1)
    .map((l) => l.split('\t').map(Number));
}

describe('the voice, rendered offline, against the WAV of the same song', () => {
  const cases = [
    ...demos.map((d) => [`${d}.vlo`, []]),
    ['Spangled.vlo', ['--gap', '0']], // every pitch a retune at the next edge
    ['Birthday.vlo', ['--tempo', '0']], // every tone the shortest
    [longSong(), []],
  ];
  for (const [songFile, options] of cases) {
    test(`${songFile} ${options.join(' ')}`, { timeout: 60000 }, async () => {
      const stem = songFile.replace(/\.vlo$/, '') + options.join('');
      run(convert, [...options, songFile, `${stem}.wav`]);
      const file = page(songFile, options);
      const w = await open(file);
      const samples = Buffer.from(await w.page.evaluate(() => window.varloPage.render()), 'base64');
      await w.close();
      writeFileSync(join(work, `${stem}.f32`), samples);
      const want = tones([`${stem}.wav`]);
      const got = tones(['--raw-f32', `${stem}.f32`]);
      assert.ok(want.length > 0);
      assert.equal(got.length, want.length, 'as many tones');
      want.forEach(([start, end, hz], i) => {
        const [s, e, h] = got[i];
        const at = `tone ${i + 1} (${start} ms)`;
        assert.ok(Math.abs(s - start) <= 1, `${at} starts at ${s} ms`);
        assert.ok(Math.abs(e - end) <= 1, `${at} ends at ${e} ms`);
        if (hz > 0) assert.ok(Math.abs(h - hz) <= hz * 0.005, `${at}: ${h} Hz, not ${hz}`);
      });
    });
  }
});

// ------------------------------------------------ what a person receiving it gets

const version = run(convert, ['--version']).split('\n')[0].replace(/^varlo-convert /, '');
const made = `Made with Varlo ${version}, a melody composer for the terminal.`;

describe('the caption says what the page is', () => {
  // The lengths by hand: each slot's Duration x 30 + the gap of 100, in Wait
  // units of 33.333 us; Birthday with its empty last slot (13.1 s), willcirc
  // up to its restart marker (22.5 s).
  const cases = [
    ['Birthday.vlo', [], 'Birthday.vlo', 'Plays for 0:13.'],
    ['willcirc.vlo', [], 'willcirc.vlo', 'Plays 0:23, then again until stopped.'],
    ['Birthday.vlo', ['--title', 'Happy Birthday'], 'Happy Birthday', 'Plays for 0:13.'],
  ];
  for (const [songFile, options, name, length] of cases) {
    test(`${songFile} ${options.join(' ')}`, { timeout: 60000 }, async () => {
      const w = await open(page(songFile, options));
      const stem = songFile.replace(/\.vlo$/, '');
      assert.equal(await w.page.title(), `Varlo: ${name}`);
      assert.equal(await w.page.textContent('#name'), name);
      assert.equal(await w.page.textContent('#about'), `${length} ${made}`);
      assert.equal(
        await w.page.textContent('#how'),
        'Tap the screen or the button to play and to stop; on a keyboard, @ or Space plays and ` or ' +
          "Space stops. The screen is Varlo's own: the keys its legend lists are Varlo's.",
      );
      assert.equal(
        await w.page.textContent('#take'),
        `Take the song: ${stem}.vlo to open in Varlo, ${stem}.mid for a player or a score editor, ` +
          `${stem}.wav made in this page.`,
      );
      // A wide window is no phone: no word of turning it.
      assert.equal(await w.page.isVisible('#turn'), false);
      // What a screen reader is given: the screen's name, the name as a
      // heading, the button and the three links.
      assert.equal(await w.page.getByRole('img', { name: `Varlo's stave screen of ${name}` }).count(), 1);
      assert.equal(await w.page.getByRole('heading', { level: 1, name }).count(), 1);
      for (const ext of ['vlo', 'mid', 'wav']) {
        assert.equal(await w.page.getByRole('link', { name: `${stem}.${ext}` }).count(), 1, ext);
      }
      await w.close();
    });
  }
});

// The file a link of the page downloads, saved as `file` in the folder.
async function download(w, link, file) {
  const [d] = await Promise.all([w.page.waitForEvent('download', { timeout: 30000 }), w.page.click(link)]);
  await d.saveAs(join(work, file));
  return d.suggestedFilename();
}

test('the song to take away: Varlo\'s own save, the converter\'s MIDI and WAV files', { timeout: 120000 }, async () => {
  const options = ['--time', '3/4', '--pickup', '400'];
  const w = await open(page('Birthday.vlo', options));
  assert.equal(await download(w, '#get-vlo', 'page.vlo'), 'Birthday.vlo');
  assert.equal(await download(w, '#get-mid', 'page.mid'), 'Birthday.mid');
  assert.equal(await download(w, '#get-wav', 'page.wav'), 'Birthday.wav');
  // A second click gives the file made by the first.
  assert.equal(await download(w, '#get-wav', 'again.wav'), 'Birthday.wav');
  await w.close();

  // Varlo itself loads the song with "?" and saves it with S.
  const saved = spawnSync(join(here, 'varlo-save.sh'), [varlo, join(work, 'Birthday.vlo'), join(work, 'S.vlo')], {
    encoding: 'utf8',
  });
  assert.equal(saved.status, 0, saved.stdout + saved.stderr);
  assert.ok(readFileSync(join(work, 'page.vlo')).equals(readFileSync(join(work, 'S.vlo'))), 'the S save');

  run(convert, [...options, 'Birthday.vlo', 'conv.mid']);
  assert.ok(readFileSync(join(work, 'page.mid')).equals(readFileSync(join(work, 'conv.mid'))), 'the MIDI file');

  run(convert, ['Birthday.vlo', 'conv.wav']);
  const want = tones(['conv.wav']);
  const got = tones(['page.wav']);
  assert.ok(want.length > 0);
  assert.equal(got.length, want.length, 'as many tones');
  want.forEach(([start, end, hz], i) => {
    const [s, e, h] = got[i];
    const at = `tone ${i + 1} (${start} ms)`;
    assert.ok(Math.abs(s - start) <= 1 && Math.abs(e - end) <= 1, `${at}: ${s} to ${e} ms`);
    if (hz > 0) assert.ok(Math.abs(h - hz) <= hz * 0.005, `${at}: ${h} Hz, not ${hz}`);
  });
  assert.ok(readFileSync(join(work, 'again.wav')).equals(readFileSync(join(work, 'page.wav'))));
});

test('a browser without DecompressionStream shows and plays; the two files say it cannot unpack them', { timeout: 60000 }, async () => {
  const w = await open(page('Birthday.vlo'), undefined, () => delete window.DecompressionStream);
  await w.page.waitForFunction(() => document.querySelector('#get-mid').textContent.includes('cannot'));
  assert.equal(await w.page.textContent('#get-vlo'), 'Birthday.vlo (this browser cannot unpack it)');
  assert.equal(await w.page.textContent('#get-mid'), 'Birthday.mid (this browser cannot unpack it)');
  assert.equal(await w.page.textContent('#get-wav'), 'Birthday.wav');
  assert.deepEqual(await w.rows(), staveOf('Birthday.vlo'));
  await w.page.click('#play');
  assert.equal(await w.button(), 'Stop');
  await w.page.click('#play');
  await w.close();
});

describe('on a phone', () => {
  const phones = [
    ['320x568', { width: 320, height: 568 }],
    ['390x844', { width: 390, height: 844 }],
  ];
  for (const [what, viewport] of phones) {
    test(what, { timeout: 60000 }, async () => {
      const w = await open(page('Spangled.vlo'), { viewport, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
      const box = await w.page.$eval('#screen', (s) => s.getBoundingClientRect().toJSON());
      assert.ok(Math.abs(box.x) < 0.5 && Math.abs(box.width - viewport.width) < 0.5, `the screen: ${JSON.stringify(box)}`);
      assert.ok(Math.abs(box.height - (box.width * 3) / 4) < 0.5, `4:3: ${JSON.stringify(box)}`);
      // The rows fill the screen, no more.
      const rows = await w.page.$eval('#rows', (r) => r.getBoundingClientRect().toJSON());
      assert.ok(Math.abs(rows.width - box.width) < 1 && Math.abs(rows.height - box.height) < 1, JSON.stringify(rows));
      const [scroll, client] = await w.page.evaluate(() => [
        document.documentElement.scrollWidth,
        document.documentElement.clientWidth,
      ]);
      assert.ok(scroll <= client, `no horizontal scroll: ${scroll} in ${client}`);
      assert.equal(await w.page.textContent('#turn'), 'The screen reads better with the phone turned sideways.');
      assert.equal(await w.page.isVisible('#turn'), true);
      await w.page.tap('#screen');
      assert.equal(await w.button(), 'Stop');
      await w.page.tap('#screen');
      assert.equal(await w.button(), 'Play');
      await w.close();
    });
  }

  test('turned: the whole screen and the button in view', { timeout: 60000 }, async () => {
    const viewport = { width: 844, height: 390 };
    const w = await open(page('Spangled.vlo'), { viewport, isMobile: true, hasTouch: true });
    const box = await w.page.$eval('#screen', (s) => s.getBoundingClientRect().toJSON());
    const button = await w.page.$eval('#play', (b) => b.getBoundingClientRect().toJSON());
    assert.ok(box.bottom <= viewport.height && button.bottom <= viewport.height, `${box.bottom}, ${button.bottom}`);
    assert.ok(Math.abs(box.height - (box.width * 3) / 4) < 0.5);
    assert.equal(await w.page.isVisible('#turn'), false);
    await w.close();
  });
});

describe('to a screen reader', () => {
  test('the button says Play or Stop, the screen names the song', { timeout: 60000 }, async () => {
    const w = await open(page('willcirc.vlo'));
    const snapshot = () => w.page.locator('#bar').ariaSnapshot();
    assert.equal(await snapshot(), '- button "Play"\n- heading "willcirc.vlo" [level=1]');
    await w.page.getByRole('button', { name: 'Play' }).click();
    assert.equal(await snapshot(), '- button "Stop"\n- heading "willcirc.vlo" [level=1]');
    await w.page.getByRole('button', { name: 'Stop' }).click();
    assert.equal(await w.page.getByRole('button', { name: 'Play' }).count(), 1);
    assert.match(await w.page.locator('main').ariaSnapshot(), /^  - img "Varlo's stave screen of willcirc\.vlo"/m);
    await w.close();
  });

  // Each case: the song, the words to wait for, the live region's text then.
  const cases = [
    ['Birthday.vlo', 3, 'Hap py birth'],
    // A hyphen joins a syllable to the next; a note without one says nothing.
    [song('joined.vlo', ['36 150 Hap-', '38 150  py', '40 150', '41 150 day']), 2, 'Happy day'],
  ];
  for (const [songFile, count, text] of cases) {
    test(`the words as they are sung: ${songFile}`, { timeout: 60000 }, async (t) => {
      const w = await open(page(songFile));
      const region = w.page.getByRole('log');
      assert.equal(await region.getAttribute('aria-live'), 'polite');
      const heard = w.page.waitForFunction(
        (n) => {
          const words = document.querySelectorAll('#words span');
          return words.length >= n && document.querySelector('#words').textContent;
        },
        count,
        { polling: 'raf', timeout: 20000 },
      );
      await w.page.click('#play');
      if (await silent(t, w, heard)) return;
      assert.equal((await (await heard).jsonValue()).trim(), text);
      await w.page.click('#play');
      await w.close();
    });
  }
});
