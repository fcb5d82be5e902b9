#include "RegisterTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cardgen {
namespace {

using testing::Backend;

class RegisterRaceTest : public ::testing::TestWithParam<Backend> {};

// Eight processes, each with its own connection, reserve pairwise-overlapping
// runs at the same moment: exactly one gets its numbers, the others are refused.
TEST_P(RegisterRaceTest, ExactlyOneOfEightOverlappingReservationsWins) {
    const testing::FreshRegister fresh(GetParam());
    const auto created = fresh.open(); // schema in place, so the race is about the reservation alone
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int k = 0; k < 8; ++k) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(gate[1]);
            int status = 1;
            try {
                BatchRegister reg(connectRegister(fresh.location()));
                char go = 0;
                (void)::read(gate[0], &go, 1); // returns when the parent closes the gate
                const std::string start = std::to_string(1000 + 10 * k);
                const RecordOutcome outcome =
                    reg.record(testing::batchOfRun("56M5F", "A1B2C", start, 500), OverlapPolicy::Refuse);
                status = outcome.overlap ? 3 : 0;
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::usleep(300'000); // every child connected and waiting
    ::close(gate[1]);
    int winners = 0;
    int refused = 0;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        winners += WEXITSTATUS(status) == 0;
        refused += WEXITSTATUS(status) == 3;
    }
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(refused, 7);
    EXPECT_EQ(fresh.open()->list().size(), 1U);
}

// Eight first users of a register that does not exist yet, at the same moment: one
// makes it, and every one of them then records its batch.
TEST_P(RegisterRaceTest, EightFirstOpeningsAtOnceAllWork) {
    for (int round = 0; round < 4; ++round) {
        const testing::FreshRegister fresh(GetParam());
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> children;
        for (int k = 0; k < 8; ++k) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(gate[1]);
                int status = 1;
                try {
                    char go = 0;
                    if (GetParam() == Backend::Postgres) {
                        std::unique_ptr<SqlConnection> connection = connectRegister(fresh.location());
                        (void)::read(gate[0], &go, 1);
                        BatchRegister reg(std::move(connection));
                        status = reg.record(testing::batchOfRun("A", std::to_string(k), "1", 5), OverlapPolicy::Refuse).overlap ? 3 : 0;
                    } else {
                        (void)::read(gate[0], &go, 1);
                        BatchRegister reg(connectRegister(fresh.location()));
                        status = reg.record(testing::batchOfRun("A", std::to_string(k), "1", 5), OverlapPolicy::Refuse).overlap ? 3 : 0;
                    }
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "%s\n", error.what());
                    status = 1;
                }
                ::_exit(status);
            }
            children.push_back(child);
        }
        ::close(gate[0]);
        ::usleep(300'000); // every child connected and waiting
        ::close(gate[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        EXPECT_EQ(fresh.open()->list().size(), 8U);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RegisterRaceTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& row) { return testing::backendName(row.param); });

} // namespace
} // namespace cardgen
