# Run by cmake --install: writes the desktop entry for the prefix being installed into (which
# may differ from the one configured) and installs it. Expects ZELNORI_SOURCE_DIR,
# ZELNORI_BINARY_DIR, ZELNORI_BINDIR and ZELNORI_DATADIR.
set(program "${CMAKE_INSTALL_PREFIX}/${ZELNORI_BINDIR}/zelnori")
set(ZELNORI_TRYEXEC "${program}")
# Exec= quoting: inside double quotes, " ` $ and \ are escaped with a backslash, and every
# backslash is doubled once more by the key file's own escaping.
string(REPLACE "\\" "\\\\\\\\" quoted "${program}")
string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
string(REPLACE "`" "\\\\`" quoted "${quoted}")
string(REPLACE "$" "\\\\$" quoted "${quoted}")
if(program MATCHES "[ \t\"`$\\\\'<>~|&;*?#()]")
  set(ZELNORI_EXEC "\"${quoted}\"")
else()
  set(ZELNORI_EXEC "${program}")
endif()
string(REPLACE "\\" "\\\\" ZELNORI_TRYEXEC "${ZELNORI_TRYEXEC}")
configure_file("${ZELNORI_SOURCE_DIR}/resources/zelnori.desktop.in" "${ZELNORI_BINARY_DIR}/zelnori.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZELNORI_DATADIR}/applications" TYPE FILE
     FILES "${ZELNORI_BINARY_DIR}/zelnori.desktop")
