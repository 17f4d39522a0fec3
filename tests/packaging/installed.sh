#!/usr/bin/env bash
# zhost as it is installed, away from the tree it was built in:
#   tests/packaging/installed.sh SOURCE_DIR BUILD_DIR install
#       `cmake --install` into a throwaway DESTDIR under a prefix other than
#       the configured one (the tree must be relocatable as a whole);
#   tests/packaging/installed.sh SOURCE_DIR BUILD_DIR package
#       the Debian package of scripts/package.sh (lintian clean of errors),
#       its contents listed with dpkg-deb -c and unpacked with dpkg-deb -x.
# Either way: exactly the expected files, run paths that are all $ORIGIN's,
# a desktop entry that validates, a manual page man reads without a warning,
# and the demo sheet printed by the installed zhost in a mount namespace of
# its own where the source and build folders are hidden under empty file
# systems, so nothing there can be reached; the same sheet with its code is
# read back by the installed zhost firmas (the scan reader's library, which
# only firmas opens, found in the package's folder).
#
# Exits 77 (CTest counts it as skipped, with this script's reason) only when
# the system allows no mount namespace to this user; every other check has
# run by then.
set -euo pipefail
src=$(cd "${1:?uso: installed.sh SOURCE_DIR BUILD_DIR install|package}" && pwd)
build=$(cd "${2:?}" && pwd)
mode=${3:?}
work=$(mktemp -d /tmp/zafrel-installed.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "installed.sh ($mode): $*" >&2; exit 1; }
trap 'echo "installed.sh ($mode): falló la orden de la línea $LINENO" >&2' ERR

version=$(sed -n 's/^razozoru (\([^)]*\)).*/\1/p;q' "$src/packaging/debian/changelog")
root=$work/root
case "$mode" in
install)
  prefix=/opt/zafrel
  DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install falló: $(cat "$work/install.log")"
  (cd "$root" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$work/files"
  ;;
package)
  prefix=/usr
  deb=$("$src/scripts/package.sh" "$build" "$work/out") || fail "scripts/package.sh falló"
  dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$' | sed 's|^\./||' | sort >"$work/files"
  dpkg-deb -x "$deb" "$root"
  # The dependencies dpkg-shlibdeps found (Qt's libraries among them), and
  # those it cannot see.
  depends=$(dpkg-deb -f "$deb" Depends)
  for p in libqt6widgets6 libqt6sql6 libc6 libpq5 libcups2 libqt6sql6-sqlite fonts-liberation; do
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "el paquete no depende de $p: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "versión $(dpkg-deb -f "$deb" Version), no $version"
  ;;
*) fail "modo desconocido: $mode" ;;
esac

