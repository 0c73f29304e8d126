#!/usr/bin/env python3
"""Checks the unpacked .deb: every file a desktop package ships, icons of the right sizes,
reproducible gzip members, one version everywhere, and manuals that cover the options and
settings keys the programs know.

usage: check_contents.py ROOT CONTROL_DIR VERSION APP_ID SOURCE_DIR MODULE_FROM_BIN
"""
import gzip
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib
from pathlib import Path

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
failures = []


def fail(message):
    failures.append(message)


def png_pixels(path):
    """(width, height, RGBA rows) of an 8-bit RGBA PNG; None if it is not one."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        return None
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 0xFF
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def check_icons(root, icon_name):
    for size in ICON_SIZES:
        path = root / f"usr/share/icons/hicolor/{size}x{size}/apps/{icon_name}.png"
        if not path.is_file():
            fail(f"missing icon {path.relative_to(root)}")
            continue
        image = png_pixels(path)
        if image is None:
            fail(f"{path.name} at {size}: not an 8-bit RGBA PNG")
            continue
        width, height, rows = image
        if (width, height) != (size, size):
            fail(f"icon in {size}x{size} is {width}x{height}")
        opaque = sum(1 for row in rows for i in range(3, len(row), 4) if row[i] == 255)
        if opaque < size * size // 2:
            fail(f"icon {size}x{size} is mostly transparent ({opaque} opaque pixels)")
    svg = root / f"usr/share/icons/hicolor/scalable/apps/{icon_name}.svg"
    if not svg.is_file():
        fail(f"missing icon {svg.relative_to(root)}")
    elif ET.parse(svg).getroot().tag != "{http://www.w3.org/2000/svg}svg":
        fail(f"{svg.name} is not an SVG document")


def check_gzip_members(root):
    for path in sorted(root.rglob("*.gz")):
        header = path.read_bytes()[:10]
        flags, mtime, extra = header[3], struct.unpack("<I", header[4:8])[0], header[8]
        rel = path.relative_to(root)
        if flags & 0x08 or mtime != 0:
            fail(f"{rel}: gzip header keeps a file name or a time stamp (use gzip -n)")
        if extra != 2:
            fail(f"{rel}: not compressed at the best level (gzip -9)")


def desktop_entry(path):
    entry = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            entry[key.strip()] = value.strip()
    return entry


def man_items(text):
    """The words of every .TP item heading, with roff escapes of the minus sign removed."""
    lines = text.replace("\\-", "-").splitlines()
    items = set()
    for i, line in enumerate(lines[:-1]):
        if line.startswith(".TP"):
            items.update(re.findall(r"[A-Za-z0-9-]+", lines[i + 1]))
    return items


def needed(path):
    """The shared libraries an ELF file names (readelf -d)."""
    out = subprocess.run(["readelf", "-d", str(path)], capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\).*\[(.+)\]", out)


def check_fetch_split(root, depends):
    """libcurl and libxml2 serve the companion only: the window fetches through it."""
    for path in root.rglob("libpellory-feed*"):
        fail(f"the package still ships a feed module: {path.relative_to(root)}")
    for lib in needed(root / "usr/bin/pellory"):
        if lib.startswith(("libcurl", "libxml2")):
            fail(f"usr/bin/pellory loads {lib}")
    names = needed(root / "usr/bin/pellory-cli")
    for lib in ("libcurl", "libxml2"):
        if not any(n.startswith(lib) for n in names):
            fail(f"usr/bin/pellory-cli does not name {lib}")
    for package in ("libcurl4", "libxml2"):
        if not re.search(r"(^|[ ,])" + package + r"( |,|$)", depends):
            fail(f"Depends lacks {package}: {depends!r}")


def check_icu(root, depends):
    """Both programs read CLDR's numeric dates through ICU; shlibdeps must name its package."""
    for program in ("pellory", "pellory-cli"):
        if not any(n.startswith("libicui18n") for n in needed(root / "usr/bin" / program)):
            fail(f"usr/bin/{program} does not name libicui18n")
    if not re.search(r"(^|[ ,])libicu\d+( |,|$)", depends):
        fail(f"Depends lacks libicu: {depends!r}")


