#!/bin/bash
# A Slurm job array for a study of many sequences: one array task per sequence and GOP
# structure, each an ordinary tavelin-batch encode campaign over the rates, writing into a
# folder of its own. Submit with as many tasks as sequences times GOP structures:
#
#   sbatch --array=0-$(( $(grep -c . sequences.txt) * 3 - 1 )) campaign.sbatch
#
# then gather the results with
#
#   tavelin-batch report results/*/*/
#
# sequences.txt holds one sequence a line: its path and its size, as "foreman.yuv 352x288".
# Everything below can be set from the environment of sbatch.
#SBATCH --job-name=tavelin-campaign
#SBATCH --cpus-per-task=4
#SBATCH --output=slurm-%A_%a.out

set -euo pipefail

LIST=${LIST:-sequences.txt}
RESULTS=${RESULTS:-results}
RATES=${RATES:-200000,400000,800000,1600000}
# The GOP structures as --gop takes them, separated by spaces.
GOPS=${GOPS:-"IBBPBBPBBPBB:12 IPPPPPPP:8 I:1"}
TAVELIN_BATCH=${TAVELIN_BATCH:-tavelin-batch}

if [[ -z "${SLURM_ARRAY_TASK_ID:-}" ]]; then
    echo "campaign.sbatch: SLURM_ARRAY_TASK_ID is not set; submit it with sbatch --array" >&2
    exit 2
fi
task=$SLURM_ARRAY_TASK_ID
if [[ ! "$task" =~ ^[0-9]+$ ]]; then
    echo "campaign.sbatch: SLURM_ARRAY_TASK_ID \"$task\" is no task number" >&2
    exit 2
fi
read -r -a gops <<<"$GOPS"
mapfile -t sequences < <(grep . "$LIST")
tasks=$(( ${#sequences[@]} * ${#gops[@]} ))
if (( task >= tasks )); then
    echo "campaign.sbatch: task $task is not among the $tasks tasks of $LIST and its" \
        "${#gops[@]} GOP structures" >&2
    exit 2
fi

read -r sequence size <<<"${sequences[task / ${#gops[@]}]}"
gop_number=$(( task % ${#gops[@]} + 1 ))
name=$(basename "${sequence%.*}")
folder=$RESULTS/$name/gop$(printf %02d "$gop_number")
mkdir -p "$folder"

# The rates of the task run on the cores Slurm gave it.
exec "$TAVELIN_BATCH" encode "$sequence" --size "$size" --dst "$folder/$name.mp4" \
    --rates "$RATES" --gop "${gops[gop_number - 1]}" --show avgbr,avgpsnr,tofile \
    --keep-streams --jobs "${SLURM_CPUS_PER_TASK:-1}" >"$folder/log.txt"
