#!/usr/bin/env bash
# Kills a recorder fed a 1 Hz stream at random moments, restarts it on the same folders and
# counts the points it reported stored that are missing at the end. Usage: kill-campaign.sh [kills]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j 6 --target model_tests crash_recorder
MORLENTA_CRASH_KILLS=${1:-100} build/model/model_tests --gtest_filter='CrashTest.KillsAtRandomMomentsLoseNoStoredPoint'
