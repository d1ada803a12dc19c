#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and checks it without installing
# it: unpacked into a scratch root, its programs run from there (the demo, plots and an MP4
# container), its manual pages render and name every command and flag, its desktop entry
# and metainfo validate, its bash completion offers what the program takes, and lintian
# finds no error.
# Usage: check-package.sh SOURCE-DIR BUILD-DIR VERSION SCRATCH-DIR
set -euo pipefail
source_dir="$1"
build="$2"
version="$3"
scratch="$4"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
expect_equal() {
    if [ "$2" != "$3" ]; then
        fail "$1: expected \"$3\", got \"$2\""
    fi
}

rm -rf "$scratch"
mkdir -p "$scratch/out" "$scratch/root" "$scratch/runs"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; exit 1; }

deb="$scratch/out/tavelin_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$scratch/out" >&2; echo "FAIL: no $deb" >&2; exit 1; }
expect_equal "package version" "$(dpkg-deb -f "$deb" Version)" "$version"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libxvidcore4 libqt6core6 libqt6widgets6 libc6; do
    [[ "$depends" == *"$library "* || "$depends" == *"$library," ]] ||
        fail "Depends does not name $library: $depends"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin"
share="$root/usr/share"
for path in bin/tavelin bin/tavelin-batch share/doc/tavelin/copyright \
    share/doc/tavelin/changelog.gz share/doc/tavelin/README.md; do
    [ -f "$root/usr/$path" ] || fail "the package has no usr/$path"
done

# The unpacked programs run from anywhere, with nothing from the build folder.
export TAVELIN_PROFILE="$scratch/runs/profile.json"
cd "$scratch/runs"
expect_equal "tavelin-batch --version" "$("$bin/tavelin-batch" --version)" "tavelin-batch $version"
expect_equal "tavelin --version" "$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/tavelin" --version)" \
    "tavelin $version"
if "$bin/tavelin-batch" demo --dir demo >demo.log 2>&1; then
    [ -s demo/Stat.txt ] || fail "the demo wrote no demo/Stat.txt"
    # Plot drawing and container reading from the package too, on a stream the demo made.
    stream="$(find demo -name '*.mp4' | sort | head -n 1)"
    [ -n "$stream" ] || fail "the demo wrote no MPEG-4 stream"
    "$bin/tavelin-batch" decode "$stream" --dst decoded.yuv --plot plots >decode.log 2>&1 ||
        fail "the unpacked decode with --plot failed: $(cat decode.log)"
    [ -s plots/pictures.png ] || fail "the unpacked decode drew no plots/pictures.png"
    ffmpeg -loglevel error -y -f m4v -i "$stream" -c copy container.mp4
    "$bin/tavelin-batch" motion container.mp4 >motion.txt 2>&1 ||
        fail "the unpacked motion failed on an MP4 container: $(head -n 3 motion.txt)"
    grep -q '^vop 1 P ' motion.txt || fail "the unpacked motion read no P-VOP from the container"
else
    fail "the unpacked demo failed:"
    cat demo.log >&2
fi
for binary in "$bin/tavelin" "$bin/tavelin-batch"; do
    for folder in "$build" "$source_dir"; do
        if grep -q -F -e "$folder" "$binary"; then
            fail "$binary names the folder $folder it was built in"
        fi
    done
done

# Manual pages: they render without complaint and name every command and flag the
# programs' help lists.
render() {
    LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E UTF-8 -l "$1" 2>"$scratch/man.err" | col -b
}
commands="$("$bin/tavelin-batch" --help |
    awk '/^Commands:$/ { listed = 1; next } listed && /^$/ { exit } listed { print $1 }')"
[ -n "$commands" ] || fail "tavelin-batch --help lists no commands"
batch_page="$(render "$share/man/man1/tavelin-batch.1.gz")"
[ -s "$scratch/man.err" ] && fail "tavelin-batch(1) renders with warnings: $(cat "$scratch/man.err")"
flags_of() {
    awk '/^  -/ { for (i = 1; i <= NF; ++i) if ($i ~ /^--/) { sub(/,$/, "", $i); print $i } }'
}
for command in $commands; do
    grep -q -F "tavelin-batch $command " <<<"$batch_page" || fail "tavelin-batch(1) lacks $command"
    for flag in $("$bin/tavelin-batch" "$command" --help | flags_of); do
        # Each command's section runs from its heading to the next one.
        section="$(awk -v start="tavelin-batch $command " 'index($0, start) == 4 { on = 1; next }
                   on && /^   tavelin-batch / { exit } on' <<<"$batch_page")"
        grep -q -F -e "$flag" <<<"$section" || fail "tavelin-batch(1) lacks $command $flag"
    done
