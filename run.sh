#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and starts the program with the given
# arguments in the caller's working folder (relative paths among them are the caller's).
set -euo pipefail
checkout=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
[[ -x $checkout/build/quolmar ]] || echo "The first build takes some minutes; later starts build only what changed."
# Only what runs: the program, the window library, the preview modules, the splitter, the catalogues.
QUOLMAR_TARGETS="quolmar quolmar_lang" "$checkout/scripts/setup.sh" build
exec "$checkout/build/quolmar" "$@"
