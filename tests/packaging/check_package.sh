#!/bin/sh
# Installs the build into a scratch prefix, validates the desktop file and the metainfo, builds
# the Debian package and checks what it holds.
set -eu
build="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/usr" >/dev/null
desktop-file-validate "$scratch/usr/share/applications/org.lumora.Lumora.desktop"
appstreamcli validate --no-net "$scratch/usr/share/metainfo/org.lumora.Lumora.metainfo.xml"
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/*.deb)
contents=$(dpkg-deb --contents "$deb")
for file in usr/bin/lumora usr/share/applications/org.lumora.Lumora.desktop \
            usr/share/metainfo/org.lumora.Lumora.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/org.lumora.Lumora.svg \
            usr/share/icons/hicolor/48x48/apps/org.lumora.Lumora.png \
            usr/share/icons/hicolor/256x256/apps/org.lumora.Lumora.png; do
  echo "$contents" | grep -q " ./$file\$" || { echo "missing from the package: $file"; exit 1; }
done
dpkg-deb --field "$deb" Depends | grep -q libmpv2 || { echo "the package does not depend on libmpv2"; exit 1; }
echo "package ok: $(basename "$deb")"
