#!/usr/bin/env bash
# Times the programs of the build's list against cat and against the floor on a generated
# colour file held in the page cache, as whole processes, alternating, in
# one run, and prints one table per measurement:
#
#   merge        cat FILE > OUT, the floor < FILE > OUT, then each program in
#                merge mode < FILE > OUT
#   instructions cat /dev/null > OUT, the floor < /dev/null > OUT, then each
#                program < /dev/null > OUT, linked statically and (deb:) as
#                the .deb links it
#   up to date   tintlist-m8 -i and --check on the merge of FILE, which is up
#                to date, against the filter on it to /dev/null
#   diff         tintlist-m8 --diff on that merge with a handful of changes
#                made in it, against the filter on it
#   memory       each program on a 1 MiB file, for the peak RSS beside the
#                figure of the 256 MiB merge
#   syscalls     what cat, the floor and a program call to move the file
#   pipes        with --pipes: the programs and the floor on the same file
#                read from a pipe that cat writes, and written into a pipe
#                that cat reads; and tintlist-m8 -i on a fresh copy of the
#                file, which it changes, against the filter and mv on one
#                (cp FILE COPY && tintlist-m8 < COPY > NEW && mv NEW COPY)
#
# The floor (bench/floor) does the least any filter must do: it maps the
# input a 1 MiB window at a time, counts its line feeds sixteen bytes at a
# time and writes each window out in one piece. cat into a file copies with
# copy_file_range and never brings the bytes into user space, which no
# filter can do. Every table gives each command's ratio to cat ("wall x",
# "x cat") and beside it its ratio to the floor ("x floor"); the floor's own
# row gives its ratio to cat. The floor's copy of the file is compared with
# the file, as cat's is.
#
# With --shapes it instead merges a file of each shape that bench/gen makes
# (gen --shapes lists them), one after the other, each against cat and the
# floor on the same file, and prints one table of them all: per shape and
# command the median wall time, its ratios to cat's and to the floor's, the
# throughput, the number of calls that write standard output (write,
# writev, pwrite64, pwritev) in one run under strace, and the peak RSS.
#
# With --events (which implies --shapes) the table has four columns more,
# beside "x floor", counted by callgrind (user space) on a smaller file of
# each shape (--events-size) and on its twin, the same file with the events
# of the kinds the shape isolates made plain for the program's assembler
# (bench/events.h; gen --shapes names the kinds, gen --events --plain
# makes the twin and counts the events):
#   ins/B       the instructions of a merge of the file less those of a
#               merge of a file holding only an "[EXTENSIONS]" line, over
#               the file's bytes
#   plain x fl  the same for the twin, over the floor's for the file: what
#               a byte of plain text costs against the floor
#   events      the events made plain in the twin
#   ins/event   the instructions of a merge of the file less those of its
#               twin, over the events: what an event costs beyond its bytes
#               as plain text
# The floor's row gives its own instructions a byte (less those of its run
# on the file of "[EXTENSIONS]" alone).
#
# Usage: bench/run.sh [-h] [--shapes] [--events] [--shape NAME]... [--size SIZE] [--events-size SIZE] [--runs N] [--limit S] [--crlf] [--pipes] [--micro] [--dir DIR] [--keep]
#   -h, --help  this text
#   --shapes the table of shapes instead of the measurements above
#   --events the table of shapes with the instructions a byte and an event
#   --shape  with --shapes, only this shape (again for more than one; gen --shapes lists them)
#   --size   the merged file's size (default 256M, 64M with --shapes; K, M, G suffixes)
#   --events-size the size of the files callgrind counts on (default 8M)
#   --runs   timed runs of each merge command (default 11; start-up: 10 times as many)
#   --limit  with --shapes, the seconds of CPU time a run may take (default 60):
#            a program that takes longer on a shape is not run on it again,
#            nor counted by callgrind
#   --crlf   also merge the same file with CR LF line ends
#   --pipes  also the merges through pipes and the update in place (above)
#   --micro  also run the in-memory benchmarks of the core (merge_bench)
#   --dir    where the files go (default: a new directory under $TMPDIR or /tmp)
#   --keep   leave the files there
# The files take about eight times SIZE on disk (twice that with --crlf,
# three times more with --pipes);
# with --shapes, seven times SIZE, the files of one shape at a time, and
# with --events three times the events' size more.
set -euo pipefail
cd "$(dirname "$0")/.."

