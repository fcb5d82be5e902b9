#pragma once

#include "support/TemporaryFolder.h"
#include "PostgresServer.h"
#include "register/BatchRegister.h"
#include "register/BatchOrigins.h"

#include <memory>
#include <string>
#include <string_view>

namespace cardgen::testing {

// A batch as a generating run would record it.
inline BatchRecord batchOfRun(std::string_view face, std::string_view code, std::string_view sequence,
                              std::int64_t count) {
    BatchRecord batch = cardgen::batchOfRun(face, code, sequence, count, Actor::ofThisProcess());
    batch.passwordMode = "digits";
    batch.passwordLength = 8;
    return batch;
}

// One server for the whole test program, started on first use.
inline PostgresServer& sharedPostgres() {
    static PostgresServer server;
    return server;
}

enum class Backend { Sqlite, Postgres };

inline std::string backendName(Backend backend) {
    return backend == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// A fresh, empty register of either kind, named as --register would name it.
class FreshRegister {
public:
    explicit FreshRegister(Backend backend)
        : location_(backend == Backend::Sqlite ? (folder_.path() / "register.sqlite").string()
                                               : sharedPostgres().freshDatabase()) {}

    [[nodiscard]] const std::string& location() const noexcept { return location_; }
    [[nodiscard]] std::unique_ptr<BatchRegister> open() const {
        return std::make_unique<BatchRegister>(connectRegister(location_));
    }

private:
    TemporaryFolder folder_;
    std::string location_;
};

} // namespace cardgen::testing
