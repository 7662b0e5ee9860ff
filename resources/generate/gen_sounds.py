#!/usr/bin/env python3
"""Synthesises the program's three sounds and writes them to resources/sounds.

- rcbnclck.wav: the button click, embedded in the program (8-bit, 1 344 samples, 1 400 bytes).
- rcerror.wav:  the "refused" sound, embedded in the program (16-bit, 3 923 samples, 9 842 bytes).
- tirilo.wav:   the snare-drum roll we ship as the default alarm wave (16-bit, 3 s).

The two feedback waves must keep their exact byte layout: the player code and the tests
check sizes and chunk order, so the chunks are written by hand here rather than through the
wave module (which would neither add a fact chunk nor trailing descriptive chunks).

Only the standard library is used and the noise comes from a fixed seed, so running

    python3 resources/generate/gen_sounds.py [OUTPUT_FOLDER]

again gives byte-identical files. The files are committed; run this only when a sound is to
change. It re-reads what it wrote and stops with an error if a file is not as intended.
"""

import math
import os
import random
import struct
import sys

RATE = 22050

CLICK_SAMPLES = 1344
CLICK_FILE_BYTES = 1400
ERROR_SAMPLES = 3923
ERROR_FILE_BYTES = 9842
ROLL_SECONDS = 3.0
ROLL_MAX_FILE_BYTES = 150 * 1024


# ---------------------------------------------------------------------------------------------
# RIFF writing


def chunk(tag: bytes, payload: bytes) -> bytes:
    """One RIFF chunk; odd payloads get the pad byte the format requires (not counted in size)."""
    assert len(tag) == 4
    body = struct.pack("<4sI", tag, len(payload)) + payload
    return body + b"\0" if len(payload) % 2 else body


def fmt_pcm(bits: int) -> bytes:
    block_align = bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, RATE, RATE * block_align, block_align, bits))


def riff_wave(chunks: list) -> bytes:
    body = b"WAVE" + b"".join(chunks)
    return struct.pack("<4sI", b"RIFF", len(body)) + body


def info_string(text: str) -> bytes:
    # INFO strings are zero-terminated; the chunk writer pads them to even length.
    return text.encode("ascii") + b"\0"


def pcm16(samples: list) -> bytes:
    return struct.pack("<%dh" % len(samples), *(clip16(s) for s in samples))


def clip16(value: float) -> int:
    return max(-32768, min(32767, int(round(value * 32767.0))))


def pcm8(samples: list) -> bytes:
    # 8-bit wave data is unsigned with silence at 128.
    return bytes(max(0, min(255, 128 + int(round(s * 127.0)))) for s in samples)


# ---------------------------------------------------------------------------------------------
# Small signal helpers


class Biquad:
    """Direct-form-I biquad with the usual audio-cookbook coefficients."""

    def __init__(self, kind: str, freq: float, q: float):
        w = 2.0 * math.pi * freq / RATE
        cw, alpha = math.cos(w), math.sin(w) / (2.0 * q)
        if kind == "lowpass":
            b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
        elif kind == "highpass":
            b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
        elif kind == "bandpass":
            b = [alpha, 0.0, -alpha]
        else:
            raise ValueError(kind)
        a0 = 1 + alpha
        self.b = [x / a0 for x in b]
        self.a = [-2 * cw / a0, (1 - alpha) / a0]

    def run(self, signal: list) -> list:
        b0, b1, b2 = self.b
        a1, a2 = self.a
        x1 = x2 = y1 = y2 = 0.0
        out = []
        for x in signal:
            y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, x, y1, y
            out.append(y)
        return out


def peak(signal: list) -> float:
    return max(abs(s) for s in signal)


def scale_to(signal: list, target_peak: float) -> list:
    factor = target_peak / peak(signal)
    return [s * factor for s in signal]


def raised_cosine(i: int, n: int) -> float:
    """0 -> 1 over n samples, smooth at both ends so fades add no click of their own."""
    if i <= 0:
        return 0.0
    if i >= n:
        return 1.0
    return 0.5 - 0.5 * math.cos(math.pi * i / n)


