#!/usr/bin/env bash
# Runs a command of the tree as an ordinary user, for a machine whose own
# runs are root's (CI):
#   scripts/as-user.sh ./test.sh
# As root it makes the system user zafrel-ci when missing, copies the
# tree's files (those git tracks or would track, as they stand now) into a
# fresh folder of that user's, runs the command there with a home of its
# own, and removes the folder at the end. Root ignores file modes, so only
# such a run shows what a user who is not root meets. Not as root, it runs
# the command where it stands.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || { echo "uso: scripts/as-user.sh ORDEN [ARGUMENTOS...]" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi

user=zafrel-ci
# Two runs at once may both find the user missing; the second add fails,
# and the user is there all the same.
id -u "$user" >/dev/null 2>&1 \
  || useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" \
  || id -u "$user" >/dev/null

dir=$(mktemp -d /tmp/zafrel-as-user.XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/tree" "$dir/home"
git ls-files -z --cached --others --exclude-standard \
  | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
  | tar --null -T - -cf - | tar -xf - -C "$dir/tree"
chown -R "$user:" "$dir"
chmod 0700 "$dir"

cd "$dir/tree"
# The user's own home and runtime: nothing of root's environment points
# the run at root's files.
runuser -u "$user" -- env -u XDG_RUNTIME_DIR HOME="$dir/home" USER="$user" LOGNAME="$user" "$@"
