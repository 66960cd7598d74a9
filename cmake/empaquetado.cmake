# The Debian package: the program and its desktop files, never the stand-in core or anything of the tests.
set(CPACK_PACKAGE_NAME "sendal")
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "Orvane <soporte@${SENDAL_DOMINIO_WEB}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cliente de red en modo proxy a traves de un nodo remoto (VLESS + Reality)")
set(CPACK_PACKAGE_DESCRIPTION
    "Sendal drives the Xray-core network core with one VLESS + XTLS Reality outbound and local SOCKS5 and\nHTTP listeners, with a signed node catalog and a Spanish interface in a GTK window.\nThe network core itself is not included: place it beside the program as xray.")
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
include(CPack)
