#!/usr/bin/env python3
"""Writes the three sounds of the Ash Fields intro as 16-bit PCM mono wave files (11025 Hz)
into data/GameAssets/Data/wav/nis/, or into the folder given:

  ash_fields_intro_drone.wav  4.0 s  the master sound: a low drone (two close tones beating
                                      slowly), faded in and out; the cinematic keeps its clock
  ash_fields_intro_chime.wav  0.5 s  a bright chime with a quick decay, played at the cut
  ash_fields_intro_theme.wav  3.0 s  the music: three rising notes of one second each

and the sync tone every cinematic playback starts, into wav/dev/ beside that folder:

  440hz.wav                   0.25 s a 440 Hz pop

Only the standard library is used and every sample is computed with integer rounding of a
fixed formula, so running the script again gives the same bytes."""

import math
import struct
import sys
from pathlib import Path

RATE = 11025


def wave(samples):
    data = b"".join(struct.pack("<h", s) for s in samples)
    header = struct.pack("<4sI4s", b"RIFF", 36 + len(data), b"WAVE")
    fmt = struct.pack("<4sIHHIIHH", b"fmt ", 16, 1, 1, RATE, RATE * 2, 2, 16)
    return header + fmt + struct.pack("<4sI", b"data", len(data)) + data


def clip(v):
    return max(-32767, min(32767, int(round(v))))


def envelope(i, count, attack, release):
    """1 inside, rising over the first `attack` samples and falling over the last `release`."""
    rise = min(1.0, i / attack) if attack > 0 else 1.0
    fall = min(1.0, (count - 1 - i) / release) if release > 0 else 1.0
    return min(rise, fall)


def drone():
    count = 4 * RATE
    out = []
    for i in range(count):
        t = i / RATE
        v = 0.5 * math.sin(2 * math.pi * 110.0 * t) + 0.5 * math.sin(2 * math.pi * 111.5 * t)
        out.append(clip(9000 * v * envelope(i, count, RATE // 4, RATE // 2)))
    return out


def chime():
    count = RATE // 2
    out = []
    for i in range(count):
        t = i / RATE
        v = math.sin(2 * math.pi * 880.0 * t) + 0.3 * math.sin(2 * math.pi * 1760.0 * t)
        out.append(clip(12000 * v * math.exp(-6.0 * t) * envelope(i, count, 40, 200)))
    return out


def theme():
    notes = (220.0, 277.18, 329.63)  # A, C sharp, E
    out = []
    for note in notes:
        count = RATE
        for i in range(count):
            t = i / RATE
            v = math.sin(2 * math.pi * note * t) + 0.25 * math.sin(2 * math.pi * 2 * note * t)
            out.append(clip(8000 * v * envelope(i, count, 300, 1500)))
    return out


def sync_tone():
    count = RATE // 4
    out = []
    for i in range(count):
        v = math.sin(2.0 * math.pi * 440.0 * i / RATE)
        out.append(clip(10000 * v * envelope(i, count, 20, 200)))
    return out


def main():
    root = Path(__file__).resolve().parent.parent
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else (root / "data/GameAssets/Data/wav/nis")
    folder.mkdir(parents=True, exist_ok=True)
    for name, samples in (("ash_fields_intro_drone", drone()), ("ash_fields_intro_chime", chime()),
                          ("ash_fields_intro_theme", theme())):
        path = folder / f"{name}.wav"
        path.write_bytes(wave(samples))
        print(f"make-cinematic-tones: {path}: {len(samples) / RATE:.2f} s")
    dev = folder.parent / "dev"
    dev.mkdir(parents=True, exist_ok=True)
    path = dev / "440hz.wav"
    samples = sync_tone()
    path.write_bytes(wave(samples))
    print(f"make-cinematic-tones: {path}: {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
