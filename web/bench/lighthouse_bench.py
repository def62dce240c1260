#!/usr/bin/python3
"""Lighthouse's performance score of the game's page (./scripts/web bench).

Lighthouse times the page's load (on the mobile profile under its simulated slow 4G and slowed
processor), so its score varies from run to run: each profile is scored RUNS times and its
median taken. Prints each profile's median and then `figure web_lighthouse_performance N`, the
lower of the two (the goal is at least 95 on both).

Usage: lighthouse_bench.py PAGE_DIR LIGHTHOUSE
"""
import pathlib
import statistics
import sys

sys.path[:0] = [str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "web"),
                str(pathlib.Path(__file__).resolve().parents[1])]
from lighthouse import PROFILES, run, score  # noqa: E402
from serve import serve  # noqa: E402

RUNS = 3
METRICS = ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
           "speed-index")


def main():
    page, lighthouse = pathlib.Path(sys.argv[1]), sys.argv[2]
    server = serve(page)
    url = f"http://127.0.0.1:{server.server_port}/"
    medians = {}
    try:
        for profile in PROFILES:
            scores = []
            for _ in range(RUNS):
                report = run(lighthouse, url, profile, ("performance",))
                scores.append(score(report, "performance"))
                audits = report["audits"]
                print(f"web: lighthouse {profile}, performance {scores[-1]}: " + ", ".join(
                    f"{name} {audits[name]['numericValue']:.0f} ms" for name in METRICS))
            medians[profile] = statistics.median(scores)
    finally:
        server.shutdown()
    print("web: lighthouse performance, the median of "
          f"{RUNS}: " + ", ".join(f"{profile} {value:g}" for profile, value in medians.items()))
    print(f"figure web_lighthouse_performance {min(medians.values()):g}")


if __name__ == "__main__":
    main()
