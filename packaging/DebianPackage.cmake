# The Debian binary package of everything the install rules put in place.
# Library dependencies come from dpkg-shlibdeps; runtime-packages.txt adds what
# the programs need without linking it (fonts, translations).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/runtime-packages.txt runtime_packages REGEX "^[^#]")
list(JOIN runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cardgen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "cardgen maintainers <maintainers@cardgen.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepaid-card credential generator")
# Lines of at most 80 characters, as Debian's tools show them.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Makes batches of prepaid-card credentials: each line is a card number (a"
    "face-value code, a batch code and a zero-padded running number) and a random"
    "password from one of six character classes, drawn from the system's secure"
    "random generator."
    ""
    "cardgen is the window: type the codes, pick the class, length and count,"
    "generate, and save the list as a GBK text file. cardgen-cli makes the same"
    "lines without a window, for scripts and large runs.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://cardgen.example.org/)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships programs without their symbols.
set(CPACK_STRIP_FILES ON)
# Control files with the modes Debian's policy gives them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
