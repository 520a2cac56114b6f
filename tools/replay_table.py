#!/usr/bin/env python3
"""Records every race of the race table and runs each replay again: do the two reports agree?

    tools/replay_table.py [--sim build/src/apps/torvex-sim] [--seed 1] [--jobs N] [--keep DIR]

The 87 three-lap races and the 29 time trials of tools/race_table.py, each with --replay, then
`torvex-sim replay` of each file; prints how many gave the same report (wall clock aside), and
the replays' sizes. --keep DIR keeps the replays and the reports there.
"""
import argparse, concurrent.futures, json, os, subprocess, tempfile

ap = argparse.ArgumentParser()
ap.add_argument("--sim", default="build/src/apps/torvex-sim")
ap.add_argument("--seed", default="1")
ap.add_argument("--jobs", type=int, default=os.cpu_count())
ap.add_argument("--keep")
opts = ap.parse_args()
sim = opts.sim
scratch = None if opts.keep else tempfile.TemporaryDirectory(prefix="replays-")
outdir = opts.keep or scratch.name
os.makedirs(outdir, exist_ok=True)
def one(job):
    name, args = job
    with tempfile.TemporaryDirectory() as t:
        rp = os.path.join(outdir, name + ".replay")
        a = subprocess.run([sim, "race", *args, "--prefs", t + "/p.db", "--replay", rp, "--json"], capture_output=True, text=True)
        b = subprocess.run([sim, "replay", rp, "--json"], capture_output=True, text=True)
    ja, jb = json.loads(a.stdout), json.loads(b.stdout)
    ja.pop("wall_seconds"); jb.pop("wall_seconds")
    with open(os.path.join(outdir, name + ".json"), "w") as f: json.dump(ja, f, indent=1, sort_keys=True)
    return name, ja == jb, os.path.getsize(rp), ja["frames"]
jobs = []
for c in range(1, 30):
    for d in (1, 2, 3):
        jobs.append((f"c{c:02d}-d{d}", ["--circuit", str(c), "--laps", "3", "--difficulty", str(d), "--seed", opts.seed]))
    jobs.append((f"c{c:02d}-alone", ["--circuit", str(c), "--type", "2", "--max-seconds", "520", "--seed", opts.seed]))
with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
    res = list(pool.map(one, jobs))
races = [r for r in res if "alone" not in r[0]]
print("races replayed identically:", sum(r[1] for r in races), "of", len(races))
print("time trials replayed identically:", sum(r[1] for r in res if "alone" in r[0]), "of", len(res) - len(races))
sizes = sorted(r[2] for r in races)
print("replay bytes of a 3-lap race: min", sizes[0], "median", sizes[len(sizes)//2], "max", sizes[-1])
print("bytes per frame (median):", round(sorted(r[2]/r[3] for r in races)[len(races)//2], 2))
for r in res:
    if not r[1]: print("DIFFERS", r[0])