# --- exactly the files of an installation --------------------------------------
p=${prefix#/}
libdir=$(cd "$root/$p" && find lib -mindepth 1 -maxdepth 2 -type d -name razozoru | head -1)
[ -n "$libdir" ] || fail "no hay carpeta razozoru bajo $prefix/lib"
{
  echo "$p/bin/zhost"
  for f in RAzOzoru.zmod libOZGnProceOP.so libOZafrelOPR.so libzescaneos.so; do echo "$p/$libdir/$f"; done
  echo "$p/share/applications/zhost.desktop"
  for s in 16 24 32 48 64 128 256; do echo "$p/share/icons/hicolor/${s}x${s}/apps/zhost.png"; done
  echo "$p/share/icons/hicolor/scalable/apps/zhost.svg"
  echo "$p/share/man/man1/zhost.1.gz"
  echo "$p/share/doc/razozoru/changelog.gz"
  echo "$p/share/doc/razozoru/copyright"
} | sort >"$work/expected"
diff -u "$work/expected" "$work/files" >"$work/files.diff" || fail "los archivos instalados no son los esperados:
$(cat "$work/files.diff")"

# --- run paths: $ORIGIN's only ----------------------------------------------------
for f in "$root/$p/bin/zhost" "$root/$p/$libdir"/*; do
  paths=$(readelf -d "$f" | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]/\2/p')
  [ -n "$paths" ] || fail "$f no tiene ruta de ejecución"
  tr ':' '\n' <<<"$paths" | while IFS= read -r path; do
    case "$path" in '$ORIGIN' | '$ORIGIN/'*) ;; *) fail "$f busca bibliotecas en $path" ;; esac
  done
done

# --- what the desktop and man read -------------------------------------------------
desktop-file-validate "$root/$p/share/applications/zhost.desktop" || fail "la entrada de escritorio no es válida"
for s in 16 256; do
  size=$(identify -format '%wx%h' "$root/$p/share/icons/hicolor/${s}x${s}/apps/zhost.png")
  [ "$size" = "${s}x${s}" ] || fail "el icono de ${s}x${s} mide $size"
done
LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -E UTF-8 -l "$root/$p/share/man/man1/zhost.1.gz" >"$work/man.txt" 2>"$work/man.err" ||
  fail "man no lee la página: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "man avisa al leer la página:
$(cat "$work/man.err")"
grep -q "zhost $version" "$work/man.txt" || fail "la página no nombra la versión $version"
# The page and --help come from one description: every option and variable
# the help names, the page names too.
"$build/zhost" --help >"$work/help.txt"
for word in $(grep -oE -- '--[a-z][a-z-]*|\b[A-Z][A-Z_]{4,}\b' "$work/help.txt" | sort -u); do
  grep -qF -- "$word" "$work/man.txt" || fail "la ayuda nombra $word y la página de manual no"
done

# --- the demo sheet, with the source and the build out of reach -------------------
cat >"$work/road.sh" <<'ROAD'
set -euo pipefail
src=$1 build=$2 zhost=$3 work=$4
mount -t tmpfs -o size=1m zafrel-oculta "$src"
case "$build/" in "$src/"*) ;; *) mount -t tmpfs -o size=1m zafrel-oculta "$build" ;; esac
[ ! -e "$build/zhost" ] && [ ! -e "$src/CMakeLists.txt" ] || { echo "the build is still in reach" >&2; exit 1; }
cd "$work"
"$zhost" --version | head -1
"$zhost" initdb --db demo.sqlite --demo >/dev/null
"$zhost" report --db demo.sqlite --empresa 1 --fecha 16/12/2026 --parametro 1 --secuencial 1 --sesion 11 --pdf hoja.pdf
"$zhost" report --db demo.sqlite --empresa 1 --fecha 16/12/2026 --parametro 1 --secuencial 1 --sesion 11 --codigo \
  --pdf codigo.pdf
"$zhost" firmas --db demo.sqlite --empresa 1 codigo.pdf >firmas.csv
ROAD
if [ "$(id -u)" -eq 0 ]; then ns=(unshare --mount --propagation private)
else ns=(unshare --map-root-user --mount --propagation private); fi
if ! "${ns[@]}" true 2>"$work/unshare.err"; then
  echo "installed.sh ($mode): sin un espacio de montaje propio ($(cat "$work/unshare.err")), la hoja no se prueba lejos de la compilación" >&2
  exit 77
fi
env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "${ns[@]}" bash "$work/road.sh" "$src" "$build" "$root/$p/bin/zhost" "$work" \
  >"$work/road.out" 2>"$work/road.err" || fail "el zhost instalado no escribió la hoja: $(cat "$work/road.err")"
[ "$(head -1 "$work/road.out")" = "zhost $version" ] || fail "zhost --version dice «$(head -1 "$work/road.out")»"
text=$(pdftotext "$work/hoja.pdf" -)
for want in 'Participantes' 'SEGURIDAD Y SALUD EN EL TRABAJO'; do
  grep -q "$want" <<<"$text" || fail "la hoja no muestra «$want»"
done
grep -q 'Se leyeron 1 de 1 páginas.' "$work/road.err" || fail "firmas no leyó la hoja: $(cat "$work/road.err")"
[ "$(head -1 "$work/firmas.csv")" = "pagina,fila,numero,nombre,firma,tinta" ] && [ "$(wc -l <"$work/firmas.csv")" -gt 1 ] ||
  fail "firmas no escribió las filas de la hoja: $(cat "$work/firmas.csv")"
echo "installed.sh ($mode): passed"
