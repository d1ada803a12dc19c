#!/usr/bin/env bash
# Makes a program's manual page from its own --help and --version, so that the page says
# what the built program says. With --subcommands, every command listed under "Commands:"
# in the help gets a section of its own made from "PROGRAM COMMAND --help".
# Usage: manual-page.sh PROGRAM OUTPUT.1.gz "NAME LINE" INCLUDE.h2m [--subcommands]
set -euo pipefail
program="$1"
output="$2"
name_line="$3"
include="$4"
subcommands="${5:-}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$include" "$scratch/include.h2m"

# One subcommand's help, in the layout the command-line toolkit prints, as roff: the usage
# line as the heading, the description as a paragraph, each option and argument as a
# tagged paragraph whose wrapped lines are joined again.
subcommand_roff() {
    awk '
        function flush() {
            if (term != "") {
                gsub(/-/, "\\-", term)
                print ".TP"
                print "\\fB" term "\\fR"
                print text
            }
            term = ""
            text = ""
        }
        { gsub(/\\/, "\\e"); sub(/^[.\x27]/, "\\\\&&") }
        NR == 1 && /^Usage: / { sub(/^Usage: /, ""); print ".SS \"" $0 "\""; next }
        /^[A-Z][A-Za-z ]*:$/ { flush(); print ".PP"; print "\\fI" $0 "\\fR"; next }
        /^  [^ ]/ {
            flush()
            line = substr($0, 3)
            split_at = match(line, /   */)
            if (split_at > 0) {
                term = substr(line, 1, split_at - 1)
                text = substr(line, split_at + RLENGTH)
            } else {
                term = line
            }
            next
        }
        /^   +[^ ]/ { sub(/^ +/, ""); text = text " " $0; next }
        /^$/ { flush(); next }
        { flush(); print ".PP"; print }
        END { flush() }
    '
}

if [ "$subcommands" = "--subcommands" ]; then
    {
        echo "[COMMANDS]"
        "$program" --help | awk '/^Commands:$/ { listed = 1; next } listed && /^$/ { exit }
                                  listed { print $1 }' |
            while read -r command; do
                "$program" "$command" --help | subcommand_roff
            done
    } >>"$scratch/include.h2m"
fi

help2man --no-info --section=1 --name="$name_line" \
    --include="$scratch/include.h2m" --output="$scratch/page.1" "$program"
gzip -9n <"$scratch/page.1" >"$output"
