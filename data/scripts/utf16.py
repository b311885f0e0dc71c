#!/usr/bin/env python3
"""Stores a UTF-8 text file as UTF-16LE with the FF FE mark, as language files are read.

    utf16.py IN.txt OUT.lng

Every line end becomes CR LF; the text is otherwise kept as it is (blanks at a line's end belong
to its text).
"""
import os
import sys


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[0], encoding="utf-8") as f:
        text = f.read()
    with open(argv[1] + ".tmp", "wb") as f:
        f.write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))
    os.replace(argv[1] + ".tmp", argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
