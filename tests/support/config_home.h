#pragma once
// Points $XDG_CONFIG_HOME at a fresh folder of the running test while it lives, so that every test
// starts without stored settings, key containers or secrets.
#include "support/test_folder.h"

#include <cstdlib>
#include <string>

class FreshConfigHome {
public:
    FreshConfigHome() : saved_(std::getenv("XDG_CONFIG_HOME"))
    {
        setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    ~FreshConfigHome() { setenv("XDG_CONFIG_HOME", saved_.c_str(), 1); }
    FreshConfigHome(const FreshConfigHome&) = delete;
    FreshConfigHome& operator=(const FreshConfigHome&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string saved_;
    std::string path_ = FreshTestFolder();
};
