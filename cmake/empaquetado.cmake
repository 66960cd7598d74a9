# The Debian package: the program and its desktop files, never the stand-in core or anything of the tests.
set(CPACK_PACKAGE_NAME "sendal")
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "${SENDAL_CONTACTO}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "proxy-mode network client through a remote VLESS + Reality node")
# Lines of at most 80 characters, as Debian's tools expect.
set(CPACK_PACKAGE_DESCRIPTION [[
Sendal drives the Xray-core network core with one VLESS + XTLS Reality
outbound and local SOCKS5 and HTTP listeners, with a signed node catalog
and a Spanish interface in a GTK window.

The network core itself is not included: place it beside the program, as
/usr/bin/xray.]])
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${SENDAL_DOMINIO_WEB}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
# dpkg-shlibdeps reads the libraries the program links and declares exactly those packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs WebKit runs by path rather than links, so shlibdeps cannot see them: bubblewrap and the D-Bus
# proxy build the web process's sandbox. CPack appends the shlibdeps list to this one.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy")
# nftables for the kill-switch probe; a Japanese font for the katakana of the intro's code rain.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "nftables, fonts-noto-cjk | fonts-ipafont-gothic")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# cpack reads this file when it runs, whoever runs it: it dates the package's files from the last commit.
set(CPACK_SENDAL_FUENTES "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/fecha_paquete.cmake")
include(CPack)
