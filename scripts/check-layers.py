#!/usr/bin/env python3
"""Fails when a source file includes a header its folder's layer may not reach.

The layers, lowest first: screen/; fonts/ and image_output/ on screen/screen.h;
app/ on fonts/, image_output/ and screen/screen.h. Tools, tests, benchmarks and
fuzz targets stand above them and may add screen/testing.h; only screen/ itself
includes the layer's private headers.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCES = ("*.cpp", "*.h", "*.inc")
PUBLIC_SCREEN = {"screen/screen.h"}
TESTING_SCREEN = PUBLIC_SCREEN | {"screen/testing.h"}
EVERY_HIGHER = {"app", "fonts", "image_output"}

# Folder -> (folders it may include from, screen headers it may include).
LAYERS = {
    "screen": ({"screen"}, None),
    "fonts": ({"fonts"}, PUBLIC_SCREEN),
    "image_output": ({"image_output"}, PUBLIC_SCREEN),
    "app": ({"app", "fonts", "image_output"}, PUBLIC_SCREEN),
    "tools": ({"tools"} | EVERY_HIGHER, TESTING_SCREEN),
    "bench": ({"bench", "tests"} | EVERY_HIGHER, TESTING_SCREEN),
    "fuzz": ({"fuzz"} | EVERY_HIGHER, TESTING_SCREEN),
    "tests": ({"tests", "tools"} | EVERY_HIGHER, TESTING_SCREEN),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def resolve(source, name):
    """The included file as a path from the root: beside the source first, then as the
    build's include folders give it (the root, and tools/ for the frame generator's header)."""
    for base in (source.parent, ROOT, ROOT / "tools"):
        candidate = (base / name).resolve()
        if candidate.is_file():
            try:
                return candidate.relative_to(ROOT).as_posix()
            except ValueError:
                return None
    return None


def violations(root=ROOT):
    found = []
    for folder, (folders, screen_headers) in LAYERS.items():
        for pattern in SOURCES:
            for source in sorted((root / folder).rglob(pattern)):
                text = source.read_text(encoding="utf-8", errors="replace")
                for name in INCLUDE.findall(text):
                    where = source.relative_to(root).as_posix()
                    target = resolve(source, name)
                    if target is None:
                        found.append(f'{where}: "{name}" is no file of the repository')
                        continue
                    layer = target.split("/", 1)[0]
                    if layer == "screen" and folder != "screen":
                        if target not in screen_headers:
                            found.append(f'{where}: "{name}" is private to the screen layer')
                    elif layer not in folders and layer != "screen":
                        found.append(f'{where}: "{name}" belongs to {layer}/, which {folder}/ stands below')
    return found


def main():
    found = violations()
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"FAIL: {len(found)} include(s) against the layers", file=sys.stderr)
        return 1
    print("ok: every include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
