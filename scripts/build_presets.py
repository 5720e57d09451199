# SPDX-License-Identifier: MIT
"""The build directories as CMakePresets.json names them, for the scripts written in Python."""

import json
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def binary_dir(preset):
    """The build directory of a configure preset (its own binaryDir, or the one it inherits)."""
    with open(os.path.join(ROOT, "CMakePresets.json"), encoding="utf-8") as presets:
        configure = {entry["name"]: entry for entry in json.load(presets)["configurePresets"]}
    entry = configure[preset]
    while "binaryDir" not in entry:
        entry = configure[entry["inherits"]]
    return entry["binaryDir"].replace("${sourceDir}", ROOT)


def build(preset, target):
    """Brings a preset's build of one target up to date, as scripts/demo does; its directory."""
    subprocess.run(["cmake", "--preset", preset], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", preset, f"-j{len(os.sched_getaffinity(0))}", "--target", target],
                   cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    return binary_dir(preset)
