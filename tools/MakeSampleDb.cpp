// barcd-make-sample-db: runs a SQL script file into a new SQLite database file.
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/data/DatabaseError.h"
#include "platform/data/SQLiteScript.h"

namespace {

const char* const Usage =
    "usage: barcd-make-sample-db SCRIPT.sql DATABASE.db\n"
    "Runs the SQL script into a new database file. An existing file is left alone and\n"
    "refused; a script that fails leaves no file.\n";

}  // namespace

int main(int argc, char** argv) {
    // Help counts only as the sole argument and goes to standard output with code 0; a wrong
    // number of arguments prints the same text to standard error and returns 2.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << Usage;
        return 0;
    }
    if (argc != 3) {
        std::cerr << Usage;
        return 2;
    }
    const std::string scriptPath = argv[1];
    const std::string databasePath = argv[2];
    // Binary mode passes the script's bytes on without line-end translation.
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        std::cerr << scriptPath << ": cannot be read\n";
        return 1;
    }
    // An empty script file only sets the failbit of this stream; str() then gives an empty string,
    // which is still passed on.
    std::ostringstream script;
    script << in.rdbuf();
    try {
        barcd::CreateDatabaseFromScript(databasePath, script.str(), scriptPath);
    } catch (const barcd::EDatabaseError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
