#pragma once
// The real brasmoria-backend on loopback for tests of whole programs: a temporary folder holding the
// client pass file, the backend's SQLite store (kept across restarts of the backend) and the client's data
// folder, and the settings that point a game at all three.
#include "Child.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

class BackendProgramTest : public ::testing::Test {
protected:
    static constexpr const char* kClientPass = "e2e-client-pass-3b9d";

    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "brasmoria-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::ofstream(folder / "pass") << kClientPass << "\n";
    }
    void TearDown() override {
        backend.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The backend on `fixedPort` (0: any free one).
    void StartBackend(int fixedPort = 0) {
        using namespace std::chrono_literals;
        backend = std::make_unique<Child>(
            BRASMORIA_BACKEND_BIN,
            std::vector<std::string>{"--listen", "127.0.0.1", "--port", std::to_string(fixedPort), "--db",
                                     "sqlite:" + (folder / "backend.sqlite").string(), "--client-pass-file",
                                     (folder / "pass").string()});
        ASSERT_TRUE(backend->WaitFor("backend port ", 10s)) << backend->Output();
        std::smatch m;
        const std::string out = backend->Output();
        ASSERT_TRUE(std::regex_search(out, m, std::regex("backend port (\\d+)")));
        port = m[1];
    }

    // The settings that send a game to this backend (to a closed port before it started), with its data in
    // the test's folder and the test's client pass.
    std::vector<std::string> ClientSettings() const {
        return {"--set", "backend.uri_main=ws://127.0.0.1:" + (port.empty() ? "1" : port),
                "--set", "storage.dir=" + (folder / "client").string(),
                "--set", std::string("backend.client_pass=") + kClientPass};
    }

    std::filesystem::path folder;
    std::unique_ptr<Child> backend;
    std::string port;
};
