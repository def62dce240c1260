#!/usr/bin/python3
"""Lighthouse on the game's page, served here, in Debian's Chromium, headless.

The page's test: on the mobile and the desktop profile, accessibility, best practices and SEO
each score at least 95, and nothing moves in sight as the page loads (no layout shift at all).
Lighthouse's performance score is timed, so it is only printed here; web/bench/lighthouse_bench.py
measures it.

Usage: lighthouse.py PAGE_DIR LIGHTHOUSE    (LIGHTHOUSE: the command that scripts/setup web
                                            installs into build-web/lighthouse/)
"""
import json
import os
import pathlib
import signal
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "web"))
from devtools import chromium, sandbox_flags  # noqa: E402
from serve import serve  # noqa: E402

PROFILES = {"mobile": [], "desktop": ["--preset=desktop"]}
JUDGED = ("accessibility", "best-practices", "seo")
LEAST_SCORE = 0.95
# Chromium asks nothing of the network by itself (there is none here but this machine's), and
# gives up on the page well before the run's own limit.
CHROME_FLAGS = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"]
LOAD_WAIT_MS = 20000
RUN_SECONDS = 120


def run(lighthouse, url, profile, categories):
    """Lighthouse's report on `url` for `profile` (a key of PROFILES), as a dict."""
    flags = CHROME_FLAGS + sandbox_flags()
    command = [lighthouse, url, *PROFILES[profile], "--quiet", "--output=json",
               "--output-path=stdout", f"--only-categories={','.join(categories)}",
               f"--max-wait-for-load={LOAD_WAIT_MS}", "--chrome-flags=" + " ".join(flags)]
    # Its own process group, so that a run past its time ends with the browser it started.
    process = subprocess.Popen(command, stdout=subprocess.PIPE, start_new_session=True,
                               env={**os.environ, "CHROME_PATH": chromium()})
    try:
        out, _ = process.communicate(timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        raise AssertionError(f"lighthouse ({profile}) took over {RUN_SECONDS} s")
    if process.returncode != 0:
        raise AssertionError(f"lighthouse ({profile}) failed with exit code {process.returncode}")
    report = json.loads(out)
    if report.get("runtimeError"):
        raise AssertionError(f"lighthouse ({profile}): {report['runtimeError']}")
    return report


def score(report, category):
    return round(report["categories"][category]["score"] * 100)


def failing_audits(report, category):
    """The audits that cost `category` points, as 'id (score)'."""
    audits = report["audits"]
    return [f"{ref['id']} ({audits[ref['id']]['score']})"
            for ref in report["categories"][category]["auditRefs"]
            if ref["weight"] > 0 and (audits[ref["id"]]["score"] or 0) < 1]


def main():
    page, lighthouse = pathlib.Path(sys.argv[1]), sys.argv[2]
    server = serve(page)
    url = f"http://127.0.0.1:{server.server_port}/"
    wrong = []
    try:
        for profile in PROFILES:
            report = run(lighthouse, url, profile, ("performance",) + JUDGED)
            shift = report["audits"]["cumulative-layout-shift"]["numericValue"]
            print(f"lighthouse {profile}: "
                  + ", ".join(f"{c} {score(report, c)}" for c in JUDGED)
                  + f", layout shift {shift:g}; performance {score(report, 'performance')}"
                  " (timed: the benchmark's figure)")
            for category in JUDGED:
                if report["categories"][category]["score"] < LEAST_SCORE:
                    wrong.append(f"{profile} {category} {score(report, category)}: "
                                 + ", ".join(failing_audits(report, category)))
            if shift != 0:
                wrong.append(f"{profile}: the page moves as it loads (layout shift {shift:g})")
    finally:
        server.shutdown()
    assert not wrong, "; ".join(wrong)
    print("lighthouse test passed")


if __name__ == "__main__":
    main()