# ---------------------------------------------------------------------------------------------
# The button click: two close ticks of a plastic key (press and the latch catching), then
# the short ring of the housing. The ring decays slowly enough that the click is still
# audible near its end, so a recording of the output shows the whole sample was played;
# only the last few milliseconds fade to near silence.


def make_click(rng: random.Random) -> list:
    n = CLICK_SAMPLES
    ticks = [(0, 1.0), (int(0.0075 * RATE), 0.7), (int(0.029 * RATE), 0.3)]
    excitation = [0.0] * n
    for start, level in ticks:
        for i in range(start, min(n, start + int(0.0015 * RATE))):
            t = (i - start) / RATE
            excitation[i] += level * (rng.random() * 2 - 1) * math.exp(-t / 0.0004)

    # A stiff key has a bright crack and a hollow body around 1.5 kHz.
    crack = Biquad("highpass", 2500.0, 0.7).run(excitation)
    body = Biquad("bandpass", 1500.0, 6.0).run(excitation)
    low = Biquad("bandpass", 420.0, 4.0).run(excitation)

    # After the crack the key and its housing rattle on for a while: a noisy, band-limited
    # decay with a faint resonance, slow enough that the click stays audible to its end.
    rattle_src = []
    for i in range(n):
        level = 0.0
        for start, tick in ticks:
            if i >= start:
                level += tick * math.exp(-(i - start) / RATE / 0.018)
        rattle_src.append(level * (rng.random() * 2 - 1))
    rattle = Biquad("bandpass", 1900.0, 2.5).run(rattle_src)

    out = []
    for i in range(n):
        ring = 0.0
        for start, level in ticks:
            if i >= start:
                dt = (i - start) / RATE
                ring += level * math.sin(2 * math.pi * 2350.0 * dt) * math.exp(-dt / 0.02)
        out.append(0.9 * crack[i] + 2.2 * body[i] + 1.5 * low[i] + 0.35 * rattle[i] + 0.05 * ring)

    fade = int(0.004 * RATE)
    out = [s * raised_cosine(n - i, fade) for i, s in enumerate(out)]
    return scale_to(out, 0.85)


# ---------------------------------------------------------------------------------------------
# The error sound: a square-ish 880 Hz blip falling to 660 Hz, the familiar "no" interval.
# It keeps sounding, fading, until the very end of its 178 ms.


def square_ish(freq: float, phase: float) -> float:
    # Odd harmonics only up to about 10 kHz, with a gentle roll-off, so no aliasing.
    value = 0.0
    k = 1
    while k * freq < 10000.0:
        value += math.sin(k * phase) / (k ** 1.4)
        k += 2
    return value


