#pragma once

#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cardgen::testing {

// A throwaway PostgreSQL cluster in a temporary folder, reached over a Unix socket
// in that folder. The server refuses to run as root, so as root it runs as nobody.
class PostgresServer {
public:
    PostgresServer() {
        const std::filesystem::path bin = serverBin();
        data_ = folder_.path() / "data";
        runAsUser_ = ::geteuid() == 0;
        if (runAsUser_) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr || ::chown(folder_.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                throw std::runtime_error("cannot hand the cluster folder to nobody");
            }
        }
        run({(bin / "initdb").string(), "-D", data_.string(), "-U", "cardgen", "--auth=trust", "-E", "UTF8",
             "--no-sync", "--no-instructions"});
        run({(bin / "pg_ctl").string(), "-D", data_.string(), "-l", (folder_.path() / "log").string(), "-w", "-s",
             "-o", "-c listen_addresses='' -c fsync=off -k " + folder_.path().string(), "start"});
        started_ = true;
        pgCtl_ = (bin / "pg_ctl").string();
    }
    ~PostgresServer() {
        if (started_) {
            try {
                run({pgCtl_, "-D", data_.string(), "-m", "immediate", "-w", "-s", "stop"});
            } catch (...) {
            }
        }
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // A URI for a database of the cluster; "postgres" exists from the start.
    [[nodiscard]] std::string uri(const std::string& database = "postgres") const {
        std::string host;
        for (const char c : folder_.path().string()) {
            host += c == '/' ? std::string("%2F") : std::string(1, c);
        }
        return "postgresql://cardgen@" + host + "/" + database;
    }

    // A fresh, empty database.
    [[nodiscard]] std::string freshDatabase() {
        const std::string name = "register" + std::to_string(++databases_);
        run({(serverBin() / "createdb").string(), "-h", folder_.path().string(), "-U", "cardgen", name});
        return uri(name);
    }

private:
    static std::filesystem::path serverBin() {
        std::filesystem::path newest;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql")) {
            if (std::filesystem::exists(entry.path() / "bin" / "initdb") && entry.path() > newest) {
                newest = entry.path();
            }
        }
        if (newest.empty()) {
            throw std::runtime_error("no PostgreSQL server installed (the postgresql package)");
        }
        return newest / "bin";
    }

    void run(std::vector<std::string> command) const {
        if (runAsUser_) {
            command.insert(command.begin(),
                           {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
        }
        // Chatter goes to the server's log, beside its own messages.
        const int log =
            ::open((folder_.path() / "setup.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        LaunchOptions options;
        options.out = options.err = log;
        options.folder = folder_.path();
        const pid_t child = launch(command, options);
        ::close(log);
        const int status = waitForChild(child);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw std::runtime_error("PostgreSQL test server: " + command.front() + " failed:\n" +
                                     readFile(folder_.path() / "setup.log") + readFile(folder_.path() / "log"));
        }
    }

    TemporaryFolder folder_;
    std::filesystem::path data_;
    std::string pgCtl_;
    bool runAsUser_ = false;
    bool started_ = false;
    int databases_ = 0;
};

} // namespace cardgen::testing
