"""The peer side of the json tool tests: Python's json module and the ubjson
package (Debian's python3-ubjson).

  json_peer.py same-json ORIGINAL.json OTHER.json   exit 0 when both read to the same value
  json_peer.py same-ubjson ORIGINAL.json OTHER.ubj  the same, OTHER read with ubjson.loadb
  json_peer.py to-ubjson ORIGINAL.json OUT.ubj      ubjson.dumpb (default options) of ORIGINAL
  json_peer.py to-ubjson-counted ORIGINAL.json OUT.ubj
                                                   the same with counted containers
                                                   (container_count=True)
  json_peer.py as-python ORIGINAL.json OURS.json INDENT
                                                   exit 0 when OURS is, byte for byte, what
                                                   json.dumps writes of ORIGINAL with that indent
                                                   (0: compact separators) and ensure_ascii off
  json_peer.py verdicts FILE...                    one line per FILE: 1 when json.loads reads
                                                   its bytes (as UTF-8, strictly), else 0

"The same value" is strict: the same types (True is not 1, 1.0 is not 1),
the same numbers, strings, keys and order of elements.
"""
import json
import re
import sys

import ubjson


def same(a, b, where="$"):
    if type(a) is not type(b):
        return f"{where}: {type(a).__name__} {a!r:.60} against {type(b).__name__} {b!r:.60}"
    if isinstance(a, dict):
        if list(a.keys()) != list(b.keys()):
            return f"{where}: keys {list(a.keys())!r:.200} against {list(b.keys())!r:.200}"
        for key in a:
            problem = same(a[key], b[key], f"{where}.{key}")
            if problem:
                return problem
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return f"{where}: {len(a)} elements against {len(b)}"
        for i, (x, y) in enumerate(zip(a, b)):
            problem = same(x, y, f"{where}[{i}]")
            if problem:
                return problem
        return None
    return None if a == b else f"{where}: {a!r:.60} against {b!r:.60}"


def as_python(original, ours, indent):
    with open(original, "rb") as f:
        value = json.loads(f.read().decode("utf-8"))
    if indent == 0:
        expected = json.dumps(value, separators=(",", ":"), ensure_ascii=False)
    else:
        expected = json.dumps(value, indent=indent, ensure_ascii=False)
    with open(ours, "rb") as f:
        text = f.read().decode("utf-8")
    # The one difference of spelling: the hexadecimal digits of \u00XX.
    text = re.sub(r"\\u00[0-9A-F]{2}", lambda m: m.group(0).lower(), text)
    expected += "\n"
    if text == expected:
        return 0
    at = next((i for i, (a, b) in enumerate(zip(text, expected)) if a != b), min(len(text), len(expected)))
    print(f"first difference at {at}: {text[max(0, at - 40):at + 40]!r} against {expected[max(0, at - 40):at + 40]!r}")
    return 1


def verdicts(paths):
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        try:
            json.loads(data.decode("utf-8"), parse_constant=lambda name: 1 / 0)
            print(1)
        except (ValueError, RecursionError, ZeroDivisionError):
            print(0)
    return 0


def main():
    if sys.argv[1] == "verdicts":
        return verdicts(sys.argv[2:])
    if sys.argv[1] == "as-python":
        return as_python(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    action, original, other = sys.argv[1:4]
    with open(original, "rb") as f:
        value = json.loads(f.read().decode("utf-8"))
    if action in ("to-ubjson", "to-ubjson-counted"):
        with open(other, "wb") as f:
            f.write(ubjson.dumpb(value, container_count=action == "to-ubjson-counted"))
        return 0
    with open(other, "rb") as f:
        data = f.read()
    read = json.loads(data.decode("utf-8")) if action == "same-json" else ubjson.loadb(data)
    problem = same(value, read)
    if problem:
        print(problem)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
