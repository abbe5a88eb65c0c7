#!/usr/bin/env bash
# Writes a PNG of every settings section (light palette, offscreen) into docs/images/.
# Run it again whenever a pane changes, and commit the images with the change.
exec "$(dirname "$0")/write-screenshots.sh" SettingsScreenshots
