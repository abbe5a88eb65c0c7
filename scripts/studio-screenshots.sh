#!/usr/bin/env bash
# Writes a PNG of the studio in its main states (light palette, offscreen) into docs/images/.
# Run it again whenever the studio's look changes, and commit the images with the change.
exec "$(dirname "$0")/write-screenshots.sh" StudioScreenshots
