#!/usr/bin/env python3
"""After `make test`: how many tests were skipped and why, from CTest's JUnit
file. A GoogleTest case gives its GTEST_SKIP message, a script the last line
it printed before its skip status. Prints nothing when nothing was skipped."""
import sys
import xml.etree.ElementTree as ET


def reason(case):
    out = case.findtext("system-out") or ""
    lines = [l.strip() for l in out.splitlines()]
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1]:
            return lines[i + 1]
    said = [l for l in lines if l and not l.startswith("[")]
    if said:
        return said[-1]
    skipped = case.find("skipped")
    return skipped.get("message", "no reason given") if skipped is not None else "no reason given"


def main(path):
    try:
        cases = ET.parse(path).getroot().iter("testcase")
    except (OSError, ET.ParseError):
        return 0
    why = {}
    for case in cases:
        if case.get("status") == "notrun" and case.find("skipped") is not None:
            why.setdefault(reason(case), []).append(case.get("name"))
    total = sum(len(v) for v in why.values())
    if total:
        print(f"{total} test{'s' if total != 1 else ''} skipped:")
        for text, names in sorted(why.items(), key=lambda kv: -len(kv[1])):
            print(f"  {len(names)} because {text}: {', '.join(names)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