size= runs=11 limit=60 shapes=0 events=0 eventsize=8M crlf=0 pipes=0 micro=0 dir= keep=0
only=()
while [ $# -gt 0 ]; do
  case $1 in
    --shapes) shapes=1 ;;
    --events) shapes=1 events=1 ;;
    --shape) only+=("$2"); shift ;;
    --size) size=$2; shift ;;
    --events-size) eventsize=$2; shift ;;
    --runs) runs=$2; shift ;;
    --limit) limit=$2; shift ;;
    --crlf) crlf=1 ;;
    --pipes) pipes=1 ;;
    --micro) micro=1 ;;
    --dir) dir=$2; shift ;;
    --keep) keep=1 ;;
    -h | --help) sed -n '2,/^set -euo/{ /^set -euo/d; s/^# \{0,1\}//; p; }' "$0"; exit 0 ;;
    *) sed -n 's/^# Usage: /Usage: /p; /^#   -h, --help/,/^#   --keep/s/^# //p' "$0" >&2; exit 1 ;;
  esac
  shift
done
[ -n "$size" ] || { [ $shapes = 1 ] && size=64M || size=256M; }

# What the build and the report need, installed when missing.
groups=(bench)
[ $micro = 0 ] || groups+=(micro)
[ $events = 0 ] || groups+=(events)
tools/deps "${groups[@]}"

echo "== building (Release)"
build=build/bench
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTINTLIST_BENCH=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build $build >/dev/null
bin=$PWD/$build
# The programs as the .deb links them: the C library dynamically, the C++
# runtime statically; timed at start-up beside the static ones.
debbuild=build/bench-deb
cmake -S . -B $debbuild -G Ninja -DCMAKE_BUILD_TYPE=Release -DTINTLIST_STATIC=OFF \
  -DTINTLIST_STATIC_RUNTIME=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build $debbuild >/dev/null
debbin=$PWD/$debbuild
# The programs of the list, each one's name first on its line.
programs=($(awk '{ print $1 }' "$build/programs.txt"))

if [ -z "$dir" ]; then
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tintlist-bench.XXXXXX")
else
  mkdir -p "$dir"
fi
dir=$(cd "$dir" && pwd)
[ $keep = 1 ] || trap 'rm -rf "$dir"' EXIT

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
machine="$(uname -sr), $(nproc) cores, ${cpu:-unknown processor}; $(df -T "$dir" | awk 'NR == 2 { print $2 }') in $dir"

# The calls that write standard output in one run of a command on FILE.
writes() {
  local file=$1
  shift
  if ! strace -f -o "$dir/trace" -e trace=write,writev,pwrite64,pwritev "$@" \
      <"$file" >"$dir/out.trace" 2>/dev/null; then
    echo "-"
    return
  fi
  grep -cE '^([0-9]+ +)?(write|writev|pwrite64|pwritev)\(1,' "$dir/trace" || true
}

# The commands of a merge run on FILE: cat as the reference, the floor,
# with "dd" a read/write copy for comparison, then the programs.
mergecommands() {
  local file=$1 tag=$2 dd=${3:-} n
  n=$(stat -c %s "$file")
  echo "cat                   -   $n $file $dir/out.$tag.cat cat"
  echo "floor                 cat $n $file $dir/out.$tag.floor $bin/bench/floor"
  [ -z "$dd" ] || echo "dd_bs=64K             cat $n $file $dir/out.$tag.dd dd bs=64K status=none"
  for p in "${programs[@]}"; do
    echo "$p cat $n $file $dir/out.$tag.$p $bin/$p"
  done
}

# Stops the benchmark when a copy made by cat or the floor differs from FILE.
samecopies() {
  local file=$1 tag=$2 c
  for c in cat floor; do
    cmp -s "$file" "$dir/out.$tag.$c" || { echo "$c's copy differs from the file" >&2; exit 2; }
  done
}

