#!/usr/bin/env python3
"""Trials on a private LAN, run by hand (root and iproute2 needed; not in CTest).

Each PC is a LAN session (the fail-over helper with "lan") in a network
namespace of its own, all on one bridge. It prints its state every 250 ms;
this script reads those lines.

  sudo tests/session/netns_one_house.py build/test/tests/session/vl_session_failover_host

Trials: two PCs started at the same moment (ten runs); a member cut off for
30 s; the host cut off for 30 s. Each must end in one house (one host, every
PC welcomed and listing the same members) within 10 s, with the line said on
each side of a split on every PC.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HUB = "vl43hub"
PORT = 24343
WITHIN = 10.0
CUT = 30.0


def sh(*args):
    subprocess.run(args, check=True)


def ns(i):
    return f"vl43p{i}"


def setup(n):
    teardown(n)
    sh("ip", "netns", "add", HUB)
    sh("ip", "-n", HUB, "link", "add", "br43", "type", "bridge")
    sh("ip", "-n", HUB, "link", "set", "br43", "up")
    for i in range(1, n + 1):
        sh("ip", "netns", "add", ns(i))
        sh("ip", "link", "add", f"v43p{i}", "netns", HUB, "type", "veth", "peer", "name", "eth0",
           "netns", ns(i))
        sh("ip", "-n", HUB, "link", "set", f"v43p{i}", "master", "br43", "up")
        sh("ip", "-n", ns(i), "addr", "add", f"10.43.0.{i}/24", "dev", "eth0")
        sh("ip", "-n", ns(i), "link", "set", "lo", "up")
        sh("ip", "-n", ns(i), "link", "set", "eth0", "up")
        sh("ip", "-n", ns(i), "route", "add", "default", "dev", "eth0")


def teardown(n):
    for name in [ns(i) for i in range(1, n + 1)] + [HUB]:
        subprocess.run(["ip", "netns", "del", name], stderr=subprocess.DEVNULL)


def link(i, up):
    sh("ip", "-n", HUB, "link", "set", f"v43p{i}", "up" if up else "down")


class Pc:
    def __init__(self, binary, work, i):
        self.i = i
        self.id = f"pc{i}"
        folder = os.path.join(work, self.id)
        os.makedirs(folder, exist_ok=True)
        self.log = open(os.path.join(folder, "state.log"), "w+")
        self.proc = subprocess.Popen(
            ["ip", "netns", "exec", ns(i), binary, str(PORT), self.id, f"Pc{i}",
             os.path.join(folder, "house_state.json"), "lan"], stdout=self.log)

    def state(self):
        self.log.flush()
        with open(self.log.name) as f:
            lines = f.read().splitlines()
        for line in reversed(lines):
            parts = line.split(" ", 5)
            if len(parts) == 6:
                kv = dict(p.split("=", 1) for p in parts[1:])
                return kv
        return None

    def say(self):
        self.proc.send_signal(signal.SIGUSR1)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def one_house(pcs):
    states = [p.state() for p in pcs]
    if any(s is None or s["up"] != "1" for s in states):
        return False
    if sum(s["host"] == "1" for s in states) != 1:
        return False
    members = {s["members"] for s in states}
    return len(members) == 1 and len(members.pop().split(",")) == len(pcs)


def wait(cond, limit):
    t0 = time.monotonic()
    while time.monotonic() - t0 < limit:
        if cond():
            return time.monotonic() - t0
        time.sleep(0.05)
    return None


def host_of(pcs):
    return next(p for p in pcs if p.state()["host"] == "1")


def trial_together(binary, runs):
    times = []
    for run in range(runs):
        work = tempfile.mkdtemp(prefix="vl43-")
        pcs = [Pc(binary, work, 1), Pc(binary, work, 2)]
        t = wait(lambda: one_house(pcs), WITHIN + 2)
        print(f"  started together, run {run + 1}: " + (f"one host after {t:.2f} s" if t else "NOT one host"))
        times.append(t)
        for p in pcs:
            p.stop()
        shutil.rmtree(work)
    return times


def trial_split(binary, which):
    work = tempfile.mkdtemp(prefix="vl43-")
    pcs = []
    for i in range(1, 5):
        pcs.append(Pc(binary, work, i))
        time.sleep(1.0)
    ok = wait(lambda: one_house(pcs), 15)
    if ok is None:
        print("  four PCs never formed one house")
        return None
    host = host_of(pcs)
    cut = host if which == "host" else next(p for p in pcs if p is not host)
    rest = [p for p in pcs if p is not cut]
    link(cut.i, False)
    t_apart = wait(lambda: cut.state()["host"] == "1" and cut.state()["up"] == "1", CUT)
    print(f"  {which} {cut.id} cut off: hosts alone after {t_apart:.1f} s"
          if t_apart is not None else f"  {which} {cut.id} cut off: never hosted alone")
    t_rest = wait(lambda: one_house(rest), CUT)
    print(f"  the others are one house after {t_rest:.1f} s" if t_rest is not None else "  the others never one house")
    time.sleep(1.0)
    cut.say()
    rest[0].say()
    time.sleep(max(0.0, CUT - (t_apart or 0) - 1.0))
    print(f"  before the link is back, {cut.id} says it is alone: {cut.state()['alone'] == '1'}")
    link(cut.i, True)
    t = wait(lambda: one_house(pcs), WITHIN + 5)
    print(f"  link back: one house after {t:.2f} s" if t is not None else "  link back: NOT one house")
    lines_ok = wait(lambda: all(f"dicho por Pc{cut.i}" in p.state()["chat"] and
                                f"dicho por Pc{rest[0].i}" in p.state()["chat"] for p in pcs), 5)
    print("  both lines on every PC" if lines_ok is not None else
          "  lines missing: " + "; ".join(f"{p.id}: {p.state()['chat']}" for p in pcs))
    for p in pcs:
        p.stop()
    files_ok = True
    for p in pcs:
        with open(os.path.join(work, p.id, "house_state.json")) as f:
            text = f.read()
        files_ok &= f"dicho por Pc{cut.i}" in text and f"dicho por Pc{rest[0].i}" in text
    print("  both lines in every house file" if files_ok else "  a house file lacks a line")
    shutil.rmtree(work)
    return t


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    setup(4)
    try:
        print("Two PCs started at the same moment:")
        times = trial_together(binary, 10)
        print(f"  {sum(t is not None for t in times)} of {len(times)} runs ended with one host")
        for which in ("member", "host"):
            print(f"A {which} cut off for {CUT:.0f} s:")
            trial_split(binary, which)
    finally:
        teardown(4)
    return 0


if __name__ == "__main__":
    sys.exit(main())
