#!/usr/bin/env python3
"""Fails when a file includes a project header from a folder its target does not link.

The targets, their folders, their sources and what each links (directly or through others) come from
CMake's file API reply in the build directory, so the check follows the CMake files as they are. A
folder is one library target (executables in it link that library); a header belongs to the library of
its nearest folder with a CMakeLists.txt (a fixture header in a folder of one test program, to that
program). Two rules on top: platform/ includes no header from outside
platform/, and headers under tests/ and bench/ (fixtures) serve the test and benchmark targets only.

usage: layer_check.py --build BUILD_DIR [--source SOURCE_DIR]
"""
import argparse
import glob
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SUPPORT = ("tests/", "bench/")  # shared fixtures of the test and benchmark programs


def load_targets(build):
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        sys.exit(f"layers: no CMake file API reply in {reply}; configure the build again (scripts/build)")
    index = json.load(open(indexes[-1]))
    model = next(o for o in index["objects"] if o["kind"] == "codemodel")
    config = json.load(open(os.path.join(reply, model["jsonFile"])))["configurations"][0]
    names = {t["id"]: t["name"] for t in config["targets"]}
    targets = {}
    for entry in config["targets"]:
        t = json.load(open(os.path.join(reply, entry["jsonFile"])))
        if t["type"] == "UTILITY":
            continue
        targets[t["name"]] = {
            "type": t["type"],
            "folder": os.path.normpath(t["paths"]["source"]),
            "sources": [os.path.normpath(s["path"]) for s in t.get("sources", []) if not s.get("isGenerated")],
            "links": {names[d["id"]] for d in t.get("dependencies", [])},
        }
    return targets


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    targets = load_targets(args.build)

    faults = []
    # The library of each folder; a folder with two libraries breaks the rule that a folder is a target.
    library = {}
    for name, t in sorted(targets.items()):
        if t["type"].endswith("_LIBRARY") or t["type"] == "OBJECT_LIBRARY":
            if t["folder"] in library:
                faults.append(f"{t['folder']}: two library targets, {library[t['folder']]} and {name}")
            library.setdefault(t["folder"], name)
    owner_of_source = {}
    for name, t in targets.items():
        for s in t["sources"]:
            owner_of_source.setdefault(s, name)
    # A header in a folder of programs only (a test fixture) is checked against that folder's one program.
    programs = {}
    for name, t in targets.items():
        programs.setdefault(t["folder"], []).append(name)
    program_of_folder = {f: n[0] for f, n in programs.items() if len(n) == 1 and f not in library}

    def folder_library(path):
        folder = os.path.dirname(path)
        while folder and folder not in library:
            if os.path.exists(os.path.join(source, folder, "CMakeLists.txt")):
                return None  # a folder with a CMakeLists.txt but no library: nothing may include from it
            folder = os.path.dirname(folder)
        return library.get(folder)

    files = []
    for top in sorted(os.listdir(source)):
        if top.startswith(".") or top.startswith("build") or not os.path.isdir(os.path.join(source, top)):
            continue
        for dirpath, _, names in os.walk(os.path.join(source, top)):
            files += [os.path.relpath(os.path.join(dirpath, n), source) for n in names if n.endswith((".h", ".cpp"))]

    checked = 0
    for path in sorted(files):
        target = owner_of_source.get(path) or folder_library(path) or program_of_folder.get(os.path.dirname(path))
        if target is None:
            continue
        checked += 1
        allowed = targets[target]["links"] | {target}
        for number, line in enumerate(open(os.path.join(source, path), encoding="utf-8"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            spec = m.group(1)
            local = os.path.normpath(os.path.join(os.path.dirname(path), spec))
            included = local if os.path.exists(os.path.join(source, local)) else os.path.normpath(spec)
            if not os.path.exists(os.path.join(source, included)):
                continue  # not a project header
            where = f"{path}:{number}"
            if path.startswith("platform/") and not included.startswith("platform/"):
                faults.append(f"{where}: platform/ includes the game header {included}")
                continue
            if included.startswith(SUPPORT):
                if not path.startswith(SUPPORT):
                    faults.append(f"{where}: includes the test or benchmark header {included}")
                continue
            needed = folder_library(included)
            if needed is None:
                faults.append(f"{where}: includes {included}, which belongs to no library target")
            elif needed not in allowed:
                faults.append(
                    f"{where}: includes {included} from {os.path.dirname(included)}, "
                    f"whose target {needed} the target {target} does not link")

    for fault in faults:
        print(f"layers: {fault}")
    if faults:
        print(f"layers: {len(faults)} faults in {checked} files")
        return 1
    print(f"layers: {checked} files of {len(targets)} targets OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
