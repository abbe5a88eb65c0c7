#!/usr/bin/env bash
# Writes a PNG of each step of the first-run window and of the gesture diagram (light palette, offscreen) into docs/images/.
# Run it again whenever a step changes, and commit the images.
exec "$(dirname "$0")/write-screenshots.sh" OnboardingScreenshots
