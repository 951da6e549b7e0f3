#!/usr/bin/env bash
# Times the listing of a folder with 100,000 entries (files of many sizes,
# folders, symbolic links, some non-ASCII names) against find(1) printing the
# same facts: kind, size, modification time and name of every entry.
#
#   bench/list-dir.sh [ENTRIES]
#
# Builds the release preset first when the benchmark program is missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
entries=${1:-100000}
bin=build/release/bench/companion-list-bench

if [[ ! -x $bin ]]; then
    cmake --preset release
    cmake --build --preset release --target companion-list-bench
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vimo-list-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
dir=$work/share
mkdir -p "$dir" "$work/targets"

# Shares of the total: 5% folders, 5% symbolic links, the rest files.
n_dirs=$((entries / 20))
n_links=$((entries / 20))
n_files=$((entries - n_dirs - n_links))
echo "creating $n_files files, $n_dirs folders and $n_links symbolic links in $dir"

# Files in ten groups of different sizes (sparse, so creating them is quick);
# every fifth group has non-ASCII names so the Unicode lower-casing is used.
sizes=(0 17 4096 65536 1048576 52428800 734003200 1610612736 4294967296 21474836480)
names=("clip_%06d.mkv" "Holiday %06d.MP4" "notes-%06d.txt" "Épisode %06d.mkv" "Track_%06d.flac"
       "SERIES.S01E%06d.m2ts" "poster_%06d.jpg" "ΤΑΙΝΙΑ %06d.webm" "subtitle.%06d.srt" "Making Of %06d.mov")
per_group=$(((n_files + 9) / 10))
made=0
for g in "${!sizes[@]}"; do
    count=$((n_files - made < per_group ? n_files - made : per_group))
    ((count > 0)) || break
    seq 1 "$count" | awk -v d="$dir" -v f="${names[$g]}" '{ printf "%s/" f "\n", d, $1 }' |
        xargs -d '\n' truncate -s "${sizes[$g]}"
    made=$((made + count))
done

seq 1 "$n_dirs" | awk -v d="$dir" '{ printf "%s/Folder %06d\n", d, $1 }' | xargs -d '\n' mkdir
# The links are named after their targets: half point at files, half dangle.
seq 1 "$n_links" | awk -v t="$work/targets" '{ printf "%s/link_%06d.mkv\n", t, $1 }' > "$work/links"
head -n $((n_links / 2)) "$work/links" | xargs -d '\n' touch
xargs -d '\n' ln -s -t "$dir" < "$work/links"

"$bin" "$dir"
echo "find prints $(find "$dir" -maxdepth 1 -printf '%y %s %T@ %f\n' | wc -l) lines (the folder itself included)"

hyperfine --warmup 3 --min-runs 20 --export-csv "$work/times.csv" \
    --command-name companion-list-bench "$bin '$dir'" \
    --command-name find "find '$dir' -maxdepth 1 -printf '%y %s %T@ %f\n' > /dev/null"

# CSV columns: command,mean,stddev,median,user,system,min,max (seconds)
awk -F, '
    $1 == "companion-list-bench" { ours = $2 }
    $1 == "find" { theirs = $2 }
    END {
        printf "mean companion-list-bench: %.1f ms\n", ours * 1000
        printf "mean find:                 %.1f ms\n", theirs * 1000
        printf "ratio ours/find:           %.2f\n", ours / theirs
    }' "$work/times.csv"
