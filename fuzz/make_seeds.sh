#!/usr/bin/env bash
# Writes the fuzzer's seed inputs into the folder given (created if need be):
# every case under examples/, once as it is and once on a terminal, then a
# few crafted runs with failing calls and awkward bytes. The layout is the
# one grading_fuzzer.cpp reads.
set -euo pipefail
out=${1:?usage: make_seeds.sh FOLDER}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# seed NAME FLAGS CALL NTH RESULT PARTIAL CAPACITY REFERENCE CONTESTANT
seed() {
    local name=$1 flags=$2 call=$3 nth=$4 result=$5 partial=$6 capacity=$7 reference=$8 contestant=$9
    local n
    n=$(wc -c <"$reference")
    {
        printf "$(printf '\\x%02x' "$flags" "$call" "$nth" $((result & 255)) $((result >> 8)) \
            "$partial" "$capacity" $((n & 255)) $((n >> 8)))"
        cat "$reference" "$contestant"
    } >"$out/$name"
}

# text NAME PRINTF-FORMAT: a scratch file with those bytes.
text() { printf "$2" >"$scratch/$1"; }

for case_dir in "$root"/examples/*/; do
    name=$(basename "$case_dir")
    seed "example-$name" 0 0 0 0 0 0 "$case_dir/tamor.rez" "$case_dir/tamoret.out"
    seed "example-$name-terminal" 16 0 0 0 0 0 "$case_dir/tamor.rez" "$case_dir/tamoret.out"
done

text ref '1 2 3\r\n6\r\n'
text right '3 2 1\r\n6\r\n'
text none ''
seed no-contestant 4 0 0 0 0 0 "$scratch/ref" "$scratch/none"
seed no-reference 1 0 0 0 0 0 "$scratch/none" "$scratch/right"
seed reference-directory 2 0 0 0 0 0 "$scratch/none" "$scratch/right"
seed contestant-directory 8 0 0 0 0 0 "$scratch/ref" "$scratch/none"
seed break-pressed 32 0 0 0 0 0 "$scratch/ref" "$scratch/right"
seed short-writes 64 0 0 0 0 7 "$scratch/ref" "$scratch/right"
# Failing calls: call 1 open, 2 read, 3 close, 4 write.
seed open-contestant-fails 0 1 2 4 0 0 "$scratch/ref" "$scratch/right"
seed read-device-failure 0 2 1 $((0x800B)) 0 0 "$scratch/ref" "$scratch/right"
seed read-break 0 2 3 $((0xFFFF)) 0 0 "$scratch/ref" "$scratch/right"
seed close-fails 0 3 1 5 0 0 "$scratch/ref" "$scratch/right"
seed write-disk-full 0 4 1 101 10 0 "$scratch/ref" "$scratch/right"
seed terminal-write-break 16 4 1 $((0xFFFF)) 0 0 "$scratch/ref" "$scratch/right"

text mark-in-line '3 2\x1a 1\r\n6\r\n'
seed end-mark-first-line 0 0 0 0 0 0 "$scratch/ref" "$scratch/mark-in-line"
text mark-after '3 2 1\r\n6\x1a7\r\n'
seed end-mark-after-answer 0 0 0 0 0 0 "$scratch/ref" "$scratch/mark-after"
text tokens '$1 +2 0000000000000000000000000000000003\n\r\n-$FFFFFFFA 1e3\r\n'
seed long-and-hex-tokens 0 0 0 0 0 0 "$scratch/ref" "$scratch/tokens"
text bad-ref '1 x 3\r\n6\r\n'
seed bad-reference-token 0 0 0 0 0 0 "$scratch/bad-ref" "$scratch/right"

# A CR closing the first 128-byte block, its LF opening the next.
{ printf '1'; printf ' %.0s' $(seq 125); printf '\r\n6\r\n'; } >"$scratch/boundary"
seed cr-at-block-end 0 0 0 0 0 0 "$scratch/boundary" "$scratch/right"

# Tokens of exactly 32 bytes and longer ones, at block ends and across them.
text t32 '00000000000000000000000000000003 2 1\r\n6\r\n'
seed token-of-32 0 0 0 0 0 0 "$scratch/ref" "$scratch/t32"
{ printf '%96s00000000000000000000000000000021\r\n6\r\n' ''; } >"$scratch/t32-block-end"
text ref21 '21\r\n6\r\n'
seed token-of-32-at-block-end 0 0 0 0 0 0 "$scratch/ref21" "$scratch/t32-block-end"
text cut-b '1 2 3\r\n000000000000000000000000000000006\r\n'
seed cut-part-b 0 0 0 0 0 0 "$scratch/ref" "$scratch/cut-b"
text ref-cut '1 000000000000000000000000000000002 3\r\n6\r\n'
seed cut-in-answer 0 0 0 0 0 0 "$scratch/ref-cut" "$scratch/right"
{ printf '3 2 1\r\n%118s123456\r\n' ''; } >"$scratch/straddle"
seed answer-across-block-end 0 0 0 0 0 0 "$scratch/ref" "$scratch/straddle"
text lf-first '\n3 2 1 4\r\n6\r\n'
seed lf-not-the-cause 0 0 0 0 0 0 "$scratch/ref" "$scratch/lf-first"
# A read of the output refused in its second block; reads of 8 bytes.
seed output-second-read-fails 0 2 3 $((0x8005)) 0 0 "$scratch/ref" "$scratch/straddle"
seed reads-of-8-bytes 0 0 0 0 0 8 "$scratch/ref-cut" "$scratch/straddle"

# Full first lines: 100 values against the same in reverse, and 101 on both.
seq -s ' ' 1 100 | tr '\n' '\r' >"$scratch/ref100"; printf '\n5\r\n' >>"$scratch/ref100"
seq -s ' ' 100 -1 1 | tr '\n' '\r' >"$scratch/rev100"; printf '\n5\r\n' >>"$scratch/rev100"
seed full-hundred 0 0 0 0 0 0 "$scratch/ref100" "$scratch/rev100"
seq -s ' ' 1 101 | tr '\n' '\r' >"$scratch/ref101"
seed too-many-values 0 0 0 0 0 0 "$scratch/ref101" "$scratch/ref101"

# The answer file graded against itself (flag bit 7): usable, LF line ends,
# a blank first line, no part (b).
seed self-usable 128 0 0 0 0 0 "$scratch/ref" "$scratch/none"
text ref-lf '1 2 3\n6\n'
seed self-lf-line-ends 128 0 0 0 0 0 "$scratch/ref-lf" "$scratch/none"
text ref-blank-first '\r\n1 2 3\r\n6\r\n'
seed self-blank-first-line 128 0 0 0 0 0 "$scratch/ref-blank-first" "$scratch/none"
text ref-no-b '1 2 3\r\n\r\n'
seed self-no-part-b 128 0 0 0 0 0 "$scratch/ref-no-b" "$scratch/none"

# Usable answer files the setter is warned about, each graded against
# itself: a part (b) of 33 bytes, "$" hexadecimal, values repeated, a 0x1A
# before the end, CR LF mixed with LF alone, more answers after part (b).
text warn-long-b '1 2\r\n000000000000000000000000000000003\r\n'
seed self-warn-long-part-b 128 0 0 0 0 0 "$scratch/warn-long-b" "$scratch/none"
text warn-hex '1 $1F 3\r\n-$10\r\n'
seed self-warn-hexadecimal 128 0 0 0 0 0 "$scratch/warn-hex" "$scratch/none"
text warn-repeated '20 10 20 30 10 20\r\n6\r\n'
seed self-warn-repeated 128 0 0 0 0 0 "$scratch/warn-repeated" "$scratch/none"
text warn-mark '1 2\r\n3\r\n\x1a4\r\n'
seed self-warn-end-mark 128 0 0 0 0 0 "$scratch/warn-mark" "$scratch/none"
text warn-mixed '1 2\r\n3\n4 5\n'
seed self-warn-mixed-line-ends 128 0 0 0 0 0 "$scratch/warn-mixed" "$scratch/none"
text warn-more '1 2\r\n3\r\nnote 4\r\n'
seed self-warn-more-answers 128 0 0 0 0 0 "$scratch/warn-more" "$scratch/none"
# Part (a) wrong in every way at once: values missing, extra and repeated.
text parts-ref '5 5 6 1 9\r\n3\r\n'
text parts-out '6 6 7 1 8\r\n3\r\n'
seed part-a-whole 0 0 0 0 0 0 "$scratch/parts-ref" "$scratch/parts-out"

# The answer file graded against itself in reads of 3 bytes, the 32nd of
# them interrupted by the break key right after a token of 32 bytes: the
# run ends inside a read_integer, and the log must still tell the token
# before it whole. Kept as the fuzzer found it.
base64 -d >"$out/break-after-full-token" <<'SEED'
kCAg////AyAgIAQBMDAwMAADATAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMTg0NDY3NDQwNgIEAAAACgAyMw0KMw0KMzcQOTU2CggEMwA2Cg==
SEED
