#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Vaskelo needs.
# Safe to run again: it only installs what is missing.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-l10n-tools libgl1-mesa-dev
  # Qt's own German texts for its dialogs and buttons
  qt6-translations-l10n
  # audio layer
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libsoundtouch-dev libfluidsynth-dev timgm6mb-soundfont libpulse-dev pulseaudio libfftw3-dev
  # CD
  libcdio-dev libcdio-paranoia-dev libcddb2-dev libcdio-utils cd-paranoia libdiscid-dev
  # the CD rip benchmark times both sides with /usr/bin/time
  time
  # printing and help manuals (PDF checks), file associations, the Debian package
  poppler-utils xdg-utils desktop-file-utils shared-mime-info libglib2.0-bin dpkg-dev fakeroot file
  # the font the manuals are set in
  fonts-dejavu-core
  # data, pictures
  libjpeg62-turbo-dev libpng-dev libsqlite3-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  ffmpeg lame vorbis-tools flac opus-tools sox libsox-fmt-base musepack-tools
  # Monkey's Audio test files (a Java port of its encoder)
  libjmac-java default-jre-headless
  xvfb xauth dbus-daemon dbus python3 python3-mutagen kid3-cli libtag1-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

echo "Installing: ${missing[*]}"
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
