#!/bin/bash
# Wall time of the default sweep (5 preparations x 3 distances) over one stream with
# --jobs N against the same 15 decodings run one after another as decode commands, side by
# side in rounds so that a shared machine's load falls on both alike; the medians and the
# median of the paired ratios are reported. Beside them, the ceiling the machine sets: JOBS
# copies of one decoding at once against that decoding alone, as a throughput ratio (JOBS
# for a machine with JOBS idle cores; less where cores are shared). The stream is the demo's sample played five
# times (300 CIF pictures), coded at 800 kbit/s with the default settings; with a size,
# the sample is scaled to it first (by ffmpeg). PICTURES is the sweep's --max-frames.
#
#   bench/workbench/sweep-scaling.sh BUILD/tavelin-batch [JOBS] [ROUNDS] [WxH] [PICTURES]
set -euo pipefail

batch=$1
jobs=${2:-15}
rounds=${3:-9}
size=${4:-352x288}
pictures=${5:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TAVELIN_PROFILE=$work/profile.json

"$batch" demo --dir "$work/demo" >/dev/null 2>&1
for _ in 1 2 3 4 5; do cat "$work/demo/sample.yuv"; done >"$work/cif.yuv"
reference=$work/cif.yuv
if [[ $size != 352x288 ]]; then
    reference=$work/scaled.yuv
    ffmpeg -loglevel error -f rawvideo -pix_fmt yuv420p -s 352x288 -i "$work/cif.yuv" \
        -vf "scale=${size/x/:}" -f rawvideo "$reference"
fi
"$batch" encode "$reference" --size "$size" --rate 800000 --dst "$work/stream.mp4" >/dev/null 2>&1

now() { date +%s%N; }
one() {
    "$batch" decode "$work/stream.mp4" --reference "$reference" --predict-ahead 2 --mv-algo 2 \
        --complexity --dst /dev/null --max-frames "$pictures" >/dev/null 2>&1
}
serial_times=()
sweep_times=()
ratios=()
ceilings=()
for ((round = 0; round < rounds; ++round)); do
    start=$(now)
    for preparation in 0 1 2 3 7; do
        for ahead in 1 2 3; do
            "$batch" decode "$work/stream.mp4" --reference "$reference" --predict-ahead "$ahead" \
                --mv-algo "$preparation" --complexity --dst /dev/null --max-frames "$pictures" \
                >/dev/null 2>&1
        done
    done
    middle=$(now)
    "$batch" sweep "$work/stream.mp4" --reference "$reference" --jobs "$jobs" \
        --max-frames "$pictures" --csv "$work/sweep.csv" >/dev/null
    end=$(now)
    serial_times+=("$(((middle - start) / 1000))")
    sweep_times+=("$(((end - middle) / 1000))")
    ratios+=("$(echo "($middle - $start) / ($end - $middle)" | bc -l)")
    start=$(now)
    one
    middle=$(now)
    for ((copy = 0; copy < jobs; ++copy)); do one & done
    wait
    end=$(now)
    ceilings+=("$(echo "$jobs * ($middle - $start) / ($end - $middle)" | bc -l)")
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
printf 'one after another  %8.3f s (median of %d rounds)\n' \
    "$(echo "$(median "${serial_times[@]}") / 1000000" | bc -l)" "$rounds"
printf 'sweep --jobs %-4s  %8.3f s\n' "$jobs" "$(echo "$(median "${sweep_times[@]}") / 1000000" | bc -l)"
printf 'speed-up           %8.2f (median of the paired ratios)\n' "$(median "${ratios[@]}")"
printf 'machine ceiling    %8.2f (%d copies of one decoding at once against it alone)\n' \
    "$(median "${ceilings[@]}")" "$jobs"