# With --events: the user-space instructions of one run of a command on
# FILE, counted by callgrind, or "-" when it fails.
instructions() {
  local file=$1
  shift
  if ! valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$dir/callgrind.log" \
      "$@" <"$file" >"$dir/out.callgrind" 2>/dev/null; then
    echo "-"
    return
  fi
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$dir/callgrind.log"
}

if [ $shapes = 1 ]; then
  table=$dir/shapes.table
  : >"$table"
  if [ $events = 1 ]; then
    # Each program's assembler, from the colour section it writes; and what
    # a merge costs whatever the file, on one that holds only the line
    # "[EXTENSIONS]", taken from every count a byte.
    declare -A assembler=() fixed=()
    printf '[EXTENSIONS]\n' >"$dir/least.ini"
    fixed[floor]=$(instructions "$dir/least.ini" "$bin/bench/floor")
    for p in "${programs[@]}"; do
      assembler[$p]=$("$bin/$p" </dev/null | sed -n 's/^\[\(.*\)CONFIG\]\r*$/\1/p')
      fixed[$p]=$(instructions "$dir/least.ini" "$bin/$p")
    done
  fi
  shapelist=$("$bin/bench/gen" --shapes | awk '{ print $1 }')
  for s in ${only[@]+"${only[@]}"}; do
    grep -qx -- "$s" <<<"$shapelist" || { echo "bench/run.sh: no shape named $s; bench/gen --shapes lists them" >&2; exit 1; }
  done
  [ ${#only[@]} = 0 ] || shapelist=$(printf '%s\n' "${only[@]}")
  for shape in $shapelist; do
    echo "== $shape" >&2
    file=$dir/$shape.ini
    "$bin/bench/gen" --shape "$shape" --size "$size" -o "$file"
    cat "$file" >/dev/null
    mergecommands "$file" shape >"$dir/shape.cmds"
    "$bin/bench/timeit" --runs "$runs" --warmup 1 --limit "$limit" --against floor \
      "$dir/shape.cmds" >"$dir/shape.times"
    samecopies "$file" shape
    # The smaller file that callgrind counts on, and the floor's count.
    if [ $events = 1 ]; then
      small=$dir/$shape.events.ini
      "$bin/bench/gen" --shape "$shape" --size "$eventsize" -o "$small"
      smallbytes=$(stat -c %s "$small")
      floorins=$(instructions "$small" "$bin/bench/floor")
    fi
    # The rows of timeit: NAME WALL USER SYS CPU WALLX CPUX FLOORX MIB/S RSS
    # MiB, or NAME over the limit...
    catms=$(awk '$1 == "cat" { print $2 }' "$dir/shape.times")
    floorms=$(awk '$1 == "floor" { print $2 }' "$dir/shape.times")
    for c in cat floor "${programs[@]}"; do
      row=$(awk -v c="$c" '$1 == c' "$dir/shape.times")
      set -- $row
      over=0
      [ "$2" != over ] || over=1
      # The instructions: a byte of the file, a byte of its twin against
      # the floor's, the events made plain in the twin, and an event.
      ev=
      if [ $events = 1 ]; then
        ins=- plainx=- n=- perevent=-
        case $c in
          cat) ;;
          floor)
            ins=$(awk -v i="$floorins" -v f="${fixed[floor]}" -v b="$smallbytes" \
              'BEGIN { if (i == "-" || f == "-") print "-"; else printf "%.2f", (i - f) / b }')
            plainx=ref
            ;;
          *)
            if [ $over = 0 ]; then
              twin=$dir/$shape.twin.ini
              "$bin/bench/gen" --shape "$shape" --size "$eventsize" --events --plain "${assembler[$c]}" \
                -o "$twin" 2>"$dir/events.txt"
              # The last column of gen --events: the events made plain.
              n=$(awk 'NR > 1 { n += $NF } END { print n + 0 }' "$dir/events.txt")
              shapeins=$(instructions "$small" "$bin/$c")
              twinins=$(instructions "$twin" "$bin/$c")
              rm -f "$twin"
              set -- $(awk -v i="$shapeins" -v t="$twinins" -v f="${fixed[$c]}" -v fl="$floorins" \
                -v ff="${fixed[floor]}" -v b="$smallbytes" -v n="$n" 'BEGIN {
                  if (i == "-" || t == "-" || f == "-") { print "- - -"; exit }
                  printf "%.2f ", (i - f) / b
                  if (fl == "-" || fl == ff) printf "- "; else printf "%.2f ", (t - f) / (fl - ff)
                  if (n > 0) printf "%.1f\n", (i - t) / n; else print "-" }')
              ins=$1 plainx=$2 perevent=$3
              set -- $row
            fi
            ;;
        esac
        ev=$(printf " %7s %10s %9s %9s" "$ins" "$plainx" "$n" "$perevent")
      fi
      if [ $over = 1 ]; then
        w=-
        row=$(awk -v s="$shape" -v c="$c" -v l="$limit" -v cat="$catms" -v floor="$floorms" 'BEGIN {
          printf "%-11s %-15s %9s %7s %7s", s, c, "> " l * 1000, sprintf("> %.0f", l * 1000 / cat),
            sprintf("> %.0f", l * 1000 / floor) }')
        mibs=-
        rss=-
      else
        case $c in
          cat) w=$(writes "$file" cat "$file") ;;
          floor) w=$(writes "$file" "$bin/bench/floor") ;;
          *) w=$(writes "$file" "$bin/$c") ;;
        esac
        row=$(printf "%-11s %-15s %9s %7s %7s" "$shape" "$c" "$2" \
          "$([ "$6" = ref ] && echo 1 || echo "$6")" "$([ "$8" = ref ] && echo 1 || echo "$8")")
        mibs=$9
        rss="${10} ${11}"
        if grep -q "^$c .*FAILED" "$dir/shape.times"; then rss="$rss FAILED"; fi
      fi
      printf "%s%s %8s %8s %12s\n" "$row" "$ev" "$mibs" "$w" "$rss" >>"$table"
    done
    rm -f "$file" "$dir"/out.*
    [ $events = 0 ] || rm -f "$small"
  done
  echo
  echo "== $machine"
  echo "== $(cat --version | head -1)"
  echo "merge of each shape, $size: $runs alternating runs each after 1 warm-up, medians;" \
    "writes: calls writing standard output in one run"
  if [ $events = 1 ]; then
    echo "instructions (callgrind, user space) of a merge of each shape's $eventsize file, less" \
      "those of a merge of [EXTENSIONS] alone:"
    echo "  ins/B a byte; plain x fl a byte of its twin (the events of the shape's kinds made" \
      "plain) over the floor's;"
    echo "  ins/event the instructions of the file less those of its twin, for each event made plain"
  fi
  printf "%-11s %-15s %9s %7s %7s" shape command "wall ms" "x cat" "x floor"
  [ $events = 0 ] || printf " %7s %10s %9s %9s" "ins/B" "plain x fl" events "ins/event"
  printf " %8s %8s %12s\n" "MiB/s" writes "peak RSS"
  cat "$table"
  if [ $events = 1 ]; then
    echo
    echo "the kinds of events each shape is made of or isolates (bench/gen --shapes):"
    "$bin/bench/gen" --shapes | awk -v list="$shapelist" 'BEGIN { split(list, l, "\n"); for (i in l) run[l[i]] = 1 }
      $1 in run { printf "  %-11s %s\n", $1, $2 }'
  fi
  exit
