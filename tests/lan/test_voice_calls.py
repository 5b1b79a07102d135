#!/usr/bin/env python3
"""Voice calls between two programs on the simulated LAN whose sound devices are files: an asoundrc
in each host's HOME makes ALSA's default device capture from a file holding a tone of the host's own
and play into another file. Host a (a test host that calls through the voice button's entry point)
calls tovik on host b, whose user accepts the question on the screen. While they talk, b's played
file comes to hold a's tone and a's file b's, each found by an FFT within a few hertz; once the call
is hung up (by a first, then from b's call window) neither file grows. Meanwhile host c, whose own
device plays into a file too, calls b and is told b is busy, and host d, without any sound device, is
told so before it asks. The second call loses about a tenth of the voice datagrams in each direction
to a shaper on both hosts and still plays the tones.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import array
import cmath
import math
import os
import re
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_chat_window import Desktop, x_server  # noqa: E402

RATE = 8000
TONES = {"a": 600.0, "b": 1000.0, "c": 1400.0}
TOLERANCE = 5.0  # hertz
TALK_SECONDS = 4
FFT_SIZE = 8192  # about one second
VOICE_BYTES_ON_WIRE = 76 + 8 + 20 + 14  # payload, UDP, IPv4 and Ethernet headers
BLOCK_SECONDS = 0.06


def write_tone(path, hertz, seconds):
    samples = array.array("h", (int(8000 * math.sin(2 * math.pi * hertz * i / RATE)) for i in range(int(RATE * seconds))))
    with open(path, "wb") as file:
        file.write(samples.tobytes())


def sound_files(host, label):
    """Makes the host's default ALSA device capture its tone and play into a file; returns that file."""
    os.makedirs(host.home, exist_ok=True)
    tone, played = os.path.join(host.folder, "tone.raw"), os.path.join(host.folder, "played.raw")
    write_tone(tone, TONES[label], 120)
    with open(os.path.join(host.home, ".asoundrc"), "w") as file:
        file.write(f"""pcm.!default {{
  type asym
  playback.pcm {{ type file slave.pcm "null" file "{played}" format "raw" }}
  capture.pcm {{ type file slave.pcm "null" file "/dev/null" infile "{tone}" format "raw" }}
}}
""")
    return played


