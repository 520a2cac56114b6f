#!/usr/bin/env python3
"""Races every circuit headless at each difficulty and prints a Markdown table.

    tools/race_table.py [--sim build/src/apps/torvex-sim] [--laps 3] [--seed 1] [--jobs N]

Each row: whether the race reached the finish screen, the bot's best lap, the opponents'
best lap, the fewest laps an opponent had done when the bot finished, and resets per
opponent per lap; per circuit also the bot's best lap alone on it (a time trial of the same
length), its pace where no car holds it up.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import tempfile


def run(sim, args):
    with tempfile.TemporaryDirectory() as tmp:
        out = subprocess.run([sim, "race", *args, "--prefs", os.path.join(tmp, "prefs.db"), "--json"],
                             capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def race(sim, circuit, difficulty, laps, seed):
    return run(sim, ["--circuit", str(circuit), "--laps", str(laps), "--difficulty", str(difficulty),
                     "--seed", str(seed)])


def alone(sim, circuit, laps, seed):
    """The bot's best lap with the track to itself, over as many laps as the race."""
    seconds = 130 * (laps + 1)
    return run(sim, ["--circuit", str(circuit), "--type", "2", "--max-seconds", str(seconds), "--seed", str(seed)])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sim", default="build/src/apps/torvex-sim")
    ap.add_argument("--laps", type=int, default=3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--circuits", default="1-29", help="a range like 1-29, or names and numbers, comma-separated")
    ap.add_argument("--wide", action="store_true", help="one row per circuit, the three difficulties side by side")
    args = ap.parse_args()
    if "-" in args.circuits and "," not in args.circuits:
        lo, hi = (int(x) for x in args.circuits.split("-"))
        circuits = list(range(lo, hi + 1))
    else:
        circuits = args.circuits.split(",")
    jobs = [(c, d) for c in circuits for d in (1, 2, 3)]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        # One queue, the longest runs (the bot alone drives twice a race's time) first: no
        # worker waits for the others between the two kinds, and none starts a long run last.
        pending_paces = {c: pool.submit(alone, args.sim, c, args.laps, args.seed) for c in circuits}
        pending = {j: pool.submit(race, args.sim, j[0], j[1], args.laps, args.seed) for j in jobs}
        results = {j: f.result() for j, f in pending.items()}
        paces = {c: f.result()["player"]["best_lap"] for c, f in pending_paces.items()}

    if args.wide:
        print_wide(circuits, results, paces)
    else:
        print_rows(results, paces)
    print(summary(results, paces))


def resets_per_lap(j):
    laps = sum(o["laps"] for o in j["opponents"])
    return sum(o["resets"] for o in j["opponents"]) / laps if laps else float("nan")


def print_wide(circuits, results, paces):
    print("| # | circuit | finished D1/D2/D3 | bot alone | bot best D1/D2/D3 | opp. best D1/D2/D3 | resets/opp/lap D1/D2/D3 |")
    print("|---|---|---|---|---|---|---|")
    for c in sorted(circuits, key=lambda c: str(c).zfill(3)):
        js = [results[(c, d)] for d in (1, 2, 3)]
        fin = "/".join("yes" if j["finished"] else "no" for j in js)
        bot = " / ".join(f"{j['player']['best_lap']:.1f}" if j["player"]["best_lap"] else "-" for j in js)
        opp = " / ".join(f"{opponents_best(j):.1f}" if opponents_best(j) else "-" for j in js)
        per = " / ".join(f"{resets_per_lap(j):.2f}" for j in js)
        print(f"| {c} | {js[0]['scene']} | {fin} | {paces[c]:.1f} | {bot} | {opp} | {per} |")
    races = list(results.values())
    laps = sum(o["laps"] for j in races for o in j["opponents"])
    resets = sum(o["resets"] for j in races for o in j["opponents"])
    print(f"\n{sum(j['finished'] for j in races)}/{len(races)} finished; "
          f"{resets / laps if laps else float('nan'):.3f} resets per opponent per lap overall")


def print_rows(results, paces):
    print("| # | circuit | D | finished | bot best | bot alone | opp. best | opp. min laps | resets/opp/lap | P |")
    print("|---|---|---|---|---|---|---|---|---|---|")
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
              f"{bot if bot is not None else '-'} | {paces[c] if d == 1 else ''} | {min(best) if best else '-'} | "
              f"{min(laps) if laps else '-'} | "
              f"{per:.2f} | {j['player']['position']} |")
    per = totals["resets"] / totals["opplaps"] if totals["opplaps"] else float("nan")
    print(f"\n{totals['finished']}/{totals['races']} finished; {per:.3f} resets per opponent per lap overall")


def opponents_best(j):
    best = [o["best_lap"] for o in j["opponents"] if o["best_lap"] is not None]
    return min(best) if best else None


def summary(results, paces):
    """The goals in one paragraph: short races, the hardest opponents against the bot, and
    whether each difficulty step is faster."""
    circuits = sorted({c for c, _ in results}, key=lambda c: str(c).zfill(3))
    short = [f"{results[(c, d)]['scene']} D{d}" for c in circuits for d in (1, 2, 3)
             if any(o["laps"] < 2 for o in results[(c, d)]["opponents"])]
    ratios, alone_ratios = [], []
    monotone = 0
    for c in circuits:
        bests = [opponents_best(results[(c, d)]) for d in (1, 2, 3)]
        if None not in bests and bests[0] > bests[1] > bests[2]:
            monotone += 1
        bot = results[(c, 3)]["player"]["best_lap"]
        if bot and bests[2]:
            ratios.append(bests[2] / bot)
        if paces.get(c) and bests[2]:
            alone_ratios.append(bests[2] / paces[c])
    within = sum(1 for r in ratios if abs(r - 1) <= 0.05)
    within_alone = sum(1 for r in alone_ratios if abs(r - 1) <= 0.05)
    ratios.sort()
    mean = sum(ratios) / len(ratios) if ratios else float("nan")
    median = ratios[len(ratios) // 2] if ratios else float("nan")
    return (f"opponents under two laps at the bot's finish: {len(short)} ({', '.join(short) or 'none'})\n"
            f"D3 opponents within 5% of the bot: {within}/{len(ratios)}; ratio {ratios[0]:.2f}-{ratios[-1]:.2f}, "
            f"mean {mean:.3f}, median {median:.3f}\n"
            f"D3 opponents within 5% of the bot's pace alone: {within_alone}/{len(alone_ratios)}; ratio "
            f"{min(alone_ratios):.2f}-{max(alone_ratios):.2f}\n"
            f"faster with each difficulty step: {monotone}/{len(circuits)}")


if __name__ == "__main__":
    main()
