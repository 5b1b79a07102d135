/*
 * Keeps the root as a bare pointer, without counting a reference.
 */
#include "plugins/program_root.h"

namespace {
ITKRoot* g_root = nullptr;
}

ITKRoot* ProgramRoot()
{
    return g_root;
}

void SetProgramRoot(ITKRoot* root)
{
    g_root = root;
}