def fft(values):
    n = len(values)
    if n == 1:
        return values
    even, odd = fft(values[0::2]), fft(values[1::2])
    turns = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + turns[k] for k in range(n // 2)] + [even[k] - turns[k] for k in range(n // 2)]


def dominant_frequency(path):
    """The strongest frequency of the last second played into the file (Hann window, the peak's bin
    refined by a parabola through its neighbours)."""
    samples = array.array("h")
    with open(path, "rb") as file:
        samples.frombytes(file.read())
    assert len(samples) >= 2 * FFT_SIZE, f"only {len(samples)} samples played"
    tail = samples[-FFT_SIZE:]
    windowed = [tail[i] * (0.5 - 0.5 * math.cos(2 * math.pi * i / (FFT_SIZE - 1))) for i in range(FFT_SIZE)]
    magnitudes = [abs(value) for value in fft(windowed)[:FFT_SIZE // 2]]
    peak = max(range(1, FFT_SIZE // 2 - 1), key=lambda k: magnitudes[k])
    left, middle, right = (math.log(magnitudes[k] + 1e-9) for k in (peak - 1, peak, peak + 1))
    offset = 0.5 * (left - right) / (left - 2 * middle + right)
    return (peak + offset) * RATE / FFT_SIZE


def drop_a_tenth_of_voice(host):
    """Sends the host's voice datagrams through a shaper somewhat slower than they come, with room for
    one datagram: about one in ten is dropped. Everything else passes as before."""
    rate = int(VOICE_BYTES_ON_WIRE * 8 / BLOCK_SECONDS * 0.85)
    for command in (
            "qdisc add dev eth0 root handle 1: htb default 1",
            "class add dev eth0 parent 1: classid 1:1 htb rate 1gbit",
            f"class add dev eth0 parent 1: classid 1:2 htb rate {rate}bit ceil {rate}bit burst 200b cburst 200b",
            "qdisc add dev eth0 parent 1:2 handle 20: pfifo limit 1",
            "filter add dev eth0 parent 1: protocol ip prio 1 u32 match ip protocol 17 0xff "
            "match ip dport 2427 0xffff flowid 1:2"):
        result = host.execute(["tc", *command.split()])
        if result.returncode != 0:
            raise unittest.SkipTest(f"tc {command}: {result.stderr.strip()}")


def voice_dropped(host):
    """The share of the host's voice datagrams that its shaper dropped."""
    stats = host.execute(["tc", "-s", "qdisc", "show", "dev", "eth0"]).stdout
    found = re.search(r"qdisc pfifo 20:.*?Sent \d+ bytes (\d+) pkt \(dropped (\d+)", stats, re.S)
    sent, dropped = int(found.group(1)), int(found.group(2))
    return dropped / max(1, sent + dropped)


class VoiceCallTest(unittest.TestCase):
    def test_two_programs_hear_each_others_tone_until_the_hang_up(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, b, c, d = lan.add_host("a"), lan.add_host("b"), lan.add_host("c"), lan.add_host("d")
            played = {"a": sound_files(a, "a"), "b": sound_files(b, "b")}
            self.others = c, d, sound_files(c, "c")
            program = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            try:
                time.sleep(2)
                self.call(desk, a, b, played, lossy=False)
                drop_a_tenth_of_voice(a)
                drop_a_tenth_of_voice(b)
                self.call(desk, a, b, played, lossy=True)
                for host in (a, b):
                    share = voice_dropped(host)
                    print(f"host {host.label}: {share:.1%} of the voice datagrams dropped", file=sys.stderr)
                    self.assertGreater(share, 0.07)
                self.assertTrue(program.running(), program.errors())
            except Exception:
                lan.dump_output()
                raise
            self.assertEqual(program.stop(grace=10), 0, program.errors())

    def call(self, desk, a, b, played, lossy):
        name = "lossy" if lossy else "clear"
        # The clear call lasts long enough for the others to be turned away while it runs.
        hang_up_first = [] if lossy else ["--hang-up-after", str(TALK_SECONDS + 10)]
        caller = a.run([os.environ["TOVIK_VOICE_HOST"], b.address, "60", *hang_up_first], env={"DISPLAY": desk.display})
        question = desk.wait_visible("语音对话请求", 30)
        desk.shot(f"voice-{name}-question")
        desk.run("windowactivate", "--sync", question)
        desk.run("key", "Return")
        netlab.wait_until(lambda: "state talking" in caller.output(), 15, "the caller talking")
        window = desk.wait_visible("^语音对话$", 10)
        if not lossy:
            self.others_are_turned_away(desk, b)
            self.assertNotIn("hanging up", caller.output(), "the others were slow")
        time.sleep(TALK_SECONDS - 1)
        desk.shot(f"voice-{name}-talking")
        if lossy:
            # b hangs up from its call window.
            desk.run("windowactivate", "--sync", window)
            desk.run("key", "Return")
        self.assertEqual(caller.wait(30), 0, caller.output() + caller.errors())
        self.assertIn("state ringing", caller.output())
        desk.shot(f"voice-{name}-ended")

        # Nothing more is recorded or played once the call has ended.
        sizes = {label: os.path.getsize(path) for label, path in played.items()}
        time.sleep(1.5)
        self.assertEqual({label: os.path.getsize(path) for label, path in played.items()}, sizes)
        for listener, speaker in (("b", "a"), ("a", "b")):
            heard = dominant_frequency(played[listener])
            print(f"{name} call: {listener} heard {heard:.1f} Hz of {speaker}'s {TONES[speaker]:.0f} Hz",
                  file=sys.stderr)
            self.assertAlmostEqual(heard, TONES[speaker], delta=TOLERANCE, msg=f"{listener} hears {speaker}")


    def others_are_turned_away(self, desk, b):
        """While b talks, c's call is answered busy and hears nothing; d has no device to call with."""
        c, d, heard_by_c = self.others
        busy = c.run([os.environ["TOVIK_VOICE_HOST"], b.address, "20"], env={"DISPLAY": desk.display})
        no_device = d.run([os.environ["TOVIK_VOICE_HOST"], b.address, "20"], env={"DISPLAY": desk.display})
        self.assertEqual(busy.wait(30), 0, busy.output() + busy.errors())
        self.assertEqual(busy.output().splitlines()[-2:], ["state calling", "state idle"])
        self.assertEqual(no_device.wait(30), 4, no_device.output() + no_device.errors())
        self.assertIn("refused: 无语音设备!", no_device.output())
        self.assertEqual(os.path.exists(heard_by_c) and os.path.getsize(heard_by_c), 0, "c heard something")


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
