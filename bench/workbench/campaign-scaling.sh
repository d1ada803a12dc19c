#!/bin/bash
# Wall time and peak memory of a 12-run CIF encoder campaign (4 rates x 3 GOP structures)
# with --jobs 1, 2, 4 and 8, measured side by side in rounds so that a shared machine's
# load falls on every N alike; the medians are reported as speed-ups over --jobs 1. With a
# second binary (an older build) its serial campaign runs in the same rounds, for the
# per-run cost of --jobs 1 against it.
#
#   bench/workbench/campaign-scaling.sh BUILD/tavelin-batch [OLD/tavelin-batch] [ROUNDS]
set -euo pipefail

batch=$1
old=${2:-}
rounds=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TAVELIN_PROFILE=$work/profile.json

"$batch" demo --dir "$work/demo" >/dev/null 2>&1
# 120 CIF pictures: the demo's sample twice.
cat "$work/demo/sample.yuv" "$work/demo/sample.yuv" >"$work/cif.yuv"
campaign=(encode "$work/cif.yuv" --size 352x288 --rates 200000,400000,800000,1600000
          --gop IBBPBBPBBPBB:12 --gop IPPPPPPP:8 --gop I:1 --show avgbr,avgpsnr,tofile)

# Runs one campaign; prints "seconds kilobytes".
measure() {
    local dst=$1
    shift
    mkdir -p "$(dirname "$dst")"
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" --dst "$dst" >/dev/null 2>&1
    cat "$work/time.txt"
}

declare -A times memory
labels=(1 2 4 8)
[[ -n "$old" ]] && labels+=(old)
for ((round = 0; round < rounds; ++round)); do
    for label in "${labels[@]}"; do
        if [[ $label == old ]]; then
            read -r seconds kb < <(measure "$work/old/c.mp4" "$old" "${campaign[@]}")
        else
            read -r seconds kb < <(measure "$work/j$label/c.mp4" "$batch" "${campaign[@]}" \
                --jobs "$label")
        fi
        times[$label]+="$seconds "
        memory[$label]=$((kb > ${memory[$label]:-0} ? kb : ${memory[$label]:-0}))
    done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
serial=$(echo "${times[1]}" | median)
printf '%-8s %10s %10s %12s\n' jobs "median s" speed-up "peak RSS KB"
for label in "${labels[@]}"; do
    m=$(echo "${times[$label]}" | median)
    printf '%-8s %10s %10.2f %12s\n' "$label" "$m" "$(echo "$serial / $m" | bc -l)" \
        "${memory[$label]}"
done
# The outputs of every N are those of --jobs 1.
for label in 2 4 8; do
    cmp -s "$work/j1/Stat.txt" "$work/j$label/Stat.txt" && cmp -s "$work/j1/c.mp4" "$work/j$label/c.mp4" ||
        echo "jobs $label: outputs differ from --jobs 1"
done
