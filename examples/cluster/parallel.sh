#!/bin/bash
# A study of many sequences on one machine or on the hosts GNU parallel reaches with -S:
# one tavelin-batch encode campaign per sequence, each writing into a folder of its own,
# then one table of all their runs. sequences.txt holds one sequence a line: its path and
# its size, as "foreman.yuv 352x288".
set -euo pipefail

mkdir -p results

parallel --colsep ' ' --joblog results/jobs.log \
    'mkdir -p results/{1/.} && tavelin-batch encode {1} --size {2} --dst results/{1/.}/{1/.}.mp4 --rates 200000,400000,800000 --gop IBBPBBPBBPBB:12 --gop IPPPPPPP:8 --show avgbr,avgpsnr,tofile --keep-streams > results/{1/.}/log.txt' \
    :::: sequences.txt
tavelin-batch report results/*/ --csv results/all.csv
