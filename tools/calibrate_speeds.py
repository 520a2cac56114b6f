#!/usr/bin/env python3
"""Scales each circuit's stored node speeds so that the hardest opponents lap about as fast as
the driving bot, and writes them back into data/circuits/.

    tools/calibrate_speeds.py [--sim build/src/apps/torvex-sim] [--circuits 1-29] [--target 1.01]

The bot's pace on a circuit is its best lap alone on it (a time trial): in a race it may sit
behind a car it cannot pass, and its best lap there would say more about that car than about
itself. For each circuit it races three laps at difficulty 3 with the speeds scaled by each of
a row of factors, once per seed, and keeps the factor whose races bring the opponents' best
lap over the bot's pace nearest the target on average, among those where the opponents rarely
need a reset in any of them (too fast, they leave the road, so the ratio does not fall
steadily with the factor).
Easier difficulties ride on the same list (they add less), so they stay slower by their own
allowance. Circuits whose speeds are built into the game (Saudi, Imola, Miami) are left alone.
Run tools/race_table.py afterwards to see the whole table.
"""
import argparse
import concurrent.futures
import json
import os
import re

from race_table import opponents_best, resets_per_lap, run

BUILT_IN = {"Saudi", "Imola", "Miami"}


def circuit_files(root):
    folder = os.path.join(root, "data", "circuits")
    files = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                data = json.load(f)
            files[data["number"]] = (os.path.join(folder, name), data)
    return files


def write_speeds(path, speeds):
    # Only the one line changes, so the rest of the file stays as the fitting tool wrote it.
    with open(path, encoding="utf-8") as f:
        text = f.read()
    line = '"node_speeds": [' + ", ".join(str(v) for v in speeds) + "]"
    text, count = re.subn(r'"node_speeds": \[[^\]]*\]', line, text)
    if count != 1:
        raise SystemExit(f"{path}: no node_speeds line")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def scaled(base, factor):
    return [max(1, int(round(v * factor))) for v in base]


def pace(sim, number, seed):
    """(s) the bot's best lap alone on the circuit, over three flying laps and the out-lap."""
    j = run(sim, ["--circuit", str(number), "--type", "2", "--max-seconds", "400", "--seed", str(seed)])
    return j["player"]["best_lap"]


def race(sim, number, seed, bot):
    """(opponents' best lap / the bot's pace, resets per opponent per lap) of one race."""
    j = run(sim, ["--circuit", str(number), "--laps", "3", "--difficulty", "3", "--seed", str(seed)])
    best = opponents_best(j)
    if not best or not bot or not sum(o["laps"] for o in j["opponents"]):
        return None, None
    return best / bot, resets_per_lap(j)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sim", default="build/src/apps/torvex-sim")
    ap.add_argument("--circuits", default="1-29")
    ap.add_argument("--target", type=float, default=1.01, help="opponents' best lap over the bot's pace")
    ap.add_argument("--factors", default="0.94,0.97,1.0,1.02,1.04,1.06,1.08,1.10,1.12")
    ap.add_argument("--max-resets", type=float, default=0.25, help="per opponent per lap")
    ap.add_argument("--seeds", default="1,2", help="each factor is raced with each of these seeds")
    args = ap.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    lo, hi = (int(x) for x in args.circuits.split("-"))
    files = {n: v for n, v in circuit_files(root).items() if lo <= n <= hi and v[1]["scene"] not in BUILT_IN}

    factors = [float(f) for f in args.factors.split(",")]
    bases = {n: list(data["node_speeds"]) for n, (_, data) in files.items()}
    seeds = [int(x) for x in args.seeds.split(",")]
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        paces = dict(zip(files, pool.map(lambda n: pace(args.sim, n, seeds[0]), files)))

    # One factor at a time for every circuit at once: each race reads its circuit's file as
    # it starts, so a file is rewritten only between rounds.
    results = {n: [] for n in files}
    for factor in factors:
        for n, (path, _) in files.items():
            write_speeds(path, scaled(bases[n], factor))
        jobs = [(n, seed) for n in files for seed in seeds]
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            raced = dict(zip(jobs, pool.map(lambda j: race(args.sim, j[0], j[1], paces[j[0]]), jobs)))
        # The seeds' mean ratio, and their worst resets: a factor must hold in every race.
        for n in files:
            runs = [raced[(n, seed)] for seed in seeds]
            if any(ratio is None for ratio, _ in runs):
                continue
            results[n].append((factor, sum(r for r, _ in runs) / len(runs), max(x for _, x in runs)))

    def pick(n):
        fit = [r for r in results[n] if r[2] <= args.max_resets] or results[n]
        return min(fit, key=lambda r: (abs(r[1] - args.target), r[0])) if fit else (1.0, None, None)

    for n, (path, data) in sorted(files.items()):
        factor, ratio, resets = pick(n)
        write_speeds(path, scaled(bases[n], factor))
        shown = f"{ratio:.3f}, resets {resets:.2f}" if ratio is not None else "-"
        print(f"{n:2d} {data['scene']:14s} bot {paces[n]:.3f}  factor {factor:.2f}  opponents/bot {shown}")


if __name__ == "__main__":
    main()