def make_error() -> list:
    n = ERROR_SAMPLES
    split = int(0.072 * RATE)
    attack = int(0.002 * RATE)
    dip = int(0.004 * RATE)
    fade = int(0.006 * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        first = i < split
        freq = 880.0 if first else 660.0
        phase += 2 * math.pi * freq / RATE
        if first:
            t = i / RATE
            env = raised_cosine(i, attack) * (0.65 + 0.35 * math.exp(-t / 0.03))
            env *= 0.3 + 0.7 * raised_cosine(split - i, dip)
        else:
            j = i - split
            t = j / RATE
            # About -16 dB by the end: still clearly there in the last 20 ms, but fading.
            env = (0.3 + 0.7 * raised_cosine(j, dip)) * math.exp(-t / 0.038)
            env *= raised_cosine(n - i, fade)
        # A touch of the octave below gives the "bonk" its weight.
        out.append(env * (square_ish(freq, phase) + 0.25 * math.sin(phase / 2)))
    return scale_to(out, 0.6)


# ---------------------------------------------------------------------------------------------
# The drum roll: a double-stroke snare roll (R R L L ...) that speeds up a little and swells,
# ending on an accented stroke that rings out. Each stroke is a stick crack, the drum head's
# pitched body and the rattle of the snare wires; timing and loudness vary slightly as they
# do under real hands.


def snare_stroke(noise: list, body: list, at: int, level: float, ring: float, rng: random.Random):
    n = len(noise)
    length = min(n - at, int(ring * 8 * RATE))
    body_freq = 192.0 + rng.uniform(-4.0, 4.0)
    phase = 0.0
    for k in range(length):
        t = k / RATE
        attack = min(1.0, k / (0.0006 * RATE))
        stick = math.exp(-t / 0.003)
        wires = math.exp(-t / ring)
        noise[at + k] += level * attack * (0.9 * stick + 0.55 * wires) * (rng.random() * 2 - 1)
        # The head is struck sharp and relaxes towards its resting pitch.
        freq = body_freq * (1.0 + 0.15 * math.exp(-t / 0.012))
        phase += 2 * math.pi * freq / RATE
        body[at + k] += level * attack * (
            0.75 * math.sin(phase) * math.exp(-t / (ring * 0.55))
            + 0.3 * math.sin(1.59 * phase) * math.exp(-t / (ring * 0.35))
        )


def make_roll(rng: random.Random) -> list:
    n = int(ROLL_SECONDS * RATE)
    tail = int(0.100 * RATE)
    noise = [0.0] * n
    body = [0.0] * n

    roll_end = 2.32
    final_at = 2.40
    t = 0.0
    stroke = 0
    while t < roll_end:
        progress = t / roll_end
        rate = 17.0 + 6.0 * progress  # strokes per second
        swell = 0.35 + 0.65 * progress ** 1.6
        # The second stroke of each double bounces off the head and is a little weaker.
        bounce = 1.0 if stroke % 2 == 0 else 0.8
        hand = 1.0 if (stroke // 2) % 2 == 0 else 0.93
        accent = 1.15 if stroke % 8 == 0 else 1.0
        level = swell * bounce * hand * accent * rng.uniform(0.9, 1.08)
        jitter = rng.gauss(0.0, 0.0022)
        at = max(0, int((t + jitter) * RATE))
        snare_stroke(noise, body, at, level, 0.032, rng)
        t += 1.0 / rate
        stroke += 1

    snare_stroke(noise, body, int(final_at * RATE), 1.3, 0.085, rng)

    # Snare wires sound between about 1 and 8 kHz; below that the noise is only mud.
    wires = Biquad("highpass", 900.0, 0.7).run(noise)
    wires = Biquad("lowpass", 8000.0, 0.7).run(wires)
    body = Biquad("lowpass", 1200.0, 0.7).run(body)

    mixed = [0.85 * w + 0.9 * b for w, b in zip(wires, body)]

    # Let the last stroke ring, then bring it cleanly to silence before the quiet tail.
    fade_start = int(2.72 * RATE)
    silent_from = n - tail
    for i in range(fade_start, n):
        mixed[i] *= raised_cosine(silent_from - i, silent_from - fade_start)

    # Stick cracks peak far above the body of the roll; a soft limit, as a microphone
    # preamp would give, lets the roll itself be heard at a sensible loudness.
    mixed = scale_to(mixed, 1.0)
    drive = 1.8
    mixed = [math.tanh(drive * s) for s in mixed]
    return scale_to(mixed, 10 ** (-3.0 / 20))


# ---------------------------------------------------------------------------------------------
# Files


def click_file(samples: list) -> bytes:
    assert len(samples) == CLICK_SAMPLES
    data = pcm8(samples)
    return riff_wave([fmt_pcm(8), chunk(b"fact", struct.pack("<I", CLICK_SAMPLES)), chunk(b"data", data)])


def error_file(samples: list) -> bytes:
    assert len(samples) == ERROR_SAMPLES
    head = [
        fmt_pcm(16),
        chunk(b"fact", struct.pack("<I", ERROR_SAMPLES)),
        chunk(b"data", pcm16(samples)),
    ]
    info = chunk(
        b"LIST",
        b"INFO"
        + chunk(b"INAM", info_string("Fehler"))
        + chunk(b"ISFT", info_string("tirilo gen_sounds.py"))
        + chunk(b"ICMT", info_string("Tirilo: Eingabe abgelehnt (880 Hz, dann 660 Hz)")),
    )
    # The resource has a fixed size; a JUNK chunk (which every reader skips) takes up the rest.
    used = 12 + sum(len(c) for c in head) + len(info)
    junk = ERROR_FILE_BYTES - used - 8
    assert junk >= 0 and junk % 2 == 0, junk
    return riff_wave(head + [info, chunk(b"JUNK", b"\0" * junk)])


def roll_file(samples: list) -> bytes:
    return riff_wave([fmt_pcm(16), chunk(b"data", pcm16(samples))])


# ---------------------------------------------------------------------------------------------
# Check: read the files back the way a strict player would.


def parse(blob: bytes) -> list:
    tag, size, form = struct.unpack_from("<4sI4s", blob, 0)
    if tag != b"RIFF" or form != b"WAVE":
        raise ValueError("not a RIFF WAVE file")
    if size != len(blob) - 8:
        raise ValueError("RIFF size %d does not match file size %d" % (size, len(blob)))
    chunks = []
    pos = 12
    while pos < len(blob):
        tag, size = struct.unpack_from("<4sI", blob, pos)
        chunks.append((tag.decode("ascii"), blob[pos + 8 : pos + 8 + size]))
        pos += 8 + size + (size & 1)
    if pos != len(blob):
        raise ValueError("chunks overrun the file")
    return chunks


def check(name: str, blob: bytes, bits: int, samples: int, order: list, file_bytes=None, max_bytes=None):
    chunks = parse(blob)
    tags = [t for t, _ in chunks]
    if tags[: len(order)] != order:
        raise ValueError("%s: chunk order %s, expected %s first" % (name, tags, order))
    fmt = dict(chunks)["fmt "]
    tag, channels, rate, byte_rate, align, got_bits = struct.unpack("<HHIIHH", fmt)
    expected = (1, 1, RATE, RATE * bits // 8, bits // 8, bits)
    if len(fmt) != 16 or (tag, channels, rate, byte_rate, align, got_bits) != expected:
        raise ValueError("%s: wrong format chunk" % name)
    data = dict(chunks)["data"]
    if len(data) != samples * bits // 8:
        raise ValueError("%s: %d data bytes, expected %d" % (name, len(data), samples * bits // 8))
    if "fact" in tags and struct.unpack("<I", dict(chunks)["fact"])[0] != samples:
        raise ValueError("%s: fact sample count wrong" % name)
    if file_bytes is not None and len(blob) != file_bytes:
        raise ValueError("%s: %d bytes, expected %d" % (name, len(blob), file_bytes))
    if max_bytes is not None and len(blob) > max_bytes:
        raise ValueError("%s: %d bytes, more than %d" % (name, len(blob), max_bytes))
    if bits == 8:
        values = [b - 128 for b in data]
        full = 128.0
    else:
        values = list(struct.unpack("<%dh" % samples, data))
        full = 32768.0
    peak_db = 20 * math.log10(max(abs(v) for v in values) / full)
    print(
        "%-13s %6d bytes  chunks %-28s PCM %2d-bit mono %d Hz  %6d samples  %5.0f ms  peak %5.1f dBFS"
        % (name, len(blob), " ".join(tags), bits, RATE, samples, 1000.0 * samples / RATE, peak_db)
    )


def main() -> int:
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "sounds"))
    os.makedirs(out_dir, exist_ok=True)

    # One generator per sound, so changing one sound leaves the others' bytes as they were.
    roll = make_roll(random.Random(0x7171))
    files = {
        "rcbnclck.wav": click_file(make_click(random.Random(0xC11C))),
        "rcerror.wav": error_file(make_error()),
        "tirilo.wav": roll_file(roll),
    }
    for name, blob in files.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(blob)

    def read(name):
        with open(os.path.join(out_dir, name), "rb") as f:
            return f.read()

    print("Sounds written to", out_dir)
    check("rcbnclck.wav", read("rcbnclck.wav"), 8, CLICK_SAMPLES, ["fmt ", "fact", "data"], file_bytes=CLICK_FILE_BYTES)
    check("rcerror.wav", read("rcerror.wav"), 16, ERROR_SAMPLES, ["fmt ", "fact", "data", "LIST"], file_bytes=ERROR_FILE_BYTES)
    check("tirilo.wav", read("tirilo.wav"), 16, len(roll), ["fmt ", "data"], max_bytes=ROLL_MAX_FILE_BYTES)
    return 0


if __name__ == "__main__":
    sys.exit(main())
