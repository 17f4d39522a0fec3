#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# As root it installs what is missing; otherwise it prints the one
# apt-get line needed and fails.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n
  libcairo2-dev libpango1.0-dev fonts-liberation
  libgtest-dev libgmock-dev googletest
  poppler-utils postgresql libsqlite3-dev libpq-dev
  tzdata
)
# The screenshot road: an X server, a window manager, input and capture.
packages+=(xvfb openbox xdotool x11-apps x11-utils imagemagick)
# What a screen reader is told: a session bus, the accessibility bus and
# registry, and Python's AT-SPI bindings to read the tree.
packages+=(dbus-daemon at-spi2-core python3-pyatspi)
# Fonts for names outside Latin, Greek and Cyrillic; qpdf reads a PDF's structure
# in the tests, and libqpdf (with zlib for the page contents) finishes every PDF
# the report engine writes.
packages+=(fonts-noto-core fonts-noto-cjk qpdf libqpdf-dev zlib1g-dev)
# A standby, pgpool-II and PgBouncer in front of the test cluster.
packages+=(pgpool2 pgbouncer)
# Page codes and scanned sheets read back: QR codes made (libqrencode) and
# found (zbar), scanned PDFs drawn (poppler), TIFF read; the tests' scans
# are rasterised by Ghostscript.
packages+=(libqrencode-dev libzbar-dev libpoppler-glib-dev libtiff-dev ghostscript)
# The icon drawn at its sizes, the manual page read back, the package made
# and checked, and its desktop entry validated.
packages+=(librsvg2-bin man-db groff-base dpkg-dev binutils lintian desktop-file-utils)
# Printing: libcups (looked up at run time, its headers to build), the test
# run's own CUPS server with its socket backend and pdftopdf filter, its
# command-line tools, and the printers' listener.
packages+=(libcups2 libcups2-dev cups-daemon cups-client cups-filters python3)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Instalando paquetes: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Faltan paquetes. Instálelos con:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
