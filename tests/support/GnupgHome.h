#pragma once

#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace cardgen::testing {

// A keyring of its own for the tests of a suite (GNUPGHOME points at it while it
// lives), with one key pair made without a passphrase: ed25519 to sign, cv25519
// to encrypt. No keyserver, no network.
class GnupgHome {
public:
    GnupgHome() : previous_(std::getenv("GNUPGHOME") ? std::getenv("GNUPGHOME") : "") {
        ::chmod(folder_.path().c_str(), 0700);
        ::setenv("GNUPGHOME", folder_.path().c_str(), 1);
        gpg("--quick-gen-key 'Print House <print@example.org>' future-default default never");
        gpg("--list-keys --with-colons > " + path("keys.txt"));
        std::ifstream keys(path("keys.txt"));
        for (std::string line; std::getline(keys, line);) {
            if (line.starts_with("fpr:")) {
                fingerprint_ = line.substr(12, 40);
                break;
            }
        }
        gpg("--armor --export " + fingerprint_ + " > " + path("print-house.asc"));
    }
    ~GnupgHome() {
        (void)std::system("gpgconf --kill gpg-agent");
        if (previous_.empty()) {
            ::unsetenv("GNUPGHOME");
        } else {
            ::setenv("GNUPGHOME", previous_.c_str(), 1);
        }
    }
    GnupgHome(const GnupgHome&) = delete;
    GnupgHome& operator=(const GnupgHome&) = delete;

    [[nodiscard]] const std::string& fingerprint() const noexcept { return fingerprint_; }
    [[nodiscard]] std::string publicKeyFile() const { return path("print-house.asc"); }

    // What gpg --decrypt makes of the file.
    [[nodiscard]] std::string decrypt(const std::string& file) const {
        gpg("--decrypt --output " + path("plain.out") + " --yes " + file);
        std::ifstream in(path("plain.out"), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::filesystem::remove(path("plain.out"));
        return bytes.str();
    }

    // Runs gpg in batch mode on the words, which the caller has quoted.
    void gpg(const std::string& words) const {
        const std::string command = "gpg --batch --quiet --passphrase '' --pinentry-mode loopback " + words + " 2>" +
                                    path("gpg.err");
        if (std::system(command.c_str()) != 0) {
            std::ifstream err(path("gpg.err"));
            std::ostringstream text;
            text << err.rdbuf();
            throw std::runtime_error(command + ": " + text.str());
        }
    }

private:
    [[nodiscard]] std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

    TemporaryFolder folder_;
    std::string previous_;
    std::string fingerprint_;
};

} // namespace cardgen::testing
