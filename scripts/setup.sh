#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Lumas developers
# Installs the Debian packages that building, testing and running Lumas need, and any further
# packages named as arguments (scripts/package.sh adds its tools so). Safe to run again: it only
# calls apt-get when a package is missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  # The run archive: Qt SQL's SQLite driver, and the sqlite3 tool to look into the database.
  libqt6sql6-sqlite sqlite3
  # Qt HTTP Server for /metrics; its CMake package also needs Qt WebSockets, which Debian's
  # qt6-httpserver-dev does not pull in.
  qt6-httpserver-dev qt6-websockets-dev
  # Notifications: e-mail through the lab's SMTP server (libcurl); the tests start a D-Bus session
  # bus of their own (dbus-daemon).
  libcurl4-openssl-dev dbus
  python3-yaml  # the check of the Prometheus alert rules (tests/metrics)
  python3-jsonschema  # the check of the programme files' schema (tests/packaging)
  desktop-file-utils appstream  # the checks of the desktop entry and the metainfo (tests/packaging)
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dseg fonts-liberation2
  clang-format clang-tidy clang libclang-rt-14-dev
  xvfb xauth openbox x11-utils poppler-utils fonts-dejavu-extra
  locales  # a decimal-comma locale (de_DE.UTF-8, made below) for the tests of every locale
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

# The tests read and print numbers under a decimal-comma locale too: de_DE.UTF-8 is made once.
make_comma_locale() {
  if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    return
  fi
  "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
}

if [ ${#missing[@]} -eq 0 ]; then
  make_comma_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
make_comma_locale
