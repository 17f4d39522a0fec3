#!/usr/bin/env bash
# Builds, creates the demo database if missing and opens the host with the
# plug-in on it. Without a display it writes the demo session's sheet to
# hoja-asistencia.pdf through the batch road instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh plain

[ -f demo.sqlite ] || build/zhost initdb --db demo.sqlite --demo

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/zhost --db demo.sqlite --empresa 1
fi

echo "No hay pantalla disponible: se genera la hoja de asistencia de la sesión de demostración."
source scripts/demo-session.sh
build/zhost report --db demo.sqlite "${DEMO_SESSION[@]}" --pdf hoja-asistencia.pdf
echo "$(pwd)/hoja-asistencia.pdf"
