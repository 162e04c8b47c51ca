#!/bin/sh
# Renders the hicolor PNG sizes of the icon from mosvik.svg (needs rsvg-convert, package librsvg2-bin).
# Run it here after changing the drawing and commit the PNGs with it.
set -eu
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" mosvik.svg -o "mosvik-$size.png"
done
