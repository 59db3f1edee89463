#!/usr/bin/env python3
"""Instructions per call of library functions, from a callgrind run of glimwave_bench.

    bench/callgrind_counts.py BENCH [FILTER=FUNCTION ...]

Runs BENCH (the glimwave_bench program) under callgrind once per pair, with the
benchmark filter FILTER, and prints how many instructions one call of FUNCTION took on
average, callees included. Without pairs it measures the library calls the goals of
bench/ name, and says of those with a goal in instructions whether it is met. Figures are host instructions, not time: they do not move with the load
of the machine, so two builds can be compared on a busy one.
"""
import os
import re
import subprocess
import sys
import tempfile

DEFAULT = [
    ("^BM_Point$", "point", 28),
    ("^BM_Getcolor$", "getcolor", 20),
    ("^BM_Line$", "line"),
    ("^BM_LineHorizontal$", "line"),
    ("^BM_CircleOutline25$", "circle"),
    ("^BM_CircleFilled25$", "circle"),
    ("^BM_Cls$", "cls"),
    ("^BM_PaintPage/", "paint"),
    ("^BM_PaintMaze/", "paint"),
    ("^BM_PrintText40$", "print_text"),
    ("^BM_PrintText40Foreground$", "print_text"),
    ("^BM_PutRow320$", "_put_row"),
    ("^BM_PutBlock72x16$", "put_block"),
    ("^BM_GetBlock72x16$", "get_block"),
    ("^BM_PutImage72x16$", "put_image"),
    ("^BM_EraseImage72x16$", "erase_image"),
    ("^BM_GetImage72x16$", "get_image"),
    ("^BM_CopyPage$", "copy_page"),
    ("^BM_SetPalette$", "set_palette"),
    ("^BM_LoadPcxScreen$", "load_pcx_screen"),
    ("^BM_CursorMove$", "_mcursor"),
]


def inclusive_per_call(path, function):
    names = {}
    current = None
    callee = None
    pending_calls = None
    inclusive = 0
    calls = 0
    name_re = re.compile(r"^\((\d+)\)(?: (.*))?$")

    def resolve(field):
        m = name_re.match(field)
        if not m:
            return field
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), m.group(1))

    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                current = resolve(line[3:])
                callee = None
            elif line.startswith("cfn="):
                callee = resolve(line[4:])
            elif line.startswith("calls="):
                pending_calls = int(line[6:].split()[0])
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                parts = line.split()
                cost = int(parts[1]) if len(parts) > 1 else 0
                if pending_calls is not None:
                    if callee == function and current != function:
                        calls += pending_calls
                    if current == function and callee != function:
                        inclusive += cost
                    pending_calls = None
                elif current == function:
                    inclusive += cost
    return calls, inclusive


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    bench = sys.argv[1]
    pairs = [tuple(a.split("=", 1)) for a in sys.argv[2:]] or DEFAULT
    print(f"{'benchmark':32} {'function':18} {'calls':>8} {'instructions per call':>22} {'goal':>10}")
    with tempfile.TemporaryDirectory() as d:
        for flt, fn, *goal in pairs:
            out = os.path.join(d, "cg.out")
            subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, bench,
                            "--benchmark_filter=" + flt, "--benchmark_min_time=0.01"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            calls, incl = inclusive_per_call(out, fn)
            per = incl / calls if calls else 0
            verdict = (("ok <= " if calls and round(per) <= goal[0] else "MISS <= ") + str(goal[0])) if goal else "-"
            print(f"{flt.strip('^$/'):32} {fn:18} {calls:8d} {per:22.0f} {verdict:>10}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
