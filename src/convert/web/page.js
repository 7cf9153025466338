'use strict';
// The song as Varlo plays it. varlo-convert computed everything shown (the
// stave screen, and for each note played its marker row, marker and
// syllable) and every tone change (the timeline, in ns from the start of a
// pass); this script only writes those texts and schedules those tones,
// offers the files it was given, and renders the WAV file when asked.
(() => {
  const song = JSON.parse(document.getElementById('song').textContent);
  const COLS = 80;
  const LEVEL = 0.25; // the speaker's level, -12 dBFS
  const RAMP = 0.001; // raised-cosine start and stop of every tone, in s
  const LOWPASS_HZ = 7000; // a small speaker's treble roll-off, one pole
  const HARMONICS_HZ = 12000; // where the synthesiser's edges and low-pass leave little
  const SYNTH_RATE = 48000; // the synthesiser's samples, in which its edges fall
  const EXACT_EDGES = 5 * 60 * SYNTH_RATE; // samples of a phrase counted one by one, at most
  const AHEAD = 2; // s of sound scheduled ahead of the clock (more than a hidden tab's timer)
  const MAX_AHEAD = 2000; // tones scheduled and not yet ended, at most (past one pass)
  const START_DELAY = 0.05; // s from the press to the first tone

  const period = song.end / 1e9;
  const loops = song.loop && period > 0.001;
  // Times come as steps from the one before, in ticks of song.tick ns.
  const tones = [];
  for (let i = 0, n = 0; i < song.tones.length; i += 2) {
    n += song.tones[i];
    tones.push([(n * song.tick) / 1e9, song.tones[i + 1]]);
  }
  const shown = [];
  for (let i = 0, n = 0; i < song.shown.length; i += 3) {
    n += song.shown[i];
    shown.push([(n * song.tick) / 1e9, song.shown[i + 1], song.shown[i + 2]]);
  }
  // The word that begins on each note of `shown`: 1 is its own syllable.
  const words = song.words.map((w, i) => (w === 1 ? shown[i][2].replace(/^ +| +$/g, '') : w || null));
  const soundEnd = Math.max(period, tones.length ? tones[tones.length - 1][0] : 0) + RAMP;

  // The screen: 25 rows, each one text node.
  const screen = document.getElementById('screen');
  const rowBox = document.createElement('div');
  rowBox.id = 'rows';
  const rows = [];
  for (let r = 0; r < 25; r++) {
    const div = document.createElement('div');
    div.className = 'row';
    const text = document.createTextNode('');
    div.appendChild(text);
    rowBox.appendChild(div);
    rows.push(text);
  }
  screen.appendChild(rowBox);

  function show(lines) {
    lines.forEach((line, r) => {
      if (rows[r].data !== line) rows[r].data = line;
    });
  }

  // The screen after note `i` of `shown`: its marker and syllable written
  // from column 25 of its row; on row 25 the line end after them scrolls
  // the screen up one row, as the console does.
  function screenAfter(i) {
    if (i < 0) return song.stave;
    const [, mark, syllable] = shown[i];
    const [row, marker] = song.marks[mark];
    const lines = song.stave.slice();
    const text = (marker + syllable).slice(0, COLS - 24);
    const line = lines[row - 1];
    lines[row - 1] = line.slice(0, 24) + text + line.slice(24 + text.length);
    if (row === 25) {
      lines.shift();
      lines.push(' '.repeat(COLS));
    }
    return lines;
  }

  // The last note shown at `t` s into a pass, or -1.
  function shownAt(t) {
    let lo = 0;
    let hi = shown.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (shown[mid][0] <= t) lo = mid + 1;
      else hi = mid;
    }
    return lo - 1;
  }

  // The rows scaled to the screen, which the style sizes to the window.
  function fit() {
    const w = screen.clientWidth;
    const h = screen.clientHeight;
    const naturalW = rowBox.scrollWidth || 1;
    const naturalH = rowBox.scrollHeight || 1;
    rowBox.style.transform = 'scale(' + w / naturalW + ',' + h / naturalH + ')';
  }

  // The voice: a square of amplitude 1 as the synthesiser's, made of its odd
  // harmonics up to HARMONICS_HZ, each tone with its own envelope, then the
  // level and the low-pass of the speaker. A phrase's harmonics stop below
  // its highest pitch's limit, so that the browser never switches tables
  // within it when it retunes.
  function voice(ctx) {
    const level = ctx.createGain();
    level.gain.value = LEVEL;
    const a = 1 - Math.exp((-2 * Math.PI * LOWPASS_HZ) / ctx.sampleRate);
    const lowpass = ctx.createIIRFilter([a], [1, a - 1]);
    level.connect(lowpass);
    lowpass.connect(ctx.destination);
    if (!wavesOf.has(ctx)) wavesOf.set(ctx, new Map());
    return { ctx, waves: wavesOf.get(ctx), level, lowpass, oscillators: new Set() };
  }
  const wavesOf = new WeakMap(); // each context's squares, by number of harmonics

  function squareUpTo(v, hz) {
    const n = Math.max(2, Math.floor(HARMONICS_HZ / hz) + 1);
    if (!v.waves.has(n)) {
      const real = new Float32Array(n);
      const imag = new Float32Array(n);
      for (let k = 1; k < n; k += 2) imag[k] = 4 / (Math.PI * k);
      v.waves.set(n, v.ctx.createPeriodicWave(real, imag, { disableNormalization: true }));
    }
    return v.waves.get(n);
  }

  // The envelope from ramp position r0 to r1 (0 closed, 1 open), one point
  // per sample at 48 kHz.
  function curve(r0, r1) {
    const points = Math.max(2, Math.ceil(Math.abs(r1 - r0) * 48) + 1);
    const c = new Float32Array(points);
    for (let i = 0; i < points; i++) {
      const r = r0 + ((r1 - r0) * i) / (points - 1);
      c[i] = 0.5 - 0.5 * Math.cos(Math.PI * r);
    }
    return c;
  }

  // One pass's tones as phrases: a tone from silence starts a phrase (the
  // square begins high); a change while it sounds, or during its stop ramp,
  // belongs to it. Gates open and close the envelope; retunes take effect at
  // the square's next edge.
  function phrases() {
    const out = [];
    let p = null;
    for (const [t, hz] of tones) {
      if (hz > 0) {
        const closed = p && !p.open && t >= p.closedAt + RAMP;
        if (closed) out.push(p);
        if (!p || closed) {
          p = { on: t, hz, top: hz, open: true, gates: [[t, true]], retunes: [] };
          continue;
        }
        if (!p.open) p.gates.push([t, true]);
        p.open = true;
        p.retunes.push([t, hz]);
        p.top = Math.max(p.top, hz);
      } else if (p && p.open) {
        p.open = false;
        p.closedAt = t;
        p.gates.push([t, false]);
      }
    }
    if (p) out.push(p);
    return out;
  }

  // The times at which a phrase's frequency changes: each retune waits for
  // the next edge of the square sounding, and a later one before that edge
  // replaces it. The edges are counted as the synthesiser counts them, in
  // samples at 48 kHz, the half period added at each edge and one taken away
  // per sample, so that an edge falling on a retune's own sample goes the
  // same way as in the WAV file.
  function edges(p) {
    const out = [];
    if (!p.retunes.length) return out;
    const sampleOf = (t) => Math.round(t * SYNTH_RATE);
    const last = sampleOf(p.retunes[p.retunes.length - 1][0]);
    if (last - sampleOf(p.on) > EXACT_EDGES) return edgesReckoned(p);
    let half = SYNTH_RATE / (2 * p.hz);
    let toEdge = half;
    let pending = 0;
    let next = 0;
    for (let n = sampleOf(p.on); next < p.retunes.length || pending; n++) {
      while (next < p.retunes.length && sampleOf(p.retunes[next][0]) <= n) {
        pending = p.retunes[next++][1];
      }
      while (toEdge < 1) {
        if (pending) {
          out.push([(n + toEdge) / SYNTH_RATE, pending]);
          half = SYNTH_RATE / (2 * pending);
          pending = 0;
        }
        toEdge += half;
      }
      toEdge -= 1;
    }
    return out;
  }

  // The same edges reckoned from the time alone, for a phrase too long to
  // count sample by sample at load; only an edge that falls exactly on a
  // retune may then go the other way.
  function edgesReckoned(p) {
    const out = [];
    let base = p.on;
    let half = 1 / (2 * p.hz);
    let pending = null;
    for (const [t, hz] of p.retunes) {
      if (pending && t < pending[0]) {
        pending[1] = hz;
        continue;
      }
      if (pending) {
        out.push(pending);
        base = pending[0];
        half = 1 / (2 * pending[1]);
      }
      pending = [base + Math.max(1, Math.ceil((t - base) / half)) * half, hz];
    }
    if (pending) out.push(pending);
    return out;
  }

  // What each phrase of a pass schedules, worked out once: its retunes at
  // their edges, its envelope as curves (start, duration, values), its end.
  function plan(p) {
    const ramps = [];
    let r = 0;
    let end = p.on;
    p.gates.forEach(([t, open], i) => {
      const next = i + 1 < p.gates.length ? p.gates[i + 1][0] : Infinity;
      const stop = Math.min(t + Math.abs((open ? 1 : 0) - r) * RAMP, next);
      if (stop <= t) return;
      const r1 = r + ((open ? 1 : -1) * (stop - t)) / RAMP;
      ramps.push([t, stop - t, curve(r, r1)]);
      r = Math.min(1, Math.max(0, r1));
      end = stop;
    });
    if (p.open) end = Math.max(end, soundEnd);
    return { on: p.on, hz: p.hz, top: p.top, edges: edges(p), ramps, end };
  }
  const pass = phrases().map(plan);

  function schedulePhrase(v, p, at) {
    const { ctx } = v;
    const osc = ctx.createOscillator();
    osc.setPeriodicWave(squareUpTo(v, p.top));
    osc.frequency.value = p.hz;
    for (const [t, hz] of p.edges) osc.frequency.setValueAtTime(hz, at + t);
    const env = ctx.createGain();
    env.gain.value = 0;
    for (const [t, duration, values] of p.ramps) env.gain.setValueCurveAtTime(values, at + t, duration);
    osc.connect(env);
    env.connect(v.level);
    osc.start(at + p.on);
    osc.stop(at + p.end + RAMP);
    v.oscillators.add(osc);
    osc.onended = () => {
      v.oscillators.delete(osc);
      env.disconnect();
    };
  }

  // Playback: the tones scheduled phrase by phrase, AHEAD of the audio clock;
  // the screen drawn each frame for the note the clock has reached.
  let ctx = null;
  let playing = null;
  const button = document.getElementById('play');
  const spoken = document.getElementById('words');

  // The words begun on the notes after `from` up to `to` (of `shown`, over
  // the end of a pass when `to` is before it), each added to the live region
  // as it is sung; the oldest go, unread, past a line's worth.
  function sing(from, to) {
    const count = to > from ? to - from : to + shown.length - from;
    for (let k = 1; k <= count; k++) {
      const word = words[(from + k) % shown.length];
      if (!word) continue;
      const span = document.createElement('span');
      span.textContent = word + ' ';
      spoken.appendChild(span);
      if (spoken.childNodes.length > 40) spoken.firstChild.remove();
    }
  }

  function clock() {
    return ctx.currentTime - (Number.isFinite(ctx.outputLatency) ? ctx.outputLatency : 0);
  }

  function scheduleAhead() {
    const s = playing;
    if (!s) return;
    // A loop of very short passes is held to a bounded number of tones ahead.
    while (s.voice.oscillators.size < MAX_AHEAD) {
      if (s.next === pass.length) {
        if (!loops || pass.length === 0) return;
        s.next = 0;
        s.passes++;
      }
      const at = s.start + s.passes * period;
      if (at + pass[s.next].on > ctx.currentTime + AHEAD) return;
      schedulePhrase(s.voice, pass[s.next++], at);
    }
  }

  function frame() {
    const s = playing;
    if (!s) return;
    scheduleAhead();
    const t = clock() - s.start;
    if (!loops && t >= soundEnd) {
      stop();
      return;
    }
    let note = -1;
    if (t >= 0) {
      const pass = loops ? Math.floor(t / period) : 0;
      note = shownAt(t - pass * period);
      // A pass that begins with a rest still shows the last note of the one before.
      if (note < 0 && pass > 0) note = shown.length - 1;
    }
    if (note !== s.note) {
      if (note >= 0) sing(s.note, note);
      s.note = note;
      show(screenAfter(note));
    }
    requestAnimationFrame(frame);
  }

  function play() {
    if (playing) return;
    if (!ctx) ctx = new AudioContext({ latencyHint: 'interactive' });
    ctx.resume();
    const v = voice(ctx);
    // The squares are made before the clock is read: the first one of a
    // pitch takes the browser a millisecond or more.
    for (const p of pass) squareUpTo(v, p.top);
    playing = { voice: v, start: ctx.currentTime + START_DELAY, passes: 0, next: 0, note: -1 };
    playing.timer = setInterval(scheduleAhead, 250);
    scheduleAhead();
    spoken.textContent = '';
    button.textContent = 'Stop';
    requestAnimationFrame(frame);
  }

  // Silence within one stop ramp, and the stave as it was before playing.
  function stop() {
    const s = playing;
    if (!s) return;
    playing = null;
    clearInterval(s.timer);
    const now = ctx.currentTime;
    const g = s.voice.level.gain;
    g.cancelScheduledValues(now);
    g.setValueAtTime(LEVEL, now);
    g.linearRampToValueAtTime(0, now + RAMP);
    for (const osc of s.voice.oscillators) osc.stop(now + 2 * RAMP);
    setTimeout(() => s.voice.lowpass.disconnect(), 100);
    show(song.stave);
    button.textContent = 'Play';
  }

  button.addEventListener('click', () => (playing ? stop() : play()));
  screen.addEventListener('click', () => (playing ? stop() : play()));
  document.addEventListener('keydown', (e) => {
    // Ctrl and Alt together are AltGr, which types "@" on many layouts.
    if (e.metaKey || e.ctrlKey !== e.altKey) return;
    if (e.key === '@') play();
    else if (e.key === '`' || (e.key === 'Dead' && e.code === 'Backquote' && !e.shiftKey)) stop();
    else if (e.key === ' ' && e.target !== button) playing ? stop() : play();
    else return;
    e.preventDefault();
  });

  // One pass rendered offline at 48 kHz, the voice as it plays.
  async function renderPass() {
    const rate = 48000;
    const oc = new OfflineAudioContext(1, Math.ceil((soundEnd + 0.01) * rate), rate);
    const v = voice(oc);
    for (const p of pass) schedulePhrase(v, p, 0);
    return (await oc.startRendering()).getChannelData(0);
  }

  // Samples as a 16-bit mono WAV file at 48 kHz, as varlo-convert writes one.
  function wavFile(samples) {
    const rate = 48000;
    const size = samples.length * 2;
    const d = new DataView(new ArrayBuffer(44 + size));
    const tag = (at, text) => [...text].forEach((c, i) => d.setUint8(at + i, c.charCodeAt(0)));
    tag(0, 'RIFF');
    d.setUint32(4, 36 + size, true);
    tag(8, 'WAVEfmt ');
    d.setUint32(16, 16, true);
    d.setUint16(20, 1, true); // PCM
    d.setUint16(22, 1, true); // mono
    d.setUint32(24, rate, true);
    d.setUint32(28, rate * 2, true);
    d.setUint16(32, 2, true);
    d.setUint16(34, 16, true);
    tag(36, 'data');
    d.setUint32(40, size, true);
    for (let i = 0; i < samples.length; i++) {
      d.setInt16(44 + 2 * i, Math.round(Math.max(-1, Math.min(1, samples[i])) * 32767), true);
    }
    return d.buffer;
  }

  // The files to take: the song and its MIDI file as they came in the page,
  // deflated, the WAV file rendered on the first click and then downloaded.
  const offer = (link, bytes, type) => (link.href = URL.createObjectURL(new Blob([bytes], { type })));
  function offerInflated(link, base64, type) {
    link.href = '#' + link.id;
    const made = (async () => {
      const packed = new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]);
      return new Response(packed.stream().pipeThrough(new DecompressionStream('deflate'))).arrayBuffer();
    })().then(
      (bytes) => offer(link, bytes, type),
      () => (link.textContent += ' (this browser cannot unpack it)'),
    );
    // A click before the file is unpacked gets it when it is.
    link.addEventListener('click', (e) => {
      if (link.href.startsWith('blob:')) return;
      e.preventDefault();
      made.then(() => link.href.startsWith('blob:') && link.click());
    });
  }
  offerInflated(document.getElementById('get-vlo'), song.vlo, 'application/octet-stream');
  offerInflated(document.getElementById('get-mid'), song.mid, 'audio/midi');
  const wavLink = document.getElementById('get-wav');
  wavLink.href = '#get-wav';
  const label = wavLink.textContent;
  let wavMade = null;
  wavLink.addEventListener('click', (e) => {
    if (wavLink.href.startsWith('blob:')) return;
    e.preventDefault();
    if (wavMade) return;
    wavLink.textContent = 'making ' + label + '\u2026';
    wavMade = renderPass().then(
      (samples) => {
        offer(wavLink, wavFile(samples), 'audio/wav');
        wavLink.textContent = label;
        wavLink.click();
      },
      () => {
        wavLink.textContent = label + ' (this browser could not make it; click to try again)';
        wavMade = null;
      },
    );
  });

  // For tests: one pass rendered offline, as base64 of 32-bit float samples.
  window.varloPage = {
    clock: () => (ctx ? ctx.currentTime : null),
    async render() {
      const samples = await renderPass();
      const bytes = new Uint8Array(samples.buffer);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      }
      return btoa(text);
    },
  };

  show(song.stave);
  fit();
  new ResizeObserver(fit).observe(screen);
})();
