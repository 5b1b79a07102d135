#!/usr/bin/env python3
"""Writes the program's own notification sounds into res/sounds: short chimes of soft sine tones,
16-bit mono PCM WAV files. Run it again after changing a tone list."""

import math
import os
import struct
import wave

RATE = 22050
# name: (frequency in Hz, seconds) tones played one after the other
SOUNDS = {
    "message": [(880.0, 0.12), (1318.5, 0.22)],
    "group": [(659.3, 0.10), (880.0, 0.10), (1046.5, 0.20)],
}


def tone(frequency, seconds):
    count = int(RATE * seconds)
    for i in range(count):
        envelope = min(1.0, i / (RATE * 0.01)) * math.exp(-3.0 * i / count)
        yield int(9000 * envelope * math.sin(2 * math.pi * frequency * i / RATE))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, tones in SOUNDS.items():
        samples = [s for frequency, seconds in tones for s in tone(frequency, seconds)]
        with wave.open(os.path.join(folder, name + ".wav"), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(struct.pack("<%dh" % len(samples), *samples))


if __name__ == "__main__":
    main()
