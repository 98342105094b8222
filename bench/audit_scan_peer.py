#!/usr/bin/env python3
"""Peer of the installed-plug-in scan for the benchmark: the same walk of the ten plug-in
folders under a Mac root (byte order, hidden entries and links skipped, two plain folders deep,
bundles never entered), the same reads per bundle (Info.plist values, the executable's first
4096 bytes, allocated sizes and the latest modification date of everything inside), and the same
grouping by identifier prefix and name. Prints the number of bundles and of plug-ins."""
import os
import plistlib
import stat
import struct
import sys

FOLDERS = [
    ("Library/Audio/Plug-Ins/Components", ".component"),
    ("Library/Audio/Plug-Ins/VST3", ".vst3"),
    ("Library/Audio/Plug-Ins/VST", ".vst"),
    ("Library/Application Support/Avid/Audio/Plug-Ins", ".aaxplugin"),
    ("Library/Audio/Plug-Ins/CLAP", ".clap"),
]
BUNDLE_EXTENSIONS = {".component", ".vst3", ".vst", ".aaxplugin", ".clap", ".app", ".bundle",
                     ".framework", ".plugin", ".kext", ".dext"}
ARM64, X86_64, X86 = 0x0100000C, 0x01000007, 7


def classify(head):
    if len(head) < 8:
        return "Unknown"
    magic = struct.unpack(">I", head[:4])[0]
    cpus = []
    if magic in (0xCAFEBABE, 0xCAFEBABF):
        count = struct.unpack(">I", head[4:8])[0]
        size = 20 if magic == 0xCAFEBABE else 32
        for i in range(min(count, 64)):
            at = 8 + i * size
            if at + 4 > len(head):
                break
            cpus.append(struct.unpack(">I", head[at:at + 4])[0])
    elif magic in (0xCFFAEDFE, 0xCEFAEDFE):
        cpus.append(struct.unpack("<I", head[4:8])[0])
    elif magic in (0xFEEDFACF, 0xFEEDFACE):
        cpus.append(struct.unpack(">I", head[4:8])[0])
    arm = ARM64 in cpus
    intel = X86_64 in cpus or X86 in cpus
    if arm and intel:
        return "Universal"
    if arm:
        return "Apple Silicon"
    if intel:
        return "Intel-only"
    return "Unknown"


def plist_values(bundle):
    path = os.path.join(bundle, "Contents", "Info.plist")
    try:
        info = os.stat(path)
        if not stat.S_ISREG(info.st_mode) or info.st_size > 8 << 20:
            return {}
        with open(path, "rb") as handle:
            values = plistlib.load(handle)
        return values if isinstance(values, dict) else {}
    except Exception:
        return {}


def architecture(bundle, executable):
    if not isinstance(executable, str):
        return "Unknown"
    path = os.path.join(bundle, "Contents", "MacOS", executable)
    try:
        if not stat.S_ISREG(os.stat(path).st_mode):
            return "Unknown"
        with open(path, "rb") as handle:
            return classify(handle.read(4096))
    except OSError:
        return "Unknown"


def size_and_date(bundle):
    size = 0
    latest = os.lstat(bundle).st_mtime
    pending = [bundle]
    while pending:
        try:
            entries = os.scandir(pending.pop())
        except OSError:
            continue
        with entries:
            for entry in entries:
                try:
                    info = entry.stat(follow_symlinks=False)
                except OSError:
                    continue
                if stat.S_ISREG(info.st_mode):
                    size += info.st_blocks * 512
                elif stat.S_ISDIR(info.st_mode):
                    pending.append(entry.path)
                latest = max(latest, info.st_mtime)
    return size, latest


def read_bundle(path, name):
    values = plist_values(path)
    version = values.get("CFBundleShortVersionString") or values.get("CFBundleVersion")
    bundle_id = values.get("CFBundleIdentifier")
    size, latest = size_and_date(path)
    stem = name.rsplit(".", 1)[0]
    return (stem, bundle_id, version, architecture(path, values.get("CFBundleExecutable")), size,
            latest)


def walk(folder, extension, depth, out):
    try:
        with os.scandir(folder) as listing:
            entries = sorted(listing, key=lambda entry: entry.name.encode())
    except OSError:
        return
    for entry in entries:
        if entry.name.startswith(".") or entry.is_symlink() or not entry.is_dir():
            continue
        dot = entry.name.rfind(".")
        own = entry.name[dot:].lower() if dot > 0 else ""
        if own == extension:
            out.append(read_bundle(entry.path, entry.name))
        elif depth <= 1 and own not in BUNDLE_EXTENSIONS:
            walk(entry.path, extension, depth + 1, out)


def main():
    root, home = sys.argv[1], sys.argv[2]
    bundles = []
    for folder, extension in FOLDERS:
        for base in (root, home):
            walk(os.path.join(base, folder), extension, 0, bundles)
    groups = {}
    for bundle in bundles:
        pieces = [p for p in (bundle[1] or "").lower().split(".") if p]
        prefix = ".".join(pieces[:2]) if len(pieces) >= 2 else (bundle[1] or "").lower()
        groups.setdefault(prefix + "|" + bundle[0].lower(), []).append(bundle)
    print(len(bundles), len(groups))


main()
