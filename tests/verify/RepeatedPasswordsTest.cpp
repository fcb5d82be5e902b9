/*
 * Checks RepeatedPasswords against a reference count kept in a std::set: a password counts as
 * repeated each time it shows up after its first appearance. The tests cover single-threaded adds
 * at several lengths and adds spread across three threads through collectors. They also check that
 * passwords differing only in length or letter case stay distinct, and that counting() turns false
 * under a small memory limit.
 */
#include "verify/RepeatedPasswords.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace cardgen {
namespace {

// Exact for short passwords and for long ones alike, across the table's growth.
TEST(RepeatedPasswordsTest, CountsWhatAPlainSetCounts) {
    // A fixed seed makes every run draw the same passwords.
    std::mt19937 random(11);
    static constexpr std::string_view kAlphabet =
        "0123456789abcdefghijklmnopqrstuvwxABCDEFGHIJKLMNOPQRSTUVWX";
    // With three letters, length 10 allows 3^10 = 59049 passwords, so 50000 draws repeat often.
    for (const std::size_t length : {1, 3, 10, 11, 20}) {
        RepeatedPasswords counter(std::uint64_t{1} << 30);
        std::set<std::string> seen;
        std::uint64_t repeated = 0;
        // Few characters so that repeats happen; lengths 1 and 3 use the whole alphabet.
        const std::size_t letters = length <= 3 ? kAlphabet.size() : 3;
        for (int i = 0; i < 50000; ++i) {
            std::string password;
            for (std::size_t k = 0; k < length; ++k) {
                password += kAlphabet[random() % letters];
            }
            // insert reports false for a password already present, so each later copy adds one
            // repeat.
            repeated += seen.insert(password).second ? 0 : 1;
            counter.add(password);
        }
        EXPECT_EQ(counter.repeated(), repeated) << "length " << length;
        EXPECT_TRUE(counter.counting());
    }
}

// Threads that put passwords aside at once, a repeat's copies on different
// threads: the count is that of one thread.
TEST(RepeatedPasswordsTest, CollectorsOnSeveralThreadsCountAsOne) {
    std::vector<std::string> passwords;
    for (int i = 0; i < 200000; ++i) {
        // Numbers 0 to 49999 occur twice, and the suffix on every seventh index can make the two
        // copies differ, so the set decides the expected count.
        passwords.push_back(std::to_string(i % 150000) + (i % 7 == 0 ? "abcdefghijk" : ""));
    }
    std::set<std::string> seen;
    std::uint64_t repeated = 0;
    for (const std::string& password : passwords) {
        repeated += seen.insert(password).second ? 0 : 1;
    }
    RepeatedPasswords counter(std::uint64_t{1} << 30);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 3; ++t) {
        // Collectors are obtained on the main thread, and each thread captures a reference to its
        // own one.
        RepeatedPasswords::Collector& collector = counter.collector();
        threads.emplace_back([&, t, &collector = collector] {
            // A stride of 3 sends the two copies of a number to different threads whenever their
            // indices differ in remainder mod 3.
            for (std::size_t i = t; i < passwords.size(); i += 3) {
                collector.add(passwords[i]);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter.repeated(), repeated);
}

TEST(RepeatedPasswordsTest, PasswordsOfDifferentLengthsDiffer) {
    RepeatedPasswords counter(std::uint64_t{1} << 20);
    // These differ only in length, or, for "a" and "A", only in case.
    for (const char* password : {"0", "00", "000", "a", "A", "0000000000", "00000000000"}) {
        counter.add(password);
    }
    EXPECT_EQ(counter.repeated(), 0U);
}

TEST(RepeatedPasswordsTest, StopsCountingAtItsMemoryLimit) {
    // 64 KiB is far below the 1 << 30 used elsewhere.
    RepeatedPasswords counter(64 * 1024);
    for (int i = 0; i < 100000; ++i) {
        counter.add(std::to_string(i));
    }
    (void)counter.repeated();
    EXPECT_FALSE(counter.counting());
}

} // namespace
} // namespace cardgen
