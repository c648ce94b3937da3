#pragma once
// Real database and CSV files for the data tests, made in a test's own directory.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data/SQLiteDataSets.h"
#include "platform/data/SQLiteScript.h"
#include "tests/support/TestSupport.h"

namespace barcd::test {

// A new database file built from a SQL script.
inline std::string MakeDatabase(const std::string& dir, const std::string& name,
                                const std::string& script) {
    const std::string path = (std::filesystem::path(dir) / name).string();
    CreateDatabaseFromScript(path, script, name + ".sql");
    return path;
}

// A file with exactly these bytes.
inline std::string WriteFile(const std::string& dir, const std::string& name,
                             const std::string& bytes) {
    const std::string path = (std::filesystem::path(dir) / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The first column of a query over a database file, in order.
inline std::vector<std::string> QueryColumn(const std::string& db, const std::string& sql) {
    TSQLiteQuery q(nullptr);
    q.SetDatabaseName(db);
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> values;
    for (; !q.GetEof(); q.Next()) values.push_back(q.GetFields()[0]->GetAsString());
    return values;
}

// The project's examples/ folder.
inline std::filesystem::path ExamplesDir() {
    return std::filesystem::path(BARCD_SOURCE_DIR) / "examples";
}

}  // namespace barcd::test