def main():
    root, control, version, app_id, source = sys.argv[1:6]
    root, control, source = Path(root), Path(control), Path(source)
    doc = root / "usr/share/doc/pellory"

    fields = dict(re.findall(r"^([A-Za-z-]+): (.*)$", (control / "control").read_text(), re.M))
    if fields.get("Version") != version:
        fail(f"control Version {fields.get('Version')!r}, expected {version!r}")

    expected = [
        "usr/bin/pellory", "usr/bin/pellory-cli",
        "usr/share/man/man1/pellory.1.gz", "usr/share/man/man1/pellory-cli.1.gz",
        f"usr/share/applications/{app_id}.desktop", f"usr/share/metainfo/{app_id}.metainfo.xml",
        "usr/share/doc/pellory/copyright", "usr/share/doc/pellory/changelog.gz",
    ]
    for rel in expected:
        if not (root / rel).is_file():
            fail(f"missing {rel}")
    if failures:
        return
    check_fetch_split(root, fields.get("Depends", ""))
    check_icu(root, fields.get("Depends", ""))

    entry = desktop_entry(root / f"usr/share/applications/{app_id}.desktop")
    if not (root / "usr/bin" / entry.get("Exec", "").split(" ")[0]).is_file():
        fail(f"desktop entry runs {entry.get('Exec')!r}, which the package does not hold")
    check_icons(root, entry.get("Icon", ""))
    # Docks tie the window to its entry by the class part of its WM_CLASS, which Qt takes from
    # the application's name.
    if entry.get("StartupWMClass") != "Pellory":
        fail(f"desktop entry StartupWMClass {entry.get('StartupWMClass')!r}, not the window's class")
    if meta_icon := ET.parse(root / f"usr/share/metainfo/{app_id}.metainfo.xml").getroot().findtext("icon"):
        if meta_icon != entry.get("Icon"):
            fail(f"metainfo icon {meta_icon!r} is not the desktop entry's {entry.get('Icon')!r}")
    else:
        fail("metainfo names no icon")
    check_gzip_members(root)

    meta = ET.parse(root / f"usr/share/metainfo/{app_id}.metainfo.xml").getroot()
    if meta.findtext("id") != app_id:
        fail(f"metainfo id {meta.findtext('id')!r}, expected {app_id!r}")
    if meta.findtext("launchable") != f"{app_id}.desktop":
        fail(f"metainfo launches {meta.findtext('launchable')!r}")
    if meta.findtext("project_license") != "MIT":
        fail("metainfo project_license is not MIT")
    release = meta.find("releases/release")
    if release is None or release.get("version") != version:
        fail(f"newest metainfo release is not {version}")

    changelog = gzip.decompress((doc / "changelog.gz").read_bytes()).decode()
    if not changelog.startswith(f"pellory ({version}) "):
        fail(f"changelog starts {changelog.splitlines()[0]!r}, not version {version}")

    copyright_text = (doc / "copyright").read_text()
    if not copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"):
        fail("copyright is not in the machine-readable format")
    licence = (source / "LICENSE").read_text()
    permission = licence[licence.index("Permission is hereby granted"):]
    flat = lambda text: " ".join(w for w in text.split() if w != ".")
    if flat(permission) not in flat(copyright_text):
        fail("copyright does not carry the licence text of LICENSE")
    if "the Pellory authors" not in copyright_text or "the Pellory authors" not in licence:
        fail("copyright holder is not 'the Pellory authors'")

    pages = {p: gzip.decompress((root / f"usr/share/man/man1/{p}.1.gz").read_bytes()).decode()
             for p in ("pellory", "pellory-cli")}
    for page, text in pages.items():
        if f'"Pellory {version}"' not in text.splitlines()[0]:
            fail(f"{page}(1) does not name version {version} in its title line")

    usage = subprocess.run([str(root / "usr/bin/pellory-cli"), "--help"], capture_output=True,
                           text=True, check=True).stdout
    words = set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*|day|parse-feed)(?![\w-])", usage))
    for word in sorted(words - man_items(pages["pellory-cli"])):
        fail(f"pellory-cli(1) has no entry for {word}, which --help shows")

    table = (source / "src/model/settings.h").read_text()
    keys = set(re.findall(r"Setting\{\"(\w+)\"", table))
    keys |= set(re.findall(r"k\w+Key = \"(\w+)\"", table))
    if len(keys) < 5:
        fail(f"found only {sorted(keys)} as settings keys in settings.h")
    for key in sorted(keys - man_items(pages["pellory"])):
        fail(f"pellory(1) has no entry for the settings key {key}")


if __name__ == "__main__":
    main()
    for message in failures:
        print("FAIL:", message)
    sys.exit(1 if failures else 0)
