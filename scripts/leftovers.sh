#!/usr/bin/env bash
# What a test run leaves behind: processes of the build or of the run, the tests' channel blocks
# in /dev/shm, FUSE mounts of the test disk, and files in the run's temporary folder. Sourced by
# scripts/test; also runs alone:
#   scripts/leftovers.sh BUILD_FOLDER [FILE_OF_BLOCKS_BEFORE [MARK [RUN_TMPDIR]]]
set -euo pipefail

# The names the tests give their channels (TUNEGARDEN_KOM_NAME, the temporary places).
TG_TEST_BLOCKS='^(tg-.*|my-test|n{200,})$'

# tg_test_blocks: the tests' channel blocks in /dev/shm now, one name a line.
tg_test_blocks() {
  local name
  for name in /dev/shm/*; do
    [ -e "$name" ] || continue
    name=${name#/dev/shm/}
    [[ "$name" =~ $TG_TEST_BLOCKS ]] && echo "$name"
  done
  return 0
}

# tg_block_in_use NAME: true while a living process maps the block, or while the test process
# whose id the name carries first lives (another run of the suite on this machine).
tg_block_in_use() {
  local number
  number=$(grep -o '[0-9]\+' <<<"$1" | head -n 1)
  [ -n "$number" ] && [ -e "/proc/$number" ] && return 0
  grep -qsF "/dev/shm/$1 " /proc/[0-9]*/maps 2>/dev/null
}

# tg_run_processes BUILD MARK: "pid executable" of every living process whose program lies under
# BUILD, or that carries MARK (TG_TEST_RUN) in its environment: a program the tests copied elsewhere.
tg_run_processes() {
  local build pid exe
  build=$(cd "$1" && pwd -P)
  for pid in /proc/[0-9]*; do
    pid=${pid#/proc/}
    [ "$pid" = "$$" ] && continue
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    exe=${exe% (deleted)}
    case "$exe" in
      "$build"/*) echo "$pid $exe" ;;
      *) [ -n "$2" ] && grep -qzxF "TG_TEST_RUN=$2" "/proc/$pid/environ" 2>/dev/null && echo "$pid $exe" ;;
    esac
  done
  return 0
}

# tg_test_mounts BUILD [TMP]: the mount points of FUSE file systems under BUILD or TMP (where the
# tests mount their test disk), one a line.
tg_test_mounts() {
  local build tmp="${2:-}" source point type rest
  build=$(cd "$1" && pwd -P)
  [ -n "$tmp" ] && tmp=$(cd "$tmp" 2>/dev/null && pwd -P || echo "$tmp")
  while read -r source point type rest; do
    [[ "$type" == fuse* ]] || continue
    point=$(printf '%b' "$point")  # /proc/mounts writes blanks and such as octal escapes
    if [[ "$point" == "$build"/* || ( -n "$tmp" && "$point" == "$tmp"/* ) ]]; then
      echo "$point"
    fi
  done </proc/mounts
  return 0
}

# tg_check_leftovers BUILD BEFORE [MARK [TMP]]: names, ends and removes what the run left
# (processes of the build or of the run, channel blocks not in the list BEFORE that no living
# process maps, FUSE mounts of the tests, anything in the run's temporary folder TMP); fails when
# it found any.
tg_check_leftovers() {
  local build="$1" before="$2" mark="${3:-}" tmp="${4:-}" found=0 pid exe name point killed=()
  while read -r pid exe; do
    [ -n "$pid" ] || continue
    echo "left running: process $pid ($exe); killed" >&2
    kill -KILL "$pid" 2>/dev/null || true
    killed+=("$pid")
    found=1
  done < <(tg_run_processes "$build" "$mark")
  # The killed ones must have let go of their blocks (a zombie maps nothing) before they count.
  for pid in "${killed[@]}"; do
    for _ in $(seq 100); do grep -qs . "/proc/$pid/maps" || break; sleep 0.1; done
  done
  while read -r name; do
    [ -n "$name" ] || continue
    grep -qxF "$name" <<<"$before" && continue
    tg_block_in_use "$name" && continue
    echo "left in /dev/shm: $name ($(stat -c %s "/dev/shm/$name" 2>/dev/null || echo '?') bytes); removed" >&2
    rm -f "/dev/shm/$name"
    found=1
  done < <(tg_test_blocks)
  while read -r point; do
    [ -n "$point" ] || continue
    echo "left mounted: $point; unmounted" >&2
    fusermount3 -u -z "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
    found=1
  done < <(tg_test_mounts "$build" "$tmp")
  if [ -n "$tmp" ] && [ -d "$tmp" ]; then
    for name in "$tmp"/* "$tmp"/.[!.]*; do
      [ -e "$name" ] || [ -L "$name" ] || continue
      echo "left in the temporary folder: ${name#"$tmp"/}; removed" >&2
      rm -rf "$name"
      found=1
    done
  fi
  if [ "$found" -ne 0 ]; then
    echo "The tests left the above behind." >&2
    return 1
  fi
  return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  tg_check_leftovers "${1:?build folder}" "$(cat "${2:-/dev/null}")" "${3:-}" "${4:-}"
fi
