#!/usr/bin/env bash
# Builds the Debian package razozoru from a build folder and checks it:
#   scripts/package.sh [BUILD_DIR [OUT_DIR]]     default build/ and BUILD_DIR/package/
# The build folder must be built (scripts/build.sh). CPack installs it into
# a staging folder of its own, finds the package's dependencies with
# dpkg-shlibdeps and writes OUT_DIR/razozoru_VERSION_ARCH.deb; lintian then
# reads the package, and any error it reports fails the script. Prints the
# package's path on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
out=${2:-$build/package}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -f "$build/CPackConfig.cmake" ] || { echo "package.sh: $build no es una carpeta de compilación (scripts/build.sh)" >&2; exit 1; }
rm -f "$out"/*.deb
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  echo "package.sh: cpack no pudo hacer el paquete:" >&2
  sed 's/^/  /' "$out/cpack.log" >&2
  exit 1
fi
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: cpack no dejó un solo paquete en $out" >&2; exit 1; }
# Errors fail; warnings and notes are shown.
if ! lintian --fail-on error --tag-display-limit 0 "${debs[0]}" >"$out/lintian.log" 2>&1; then
  echo "package.sh: lintian encuentra errores en ${debs[0]}:" >&2
  sed 's/^/  /' "$out/lintian.log" >&2
  exit 1
fi
[ -s "$out/lintian.log" ] && sed 's/^/lintian: /' "$out/lintian.log" >&2
echo "${debs[0]}"
