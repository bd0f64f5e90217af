"""The peer side of the json tool tests: Python's json module and the ubjson
package (Debian's python3-ubjson).

  json_peer.py same-json ORIGINAL.json OTHER.json   exit 0 when both read to the same value
  json_peer.py same-ubjson ORIGINAL.json OTHER.ubj  the same, OTHER read with ubjson.loadb
  json_peer.py to-ubjson ORIGINAL.json OUT.ubj      ubjson.dumpb (default options) of ORIGINAL

"The same value" is strict: the same types (True is not 1, 1.0 is not 1),
the same numbers, strings, keys and order of elements.
"""
import json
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


def main():
    action, original, other = sys.argv[1:4]
    with open(original, "rb") as f:
        value = json.loads(f.read().decode("utf-8"))
    if action == "to-ubjson":
        with open(other, "wb") as f:
            f.write(ubjson.dumpb(value))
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
