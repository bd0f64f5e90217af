#!/usr/bin/env bash
# The ryxtext tool against the commands it stands beside, as whole processes
# side by side with hyperfine: transcode against iconv in every direction,
# --line-ends crlf against sed, deflate at gzip's level against gzip,
# inflate against gzip -dc, base64 against coreutils.
#
# Input: the JSON and XML files of the bench data folder concatenated to
# about 100 MB, and what iconv makes of it in each encoding, generated here
# in a scratch folder at each run (never committed). For the code pages,
# whose repertoire the data exceeds, the input is what iconv -c keeps.
#
# Usage: bench/tool/peers.sh [RYXTEXT] [RUNS]
#   RYXTEXT  the tool (default build/release/tools/ryxtext/ryxtext)
#   RUNS     runs per command (default 10); every figure is a median
# Environment: RYXTEXT_BENCH_DATA, the folder of the benchmark documents
# (json/, xml/); by default ../shared/bench-data beside the repository, as
# for the other benchmarks.
# Prints one line per pair: the medians and ours ÷ peer.
set -euo pipefail
cd "$(dirname "$0")/../.."
tool="$(realpath "${1:-build/release/tools/ryxtext/ryxtext}")"
runs="${2:-10}"
data="${RYXTEXT_BENCH_DATA:-../shared/bench-data}"
[ -d "$data/json" ] && [ -d "$data/xml" ] ||
  { echo "peers.sh: no benchmark documents in $data (set RYXTEXT_BENCH_DATA)" >&2; exit 1; }
data="$(realpath "$data")"
for needed in hyperfine iconv gzip sed base64 /usr/bin/python3; do
  command -v "$needed" >/dev/null || { echo "peers.sh: $needed is needed" >&2; exit 1; }
done
[ -x "$tool" ] || { echo "peers.sh: no tool at $tool (build it first)" >&2; exit 1; }

scratch="$(mktemp -d /tmp/ryxtext-peers-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# About 100 MB of real JSON and XML.
files=("$data"/json/*.json "$data"/xml/*.xml)
: > text.utf8
while [ "$(stat -c %s text.utf8)" -lt 100000000 ]; do cat "${files[@]}" >> text.utf8; done
iconv -f UTF-8 -t UTF-16LE text.utf8 > text.utf16le
iconv -f UTF-8 -t UTF-16BE text.utf8 > text.utf16be
for page in CP1252 CP437 MACINTOSH ISO-8859-1 CP932; do
  iconv -c -f UTF-8 -t "$page" text.utf8 > "text.$page" 2>/dev/null || true
  iconv -f "$page" -t UTF-8 "text.$page" > "text.$page.utf8"
done
gzip -6 -c text.utf8 > text.gz
base64 text.utf8 > text.b64
echo "input: $(stat -c %s text.utf8) bytes of UTF-8; $runs runs per command; medians in ms"

# pair NAME OURS PEER: both commands write to /dev/null.
pair() {
  hyperfine -N --warmup 1 --runs "$runs" --output=null --export-json pair.json "$2" "$3" >/dev/null 2>&1 ||
    { echo "$1: a command failed: $2 | $3" >&2; exit 1; }
  /usr/bin/python3 - "$1" <<'EOF'
import json, sys
ours, peer = json.load(open("pair.json"))["results"]
print("%-28s ours %8.1f  peer %8.1f  ratio %.2f" % (
    sys.argv[1], ours["median"] * 1000, peer["median"] * 1000, ours["median"] / peer["median"]))
EOF
}

pair "utf8 -> utf16le" "$tool transcode --no-bom --from utf8 --to utf16le text.utf8" \
  "iconv -f UTF-8 -t UTF-16LE text.utf8"
pair "utf16le -> utf8" "$tool transcode --from utf16le --to utf8 text.utf16le" \
  "iconv -f UTF-16LE -t UTF-8 text.utf16le"
pair "utf8 -> utf16be" "$tool transcode --no-bom --from utf8 --to utf16be text.utf8" \
  "iconv -f UTF-8 -t UTF-16BE text.utf8"
pair "utf16be -> utf8" "$tool transcode --from utf16be --to utf8 text.utf16be" \
  "iconv -f UTF-16BE -t UTF-8 text.utf16be"
for page in CP1252 CP437 MACINTOSH ISO-8859-1 CP932; do
  pair "utf8 -> $page" "$tool transcode --from utf8 --to $page text.$page.utf8" \
    "iconv -f UTF-8 -t $page text.$page.utf8"
  pair "$page -> utf8" "$tool transcode --from $page --to utf8 text.$page" "iconv -f $page -t UTF-8 text.$page"
done
pair "line ends crlf (sed)" "$tool transcode --from utf8 --to utf8 --line-ends crlf text.utf8" \
  "sed s/\$/\\r/ text.utf8"
pair "deflate -6 (gzip -6)" "$tool gzip -6 text.utf8" "gzip -6 -c text.utf8"
pair "inflate (gzip -dc)" "$tool inflate text.gz" "gzip -dc text.gz"
pair "base64 (coreutils)" "$tool base64 text.utf8" "base64 text.utf8"
pair "base64 -d (coreutils)" "$tool base64 -d text.b64" "base64 -d text.b64"
