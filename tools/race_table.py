#!/usr/bin/env python3
"""Races every circuit headless at each difficulty and prints a Markdown table.

    tools/race_table.py [--sim build/src/apps/torvex-sim] [--laps 3] [--seed 1] [--jobs N]

Each row: whether the race reached the finish screen, the bot's best lap, the opponents'
best lap, the fewest laps an opponent had done when the bot finished, and resets per
opponent per lap.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import tempfile


def race(sim, circuit, difficulty, laps, seed):
    with tempfile.TemporaryDirectory() as tmp:
        out = subprocess.run(
            [sim, "race", "--circuit", str(circuit), "--laps", str(laps), "--difficulty", str(difficulty),
             "--seed", str(seed), "--prefs", os.path.join(tmp, "prefs.db"), "--json"],
            capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sim", default="build/src/apps/torvex-sim")
    ap.add_argument("--laps", type=int, default=3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--circuits", default="1-29", help="a range like 1-29, or names and numbers, comma-separated")
    args = ap.parse_args()
    if "-" in args.circuits and "," not in args.circuits:
        lo, hi = (int(x) for x in args.circuits.split("-"))
        circuits = list(range(lo, hi + 1))
    else:
        circuits = args.circuits.split(",")
    jobs = [(c, d) for c in circuits for d in (1, 2, 3)]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = dict(zip(jobs, pool.map(lambda j: race(args.sim, j[0], j[1], args.laps, args.seed), jobs)))

    print("| # | circuit | D | finished | bot best | opp. best | opp. min laps | resets/opp/lap | P |")
    print("|---|---|---|---|---|---|---|---|---|")
    totals = {"races": 0, "finished": 0, "resets": 0, "opplaps": 0}
    for (c, d), j in sorted(results.items(), key=lambda kv: (str(kv[0][0]).zfill(3), kv[0][1])):
        opps = j["opponents"]
        best = [o["best_lap"] for o in opps if o["best_lap"] is not None]
        laps = [o["laps"] for o in opps]
        opp_laps = sum(laps)
        resets = sum(o["resets"] for o in opps)
        per = resets / opp_laps if opp_laps else float("nan")
        totals["races"] += 1
        totals["finished"] += j["finished"]
        totals["resets"] += resets
        totals["opplaps"] += opp_laps
        bot = j["player"]["best_lap"]
        print(f"| {c} | {j['scene']} | {d} | {'yes' if j['finished'] else 'no'} | "
              f"{bot if bot is not None else '-'} | {min(best) if best else '-'} | {min(laps) if laps else '-'} | "
              f"{per:.2f} | {j['player']['position']} |")
    per = totals["resets"] / totals["opplaps"] if totals["opplaps"] else float("nan")
    print(f"\n{totals['finished']}/{totals['races']} finished; {per:.3f} resets per opponent per lap overall")


if __name__ == "__main__":
    main()
