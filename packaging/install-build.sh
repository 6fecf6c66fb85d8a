#!/usr/bin/env bash
# install-build.sh BUILD [PREFIX]: installs the build tree BUILD into PREFIX (default ~/.local).
# BUILD's install rules give the tree the release archive holds; install.sh, staged beside it
# as in the archive, places it.
set -euo pipefail
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$1" --prefix "$stage" --strip >/dev/null
cp "$(dirname "$0")/archive/install.sh" "$stage/"
bash "$stage/install.sh" "${@:2}"
