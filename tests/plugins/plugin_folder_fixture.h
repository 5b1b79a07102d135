#pragma once
// A data folder of the test's own with a Plugins folder that the test fills with the test plug-in
// libraries, whose log the test reads, and a plug-in list over it.
#include "common/settings.h"
#include "plugins/plugin_info.h"
#include "plugins/plugin_list.h"
#include "plugins/tk_data_classes.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

constexpr char kClassA[] = "{5A1E0001-0000-4000-8000-00000000000A}";
constexpr char kClassB[] = "{5A1E0002-0000-4000-8000-00000000000B}";

class PluginFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDataClasses();
        folder = FreshTestFolder();
        std::filesystem::create_directories(folder + "/tovik");
        std::strcpy(settings.SYSWORKDIR_STR, folder.c_str());
        log = folder + "/plugin.log";
        setenv("TOVIK_TEST_PLUGIN_LOG", log.c_str(), 1);
        list.SetSettings(&settings);
    }
    void TearDown() override { unsetenv("TOVIK_TEST_PLUGIN_LOG"); }

    // Puts a built test library into the plug-in folder under that name.
    void Install(const char* built, const std::string& name)
    {
        std::filesystem::create_directories(Plugins());
        std::filesystem::copy_file(std::string(TOVIK_TEST_PLUGIN_DIR) + "/" + built, Plugins() + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::string Plugins() const { return folder + "/tovik/Plugins"; }

    std::vector<std::string> LogLines() const
    {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::vector<std::string> Names(const std::vector<CPluginInfo*>& infos) const
    {
        std::vector<std::string> names;
        for (const CPluginInfo* info : infos)
            names.push_back(info->name + " " + info->clsidText);
        return names;
    }

    std::string folder;
    std::string log;
    CSettings settings;
    CPluginList list;
};
