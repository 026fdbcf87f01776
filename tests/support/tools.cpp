/*
 * Reports which of a test's outside programs are missing from PATH, and whether
 * ZELNORI_REQUIRE_TOOLS is exactly "1".
 */
#include "tools.h"
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>

namespace testenv {

bool toolsRequired() {
    const char* v = std::getenv("ZELNORI_REQUIRE_TOOLS");
    return v && std::strcmp(v, "1") == 0;
}

std::string missingTools(std::initializer_list<Tool> tools) {
    std::string out;
    for (const Tool& t : tools) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(t.program)).isEmpty()) continue;
        // The first missing tool starts the text with the prefix; later ones follow after a comma.
        out += out.empty() ? "not installed: " : ", ";
        out += std::string(t.program) + " (Debian package " + t.package + ")";
    }
    return out;
}

} // namespace testenv
