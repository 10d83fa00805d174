# The Debian package, made by `scripts/package` (CPack's DEB generator). Its dependencies are
# computed by dpkg-shlibdeps from the libraries the program links, never written by hand.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyvane)
set(CPACK_PACKAGE_VENDOR "The Tallyvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The terms of use forbid copying and distributing the program: not free software in Debian's
# sense, so its section sits in the non-free area.
set(CPACK_DEBIAN_PACKAGE_SECTION non-free/misc)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tallyvane developers <maintainers@tallyvane.example>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop program that writes, keeps and prints sales invoices")
# The extended description: lines of at most 79 characters (Debian's limit is 80 with the
# leading space the package adds).
set(CPACK_PACKAGE_DESCRIPTION
    "Tallyvane writes sales invoices in one window: your logo and company block,
the customer and shipping addresses, the invoice number and date, up to 100
item lines, 20 named taxes, shipping and a closing comment. Calculate fills in
the totals and lists every cell that is not a number. Save keeps each invoice
under its number in one file in the user's data folder. Print and Preview
render the pages for the chosen printer.")

include(CPack)
