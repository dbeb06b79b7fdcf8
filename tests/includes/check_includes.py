#!/usr/bin/env python3
"""Every source file compiles as a unit of its own, and every header compiles with nothing before it.

The test builds join their files into unity units, where one file's includes serve the next: a file that lacks an
include still builds there and fails in every user's build. This check parses each file alone instead.

Usage: check_includes.py TEST_BUILD_DIR PLAIN_BUILD_DIR
  PLAIN_BUILD_DIR: a built tree without unity units (the app preset): its files were compiled alone already, and
  the first header each of them includes was compiled with nothing before it.
  TEST_BUILD_DIR: a built tree of the test presets: each of its files the plain tree does not compile is parsed
  alone with its target's flags (its tests, benchmarks and test helpers), and every header of the project that no
  file includes first is parsed alone.
"""

import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from functools import cache

IMPLICIT_HEADER = "/usr/include/stdc-predef.h"
UNITY_MEMBER = re.compile(r'^#include "(.+)"$', re.MULTILINE)
ERROR_LINES = 25
GUARD_ADVICE = "Multiple include guards may be useful for:"
# Asked once per path: every unit opens the same few thousand files.
realpath = cache(os.path.realpath)


def tracked_files(source_dir):
    listing = subprocess.run(["git", "-C", source_dir, "ls-files", "-z"], check=True, capture_output=True).stdout
    return {os.path.join(source_dir, name) for name in listing.decode().split("\0") if name}


def compile_entries(build_dir):
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        return json.load(f)


def object_deps(build_dir):
    """Each object of a Ninja tree with the files its compile opened, in the order the compiler opened them."""
    listing = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], check=True, capture_output=True,
                             text=True).stdout
    deps = {}
    current = None
    for line in listing.splitlines():
        if line and not line[0].isspace():
            current = deps.setdefault(line.split(":", 1)[0], [])
        elif line.strip() and current is not None:
            current.append(line.strip())
    return deps


def first_header(opened):
    """The file a source includes first: opened right after the source itself."""
    headers = [path for path in opened[1:] if path != IMPLICIT_HEADER]
    return realpath(headers[0]) if headers else None


def command_args(entry):
    return shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])


def alone_command(entry, source):
    """The entry's compile command made to parse `source` alone, telling the headers it opens."""
    kept = []
    skip = False
    for arg in command_args(entry):
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg not in ("-c", "-MD", "-MMD") and arg != entry["file"]:
            kept.append(arg)
    return kept[:1] + ["-fsyntax-only", "-H"] + kept[1:] + [source]


def member_files(entry):
    """The files one compile entry stands for: a unity unit's members, or the file itself."""
    if "/Unity/unity_" not in entry["file"]:
        return [entry["file"]]
    with open(entry["file"]) as f:
        return UNITY_MEMBER.findall(f.read())


def parse_alone(job):
    source, command, directory = job
    run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    # -H ends with advice on include guards, which is not ours to act on.
    told = run.stderr.split(GUARD_ADVICE, 1)[0].splitlines()
    first = next((line[2:] for line in told if line.startswith(". ")), None)
    errors = [line for line in told if not re.match(r"^\.+ ", line)]
    return source, run.returncode, first, errors


def header_probe(probe_dir, source_dir, header):
    probe = os.path.join(probe_dir, os.path.relpath(header, source_dir).replace("/", "__") + ".cc")
    with open(probe, "w") as f:
        f.write(f'#include "{header}"\n')
    return probe


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    test_dir, plain_dir = (os.path.realpath(d) for d in sys.argv[1:])
    source_dir = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
    ours = tracked_files(source_dir)

    compiled_alone = {realpath(e["file"]) for e in compile_entries(plain_dir)}
    proven_headers = {first_header(opened) for opened in object_deps(plain_dir).values()}

    test_entries = compile_entries(test_dir)
    jobs = []
    for entry in test_entries:
        for source in member_files(entry):
            source = realpath(source)
            if source in ours and source not in compiled_alone:
                jobs.append((source, alone_command(entry, source), entry["directory"]))

    # A header no file includes first is parsed alone, with the flags of a unit that includes it.
    entry_of_object = {}
    for entry in test_entries:
        args = command_args(entry)
        if "-o" in args:
            entry_of_object[args[args.index("-o") + 1]] = entry
    includer_of = {}
    for obj, opened in object_deps(test_dir).items():
        if obj in entry_of_object:
            for path in opened:
                includer_of.setdefault(realpath(path), entry_of_object[obj])
    failures = []
    with ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        for source, status, first, errors in pool.map(parse_alone, jobs):
            if status != 0:
                failures.append((source, errors))
            elif first:
                proven_headers.add(realpath(first))

        probe_dir = os.path.join(test_dir, "includes-check")
        os.makedirs(probe_dir, exist_ok=True)
        header_jobs = []
        unused = []
        for header in sorted(h for h in ours if h.endswith(".h") and h not in proven_headers):
            includer = includer_of.get(header)
            if includer is None:
                unused.append(header)
                continue
            probe = header_probe(probe_dir, source_dir, header)
            header_jobs.append((header, alone_command(includer, probe), includer["directory"]))
        for source, status, _, errors in pool.map(parse_alone, header_jobs):
            if status != 0:
                failures.append((source, errors))

    for source, errors in failures:
        print(f"FAILED alone: {os.path.relpath(source, source_dir)}")
        print("\n".join(errors[:ERROR_LINES]))
    for header in unused:
        print(f"FAILED: {os.path.relpath(header, source_dir)} is included by no file of the build")
    checked = len(jobs) + len(header_jobs)
    print(f"{checked} files parsed alone beside the {len(compiled_alone)} the plain build compiled; "
          f"{len(failures) + len(unused)} failed")
    return 1 if failures or unused else 0


if __name__ == "__main__":
    sys.exit(main())
