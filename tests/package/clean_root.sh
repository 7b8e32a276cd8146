# clean_root.sh - minimal Debian 12 roots for checks that must not see this machine's packages.
# Sourced by the package test and scripts/fresh-machine-check; needs bash, root, debootstrap and
# unshare (util-linux).
#
#   clean_root_base CACHE       makes CACHE/base once: debootstrap --variant=minbase bookworm,
#                               then apt-get update inside; returns 77 with the reason on standard
#                               error where no root can be made here (not root, no debootstrap,
#                               no mount namespace, no mirror)
#   clean_root_copy FROM TO     TO becomes a fresh copy of the root FROM
#   clean_root_run ROOT CMD...  runs CMD inside ROOT with chroot, in a private mount and process
#                               namespace with its own /proc, and CACHE/apt-archives (set by
#                               clean_root_base) as its package cache; every mount ends with CMD,
#                               so nothing outside is touched and ROOT can be deleted at once
#
# The mirror is the one this machine's apt uses for bookworm (deb.debian.org when none is found);
# FX_DEBIAN_MIRROR overrides it.

clean_root_mirror() {
  if [ -n "${FX_DEBIAN_MIRROR:-}" ]; then echo "$FX_DEBIAN_MIRROR"; return; fi
  local uri
  uri=$(grep -hs -A3 '^Types: deb$' /etc/apt/sources.list.d/debian.sources | sed -n 's/^URIs: *\([^ ]*debian\)$/\1/p' | head -1)
  [ -n "$uri" ] || uri=$(sed -n 's/^deb \(http[^ ]*debian\)\/\{0,1\} bookworm main.*/\1/p' /etc/apt/sources.list 2>/dev/null | head -1)
  echo "${uri:-http://deb.debian.org/debian}"
}

clean_root_base() {
  CLEAN_ROOT_CACHE="$1"
  local base="$CLEAN_ROOT_CACHE/base"
  mkdir -p "$CLEAN_ROOT_CACHE/apt-archives/partial"
  [ -f "$base/.complete" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: a clean Debian root needs root (debootstrap and chroot); run as root" >&2; return 77
  fi
  if ! command -v debootstrap >/dev/null; then
    echo "SKIP: debootstrap is not installed (scripts/install-deps installs it)" >&2; return 77
  fi
  if ! unshare --mount --pid --fork true 2>/dev/null; then
    echo "SKIP: no private mount namespace here (unshare --mount fails), so no chroot with its own /proc" >&2
    return 77
  fi
  local mirror log="$CLEAN_ROOT_CACHE/debootstrap.log"
  mirror=$(clean_root_mirror)
  echo "making a minimal Debian 12 root from $mirror (once per build directory; a few minutes)"
  rm -rf "$base" "$base.new"
  if ! debootstrap --variant=minbase --cache-dir="$CLEAN_ROOT_CACHE/apt-archives" bookworm "$base.new" "$mirror" \
      >"$log" 2>&1; then
    echo "SKIP: debootstrap could not make a Debian 12 root from $mirror; the end of $log:" >&2
    tail -5 "$log" >&2
    rm -rf "$base.new"
    return 77
  fi
  if ! clean_root_run "$base.new" apt-get update -qq >>"$log" 2>&1; then
    echo "SKIP: apt-get update fails inside the new root; the end of $log:" >&2
    tail -5 "$log" >&2
    rm -rf "$base.new"
    return 77
  fi
  touch "$base.new/.complete"
  mv "$base.new" "$base"
}

clean_root_copy() {
  rm -rf "$2"
  cp -a "$1" "$2"
}

clean_root_run() {
  local root="$1"
  shift
  unshare --mount --pid --fork --mount-proc="$root/proc" /bin/sh -c '
    root=$1; archives=$2; shift 2
    [ -n "$archives" ] && mount --bind "$archives" "$root/var/cache/apt/archives"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@"' \
    clean-root "$root" "${CLEAN_ROOT_CACHE:+$CLEAN_ROOT_CACHE/apt-archives}" "$@"
}
