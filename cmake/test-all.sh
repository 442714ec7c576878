#!/bin/sh
# Builds the project and runs every test.
set -eu
cd "$(dirname "$0")/.."
cmake --workflow --preset default
