#pragma once
// A desktop handler (xdg-open) that exits with the status given, first on PATH while it lives: 3 is
// what the real one answers when nothing on the desktop opens the item.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

class FakeDesktopHandler {
public:
    explicit FakeDesktopHandler(int status) : m_path(std::getenv("PATH"))
    {
        const std::string folder = std::string(std::getenv("HOME")) + "/handler-" + std::to_string(status);
        mkdir(folder.c_str(), 0700);
        std::ofstream(folder + "/xdg-open") << "#!/bin/sh\nexit " << status << "\n";
        chmod((folder + "/xdg-open").c_str(), 0700);
        setenv("PATH", (folder + ":" + m_path).c_str(), 1);
    }
    ~FakeDesktopHandler() { setenv("PATH", m_path.c_str(), 1); }
    FakeDesktopHandler(const FakeDesktopHandler&) = delete;
    FakeDesktopHandler& operator=(const FakeDesktopHandler&) = delete;

private:
    std::string m_path;
};