fi

echo "== generating in $dir"
"$bin/bench/gen" --size "$size" --stats -o "$dir/lf.ini"
"$bin/bench/gen" --size 1M -o "$dir/small.ini"
[ $crlf = 0 ] || "$bin/bench/gen" --size "$size" --crlf --stats -o "$dir/crlf.ini"
bytes=$(stat -c %s "$dir/lf.ini")
mib=$((bytes >> 20))

# Into the page cache; the warm-up rounds then make the outputs, so that
# every timed run replaces a file of its own size.
for f in "$dir"/*.ini; do cat "$f" >/dev/null; done

echo "== $machine"
echo "== $(cat --version | head -1)"

echo
mergecommands "$dir/lf.ini" lf dd >"$dir/merge.cmds"
"$bin/bench/timeit" --runs "$runs" --warmup 2 \
  --against floor --title "merge, $mib MiB, LF" "$dir/merge.cmds"
samecopies "$dir/lf.ini" lf

# An up-to-date file, the merge of the one above: -i and --check compare it
# with the merge while they make it, and should cost what the filter does
# to /dev/null.
echo
"$bin/tintlist-m8" <"$dir/lf.ini" >"$dir/up.ini"
upbytes=$(stat -c %s "$dir/up.ini")
{
  echo "filter_>/dev/null - $upbytes $dir/up.ini /dev/null $bin/tintlist-m8"
  echo "-i_up_to_date filter_>/dev/null $upbytes /dev/null /dev/null $bin/tintlist-m8 -i $dir/up.ini"
  echo "--check_-i filter_>/dev/null $upbytes /dev/null /dev/null $bin/tintlist-m8 --check -i $dir/up.ini"
} >"$dir/uptodate.cmds"
"$bin/bench/timeit" --runs "$runs" --warmup 2 \
  --title "up to date, $mib MiB: tintlist-m8 -i and --check against the filter to /dev/null" \
  "$dir/uptodate.cmds"

# A handful of changes in that file, far apart: an empty first line, an
# entry to comment out, an old section in the middle and a line in the
# keyword section at the end. --diff makes its diff from what the merge
# does as it goes, and should cost at most twice what the filter does.
echo
awk -v mid=$((upbytes / 2)) 'NR == 1 { print "" }
  { at += length($0) + 1 }
  at > mid && !done && /^\[/ { print "[AS74]"; print "A=REG"; done = 1 }
  { print }
  /^\[EXTENSIONS\]$/ && !entry { print "ASM=AS10"; entry = 1 }
  END { print "X=1" }' "$dir/up.ini" >"$dir/few.ini"
rm -f "$dir/up.ini"
fewbytes=$(stat -c %s "$dir/few.ini")
cat "$dir/few.ini" >/dev/null
{
  echo "cat    -           $fewbytes $dir/few.ini $dir/out.few.cat cat"
  echo "floor  cat         $fewbytes $dir/few.ini $dir/out.few.floor $bin/bench/floor"
  echo "filter cat         $fewbytes $dir/few.ini $dir/out.few.filter $bin/tintlist-m8"
  echo "--diff filter      $fewbytes $dir/few.ini $dir/out.few.diff $dir/changes $bin/tintlist-m8 --diff"
} >"$dir/diff.cmds"
# --diff ends with status 1 when the file would change, which timeit takes
# for a failure: a shell in front (a millisecond) makes 1 its success.
printf '#!/bin/sh\n"$@"\n[ $? = 1 ]\n' >"$dir/changes"
chmod +x "$dir/changes"
"$bin/bench/timeit" --runs "$runs" --warmup 2 --against floor \
  --title "diff, $mib MiB with a handful of changes: tintlist-m8 --diff against the filter" \
  "$dir/diff.cmds"
samecopies "$dir/few.ini" few
# The diff, applied, is the filter's output.
patch -s -o "$dir/out.few.patched" "$dir/few.ini" <"$dir/out.few.diff"
cmp -s "$dir/out.few.patched" "$dir/out.few.filter" || { echo "the diff applied is not the merge" >&2; exit 2; }
echo "the diff: $(grep -c '^@@' "$dir/out.few.diff") hunks, $(stat -c %s "$dir/out.few.diff") bytes; applied by patch, it is the filter's output"
rm -f "$dir/few.ini" "$dir"/out.few.* "$dir/changes"

if [ $crlf = 1 ]; then
  echo
  mergecommands "$dir/crlf.ini" crlf dd >"$dir/crlf.cmds"
  "$bin/bench/timeit" --runs "$runs" --warmup 2 \
    --against floor --title "merge, $mib MiB, CR LF" "$dir/crlf.cmds"
  samecopies "$dir/crlf.ini" crlf
fi

if [ $pipes = 1 ]; then
  # Each command a small script run by sh, whose arguments are the file, the
  # program and, for the update, the copy it works on.
  printf '%s\n' 'cat "$1" | "$2"' >"$dir/from-pipe.sh"
  printf '%s\n' '"$2" <"$1" | cat' >"$dir/into-pipe.sh"
  printf '%s\n' 'cp "$1" "$3" && "$2" -i "$3"' >"$dir/in-place.sh"
  printf '%s\n' 'cp "$1" "$3" && "$2" <"$3" >"$3.new" && mv "$3.new" "$3"' >"$dir/filter-mv.sh"
  for way in from into; do
    echo
    {
      echo "floor - $bytes /dev/null $dir/out.$way.floor sh $dir/$way-pipe.sh $dir/lf.ini $bin/bench/floor"
      for p in "${programs[@]}"; do
        echo "$p floor $bytes /dev/null $dir/out.$way.$p sh $dir/$way-pipe.sh $dir/lf.ini $bin/$p"
      done
    } >"$dir/$way.cmds"
    what=$([ $way = from ] && echo "read from a pipe that cat writes" || echo "written into a pipe that cat reads")
    "$bin/bench/timeit" --runs "$runs" --warmup 2 \
      --title "merge, $mib MiB, $what, against the floor on the same pipe" "$dir/$way.cmds"
    cmp -s "$dir/lf.ini" "$dir/out.$way.floor" || { echo "the floor's copy through a pipe differs from the file" >&2; exit 2; }
    rm -f "$dir"/out.$way.*
  done
  echo
  {
    echo "filter_and_mv - $bytes /dev/null /dev/null sh $dir/filter-mv.sh $dir/lf.ini $bin/tintlist-m8 $dir/copy.filter.ini"
    echo "-i filter_and_mv $bytes /dev/null /dev/null sh $dir/in-place.sh $dir/lf.ini $bin/tintlist-m8 $dir/copy.inplace.ini"
  } >"$dir/inplace.cmds"
  "$bin/bench/timeit" --runs "$runs" --warmup 2 \
    --title "update in place, $mib MiB that it changes: tintlist-m8 -i COPY against the filter and mv, each behind cp FILE COPY" \
    "$dir/inplace.cmds"
  cmp -s "$dir/copy.filter.ini" "$dir/copy.inplace.ini" || { echo "-i and the filter made different files" >&2; exit 2; }
  rm -f "$dir"/copy.*
fi

echo
{
  echo "cat_/dev/null - - /dev/null $dir/out.start.cat cat /dev/null"
  echo "floor cat_/dev/null - /dev/null $dir/out.start.floor $bin/bench/floor"
  for p in "${programs[@]}"; do
    echo "$p cat_/dev/null - /dev/null $dir/out.start.$p $bin/$p"
  done
  for p in "${programs[@]}"; do
    echo "deb:$p cat_/dev/null - /dev/null $dir/out.start.deb.$p $debbin/$p"
  done
} >"$dir/start.cmds"
"$bin/bench/timeit" --runs $((runs * 10)) --warmup 5 \
  --against floor --title "instruction mode, empty input" "$dir/start.cmds"

echo
mergecommands "$dir/small.ini" small >"$dir/small.cmds"
"$bin/bench/timeit" --runs "$runs" --warmup 1 \
  --against floor --title "merge, 1 MiB, LF (peak RSS against the $mib MiB merge above)" \
  "$dir/small.cmds"
samecopies "$dir/small.ini" small

# The system calls that move the bytes, counted by strace.
echo
echo "system calls moving $mib MiB (strace -f -c)"
calls() {
  strace -f -c -o "$dir/strace.txt" "$@" >"$dir/out.strace" <"$dir/lf.ini" || true
  awk '$NF ~ /^(read|write|copy_file_range|splice|sendfile|pread64|pwrite64|readv|writev|mmap|brk)$/ {
         printf "  %s x%s", $NF, $4  # % time, seconds, usecs/call, calls, [errors,] syscall
       }' "$dir/strace.txt"
  echo
}
printf "%-22s" "cat FILE"
calls cat "$dir/lf.ini"
printf "%-22s" "floor"
calls "$bin/bench/floor"
printf "%-22s" "dd bs=64K"
calls dd bs=64K status=none
printf "%-22s" "${programs[0]}"
calls "$bin/${programs[0]}"

if [ $micro = 1 ]; then
  echo
  echo "== in-memory benchmarks of the core"
  "$bin/bench/merge_bench" --benchmark_min_time=0.5
fi
