#!/usr/bin/env python3
"""Prints one table of the scenario cases of every build: for each platform
that a runner reported on and each build, how many cases ran, passed and
failed and how many were skipped, then the reasons of the skipped ones,
grouped by platform. The runners leave their results in each build's
scenario-results folder (scenarios.record_results)."""

import glob
import json
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenarios  # noqa: E402


def main():
    builds = sys.argv[1:] or sorted(glob.glob("build/*/"))
    rows = {}
    reasons = {}
    for build in builds:
        name = os.path.basename(os.path.normpath(build))
        for path in sorted(glob.glob(os.path.join(build, scenarios.RESULTS_FOLDER, "*.json"))):
            with open(path) as handle:
                recorded = json.load(handle)
            platform = recorded["platform"]
            counts = rows.setdefault((platform, name), {"passed": 0, "failed": 0, "skipped": 0})
            for case in recorded["cases"]:
                counts[case["result"]] += 1
                if case["result"] == "skipped":
                    by_reason = reasons.setdefault(platform, {})
                    by_reason[case["reason"]] = by_reason.get(case["reason"], 0) + 1
    if not rows:
        print("No scenario results were found.")
        return 0
    order = {platform: index for index, platform in enumerate(scenarios.PLATFORMS)}

    def rank(platform):
        # The host programs of another processor (host-i686, host-s390x)
        # stand beside the host's own.
        return order.get(platform.split("-", 1)[0] if platform.startswith("host-") else platform, len(order))

    keys = sorted(rows, key=lambda key: (rank(key[0]), key[0], key[1]))
    width = max(len(build) for _, build in keys)
    named = max([len("platform")] + [len(platform) for platform, _ in keys])
    print("Scenario cases")
    print(f"{'platform':<{named}} {'build':<{width}} {'run':>6} {'passed':>7} {'failed':>7} {'skipped':>8}")
    for platform, build in keys:
        counts = rows[platform, build]
        run = counts["passed"] + counts["failed"]
        print(f"{platform:<{named}} {build:<{width}} {run:>6} {counts['passed']:>7} {counts['failed']:>7}"
              f" {counts['skipped']:>8}")
    for platform in sorted(reasons, key=lambda name: (rank(name), name)):
        builds_of = [build for name, build in keys if name == platform]
        if len(builds_of) == 1:
            print(f"\nSkipped on {platform} ({builds_of[0]}), by reason:")
        else:
            print(f"\nSkipped on {platform}, by reason, the cases of its {len(builds_of)} builds"
                  f" ({', '.join(builds_of)}) added up:")
        for reason, count in sorted(reasons[platform].items(), key=lambda item: (-item[1], item[0])):
            print(f"  {count:>5}  {reason}")
    return 1 if any(counts["failed"] for counts in rows.values()) else 0


if __name__ == "__main__":
    # A reader that stops early, as head does, ends the table quietly, as
    # it ends any other program that writes into a pipe.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