done
gui_page="$(render "$share/man/man1/tavelin.1.gz")"
[ -s "$scratch/man.err" ] && fail "tavelin(1) renders with warnings: $(cat "$scratch/man.err")"
for flag in $("$bin/tavelin" --help | flags_of); do
    grep -q -F -e "$flag" <<<"$gui_page" || fail "tavelin(1) lacks $flag"
done

# Desktop entry and metainfo.
desktop="$(find "$share/applications" -name '*.desktop')"
expect_equal "desktop entries" "$(wc -l <<<"$desktop")" 1
report="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -q -E '^Exec=tavelin$' "$desktop" || fail "the entry must start tavelin with no file: $(grep ^Exec= "$desktop")"
grep -q -E '^MimeType=' "$desktop" && fail "the entry declares MIME types the program does not open"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
for size in scalable/apps/$icon.svg 16x16/apps/$icon.png 32x32/apps/$icon.png \
    48x48/apps/$icon.png 256x256/apps/$icon.png; do
    [ -s "$share/icons/hicolor/$size" ] || fail "no icon hicolor/$size"
done
expect_equal "size of the 48x48 icon" "$(file -b "$share/icons/hicolor/48x48/apps/$icon.png" |
    grep -o '48 x 48')" "48 x 48"
metainfo="$share/metainfo/$icon.metainfo.xml"
report="$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1)" ||
    fail "appstreamcli validate: $report"
grep -q -E '^[EW]: ' <<<"$report" && fail "appstreamcli validate: $report"
grep -q -F "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

# Bash completion, as bash loads it, through the function it registers.
completion="$share/bash-completion/completions/tavelin-batch"
complete_line() {
    PATH="$bin:$PATH" bash -c '
        source "$1"
        function="$(complete -p tavelin-batch | sed -n "s/.*-F \([^ ]*\) .*/\1/p")"
        [ -n "$function" ] || exit 3
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        "$function" 2>/dev/null
        printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$completion" "$@"
}
sorted() { tr ' ' '\n' | grep -v '^$' | sort; }
touch clip_352x288.yuv
mkdir -p campaign
expect_equal "completion of the command" "$(complete_line tavelin-batch '')" \
    "$(sorted <<<"$commands --help --version")"
expect_equal "completion of encode's flags" "$(complete_line tavelin-batch encode --)" \
    "$("$bin/tavelin-batch" encode --help | flags_of | sort)"
expect_equal "completion of --mv-algo" "$(complete_line tavelin-batch decode --mv-algo '')" \
    "$(sorted <<<"0 1 2 3 4 5 6 7")"
expect_equal "completion of --size" "$(complete_line tavelin-batch copy --size 35)" \
    "$(sorted <<<"352x240 352x288")"
expect_equal "completion of --show" "$(complete_line tavelin-batch encode --show input,avg)" \
    "$(sorted <<<"input,avgbr input,avgpsnr")"
expect_equal "completion of a list of --ahead" "$(complete_line tavelin-batch sweep --ahead 1,)" \
    "$(sorted <<<"1,1 1,2 1,3 1,4 1,5 1,6")"
expect_equal "completion of a file argument" "$(complete_line tavelin-batch encode cl)" \
    "clip_352x288.yuv"
expect_equal "completion of a file value" "$(complete_line tavelin-batch sweep --reference cl)" \
    "clip_352x288.yuv"
expect_equal "completion of a folder argument" "$(complete_line tavelin-batch report c)" \
    "campaign"
expect_equal "completion of a value that is no name" \
    "$(complete_line tavelin-batch decode --max-frames '')" ""

# lintian: no error (warnings and notes are printed for the record).
if ! lintian --fail-on error "$deb" \
    >"$scratch/lintian.log" 2>&1; then
    fail "lintian found errors:"
fi
grep -v 'running with root privileges' "$scratch/lintian.log" >&2 || true

if [ "$failures" -eq 0 ]; then
    echo "The package $deb passed every check."
fi
exit $((failures > 0))
