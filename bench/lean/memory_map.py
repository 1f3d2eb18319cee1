#!/usr/bin/env python3
"""Where a process's resident memory goes: its /proc/PID/smaps summed by what each mapping holds,
as a Markdown table (MiB resident, MiB proportional, MiB private dirty), largest first.

Usage: memory_map.py PID [PROGRAM]   (PROGRAM: the executable, to tell libmpv's libraries from its own;
libmpv's are those a Qt Widgets program and the program itself would not load without it)
"""
import os
import re
import subprocess
import sys


def closure(path):
    """The real paths of the shared libraries `path` loads."""
    try:
        out = subprocess.run(["ldd", path], capture_output=True, text=True, check=False).stdout
    except OSError:
        return set()
    return {os.path.realpath(m.group(1)) for m in re.finditer(r"=> (/\S+)", out)}


def mappings(pid):
    """(path or pseudo name, {field: KiB}) for each mapping of the process."""
    current = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            head = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$", line)
            if head:
                if current:
                    yield current
                current = (head.group(1).strip(), {})
            elif current and line.endswith(" kB\n"):
                key, value = line.split(":")
                current[1][key] = int(value.split()[0])
    if current:
        yield current


def kind(path, own, mpv_only):
    if path == "[heap]":
        return "heap (main malloc arena)"
    if path == "":
        return "anonymous (other malloc arenas, thread stacks, buffers)"
    if path.startswith("["):
        return "main stack and kernel pages"
    real = os.path.realpath(path) if path.startswith("/") else path
    name = os.path.basename(real)
    if re.search(r"\.(ttf|otf|ttc)$", name):
        return "fonts"
    if name.startswith("libicudata"):
        return "ICU data"
    if "/plugins/" in real:
        return "Qt plugins"
    if name.startswith("libQt6"):
        return "Qt libraries"
    if name.startswith("libicu"):
        return "ICU code"
    if real in mpv_only or name.startswith("libmpv"):
        return "libmpv and the libraries only it loads"
    if path.startswith("/memfd:") or path.startswith("/SYSV") or "(deleted)" in path or path.startswith("/dev/"):
        return "shared memory (X, pulse)"
    if real == own:
        return "the program"
    if ".so" in name:
        return "other shared libraries (libc, X, TagLib, SQLite…)"
    return "other files (" + ("locale archive" if "locale" in real else "caches, databases") + ")"


def main():
    pid = sys.argv[1]
    own = os.path.realpath(sys.argv[2]) if len(sys.argv) > 2 else os.path.realpath(f"/proc/{pid}/exe")
    mapped = {p for p, _ in mappings(pid)}
    mpv = next((m for m in mapped if "libmpv.so" in m), None)
    widgets = next((m for m in mapped if "libQt6Widgets.so" in m), None)
    # What a Qt Widgets program loads anyway, and the program's own libraries unless it links libmpv.
    base = closure(widgets) if widgets else set()
    own_libraries = closure(own)
    if not any("libmpv.so" in lib for lib in own_libraries):
        base |= own_libraries
    mpv_only = (closure(os.path.realpath(mpv)) - base) if mpv else set()
    totals = {}
    biggest = {}
    for path, fields in mappings(pid):
        group = kind(path, own, mpv_only)
        row = totals.setdefault(group, [0, 0, 0])
        row[0] += fields.get("Rss", 0)
        row[1] += fields.get("Pss", 0)
        row[2] += fields.get("Private_Dirty", 0)
        if path.startswith("/"):
            biggest[path] = biggest.get(path, 0) + fields.get("Rss", 0)
    mib = lambda kib: f"{kib / 1024:.1f}"
    rss = sum(r[0] for r in totals.values())
    print(f"| what | resident MiB | proportional MiB | private dirty MiB |")
    print(f"|---|---:|---:|---:|")
    for group, (r, p, d) in sorted(totals.items(), key=lambda item: -item[1][0]):
        print(f"| {group} | {mib(r)} | {mib(p)} | {mib(d)} |")
    print(f"| **total** | **{mib(rss)}** | **{mib(sum(r[1] for r in totals.values()))}** | "
          f"**{mib(sum(r[2] for r in totals.values()))}** |")
    print("\nlargest files:")
    for path, r in sorted(biggest.items(), key=lambda item: -item[1])[:25]:
        print(f"  {mib(r):>6} MiB  {path}")


if __name__ == "__main__":
    main()
