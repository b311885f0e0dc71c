#!/usr/bin/env python3
"""Compiles one skin source into the program's folder and puts the pictures it uses beside it.

    skin_folder.py SKINC SOURCE.xml OUT.skin

The pictures are looked up beside the source, as skinc and the program look them up beside the
skin: for every picture stem of the compiled skin, each of stem, stem_1, stem_8, stem_x2,
stem_x2_1 and stem_x2_8 with the extension png, bmp, gif or jpg that exists is copied.
"""
import os
import re
import shutil
import subprocess
import sys


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    skinc, source, out = argv
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    if subprocess.run([skinc, source, "-o", out]).returncode != 0:
        return 1
    dump = subprocess.run([skinc, "--dump", out], check=True, capture_output=True, text=True).stdout
    here, there = os.path.dirname(os.path.abspath(source)), os.path.dirname(os.path.abspath(out))
    for stem in sorted(set(re.findall(r'stem="([^"]+)"', dump))):
        for suffix in ("", "_1", "_8", "_x2", "_x2_1", "_x2_8"):
            for extension in (".png", ".bmp", ".gif", ".jpg"):
                name = stem + suffix + extension
                if os.path.isfile(os.path.join(here, name)):
                    os.makedirs(os.path.dirname(os.path.join(there, name)), exist_ok=True)
                    shutil.copyfile(os.path.join(here, name), os.path.join(there, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
