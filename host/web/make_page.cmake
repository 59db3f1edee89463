# Writes a program's page: shell.html with the style and the script put in, naming the
# program's script and the function that starts it. cmake -P, with PROGRAM, FACTORY,
# SCRIPT, JSPI_SCRIPT (the build for browsers with JavaScript Promise Integration), ASSETS and
# OUT defined.
file(READ "${ASSETS}/shell.html" html)
file(READ "${ASSETS}/page.css" css)
file(READ "${ASSETS}/page.js" js)
string(REPLACE "@GW_PAGE_CSS@" "${css}" html "${html}")
string(REPLACE "@GW_PAGE_JS@" "${js}" html "${html}")
string(REPLACE "@GW_PROGRAM@" "${PROGRAM}" html "${html}")
string(REPLACE "@GW_SCRIPT@" "${SCRIPT}" html "${html}")
string(REPLACE "@GW_JSPI_SCRIPT@" "${JSPI_SCRIPT}" html "${html}")
string(REPLACE "@GW_FACTORY@" "${FACTORY}" html "${html}")
file(WRITE "${OUT}.part" "${html}")
file(RENAME "${OUT}.part" "${OUT}")
