#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Mosvik need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format python3
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-tools-dev qt6-l10n-tools  # CMake's Qt6::LinguistTools, lupdate and lrelease
  qt6-translations-l10n  # Qt's own texts (buttons, file dialogs) in the user's language
  qt6-image-formats-plugins  # Qt's WebP and TIFF readers
  libjpeg62-turbo-dev
  libfluidsynth-dev timgm6mb-soundfont
  libgtest-dev libbenchmark-dev zlib1g-dev  # zlib: the tests write large pictures with it
  clang libclang-rt-14-dev llvm  # the sanitizer build and the fuzz targets; llvm-symbolizer for their reports
  xvfb xdotool imagemagick openbox x11-utils
  sway qt6-wayland grim wtype  # the desktop test on Wayland: compositor, Qt's platform plugin, screenshots, keys
  poppler-utils desktop-file-utils appstream librsvg2-bin
  mate-backgrounds
  emscripten nodejs  # the sent puzzle's web page: the game's core built to WebAssembly
  chromium  # the web page's tests run it headless
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${packages[@]}"
