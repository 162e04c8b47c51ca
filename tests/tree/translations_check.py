#!/usr/bin/env python3
"""Checks the translations against the sources: lupdate run on a copy of each .ts file finds no text
new, changed or gone (no "unfinished", "vanished" or "obsolete" entry), and every translation keeps
its source's placeholders (%1, %s, ...) and, where the source has one, a single accelerator "&"."""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

PLACEHOLDER = re.compile(r"%(?:\d|s|n)")


def Accelerators(text):
    return len(re.findall(r"&(?!&)", text.replace("&&", "")))


def Problems(ts_file):
    problems = []
    for context in ET.parse(ts_file).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            where = f"{ts_file.name}: {name}: {source!r}"
            kind = translation.get("type") if translation is not None else "missing"
            if kind:
                problems.append(f"{where} is {kind}")
                continue
            text = translation.text or ""
            if not text:
                problems.append(f"{where} has an empty translation")
            if sorted(PLACEHOLDER.findall(source)) != sorted(PLACEHOLDER.findall(text)):
                problems.append(f"{where}: placeholders differ in {text!r}")
            if Accelerators(source) == 1 and Accelerators(text) != 1:
                problems.append(f"{where}: no single accelerator in {text!r}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--root", required=True, type=Path)
    parser.add_argument("options", nargs="*", help="lupdate's options as the build passes them")
    args = parser.parse_args()
    ts_files = sorted((args.root / "translations").glob("mosvik_*.ts"))
    if not ts_files:
        print("no translations found", file=sys.stderr)
        return 1
    sources = [str(args.root / "src" / part) for part in ("game", "ui", "mosvik", "player")]
    problems = []
    with tempfile.TemporaryDirectory() as work:
        for ts_file in ts_files:
            copy = Path(work) / ts_file.name
            shutil.copyfile(ts_file, copy)
            # Texts gone from the sources are kept, marked vanished, so that they are seen.
            options = [option for option in args.options if option != "-no-obsolete"]
            subprocess.run([args.lupdate, "-silent", "-I", str(args.root / "src"), *options, *sources,
                            "-ts", str(copy)], check=True)
            problems += Problems(copy)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
